#pragma once

#include <QString>
#include <stdexcept>

// What every failure the program reports has: a text for the operator, shown as it is.
// The guard around each handler catches this one type; the kinds below say where it came from.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// A file that could not be read, written or moved, with the system's description.
class FileError : public Failure {
public:
    using Failure::Failure;
};

// A mistake in the program itself, such as a column name no result or statement knows.
class ProgrammingError : public Failure {
public:
    using Failure::Failure;
};
