#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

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

} // namespace benchloft
