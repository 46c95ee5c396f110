#pragma once
// The one failure base of the system. Every failure carries one human-readable message; its text form is
// the type name, ": " and the message (for example "LibraryException: 不是 Velumo 库…").

#include <QString>
#include <exception>
#include <string>

namespace velumo::kit {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)) {}

    const QString& message() const noexcept { return m_message; }
    virtual QString typeName() const = 0;
    // The text form; most types print as "<type name>: <message>".
    virtual QString toString() const { return typeName() + QStringLiteral(": ") + m_message; }
    const char* what() const noexcept override;

private:
    QString m_message;
    mutable std::string m_what;
};

// Declares a failure type with its text-form name: VELUMO_EXCEPTION(FormatError).
#define VELUMO_EXCEPTION(Name)                                                        \
    class Name : public ::velumo::kit::Exception {                                    \
    public:                                                                           \
        using ::velumo::kit::Exception::Exception;                                    \
        QString typeName() const override { return QStringLiteral(#Name); }          \
    }

// The text form of any failure caught as std::exception.
QString describeException(const std::exception& error);

} // namespace velumo::kit
