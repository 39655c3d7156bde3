#pragma once

#include <QString>

namespace benchloft {

// The banner's short reflective lines (238, one line each, at most 59 characters).
int bannerQuoteCount();
QString bannerQuote(int index);

} // namespace benchloft
