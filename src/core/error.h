#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace benchloft {

// Base of every error this program raises; the text is what the diagnostic log shows.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// SQLite refused an operation (open, prepare, step, a constraint).
class DatabaseError : public Error {
public:
    using Error::Error;
};

// A write was rejected before reaching SQLite: a required column is missing or a value is NULL
// where the column forbids it. The message names the column.
class ValidationError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// Writes one diagnostic line: the fixed prefix (ending in ": ") followed by the error's text.
void logError(const char* prefix, const std::exception& error);
// Same, for a rethrown exception of unknown kind.
void logError(const char* prefix, const std::exception_ptr& error);

// Runs action and turns anything it throws into one logged line (prefix + the error's text), for
// slots, event handlers and callbacks, which no exception may leave. An empty std::function is
// not called.
template <typename Action> void runLoggingErrors(const char* prefix, Action&& action) noexcept
{
    try {
        if constexpr (std::is_constructible_v<bool, Action&>) {
            if (!action)
                return;
        }
        std::forward<Action>(action)();
    } catch (...) {
        logError(prefix, std::current_exception());
    }
}

} // namespace benchloft
