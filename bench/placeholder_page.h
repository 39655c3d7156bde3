#pragma once

#include "screens/page.h"

namespace benchloft {

// A quiet page with the logo, a title and a line of text: the page that stood in for the real
// ones before they were built, kept as the yardstick of bench_home_page.
class PlaceholderPage : public Page {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, const QString& text, QWidget* parent = nullptr);

    static PlaceholderPage* commands(const PageInputs& inputs, QWidget* parent);
};

} // namespace benchloft
