#pragma once

#include "core/error.h"

namespace benchloft {

// A group's JSON text is not the expected form: not JSON, or a required key is missing or of the
// wrong type. The message names the key.
class CommandFormatError : public Error {
public:
    using Error::Error;
};

// A pseudo-terminal process could not be launched (no pseudo-terminal, no program, no directory).
class ProcessError : public Error {
public:
    using Error::Error;
};

// A session could not prepare its log file, or a group operation was interrupted.
class SessionError : public Error {
public:
    using Error::Error;
};

} // namespace benchloft
