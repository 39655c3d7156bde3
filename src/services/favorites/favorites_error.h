#pragma once

#include "core/error.h"

namespace benchloft {

// The favourites file is not a JSON array of well-formed favourite objects; the text says where.
class FavoritesFormatError : public Error {
public:
    using Error::Error;
};

} // namespace benchloft
