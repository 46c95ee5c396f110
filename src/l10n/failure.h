#pragma once
// Failure: the base of the failures worded in the text tables. It carries its Message, so that whoever
// shows it picks the language (describeFailure for the windows, describeIn for the console); its message()
// and text form are the Chinese words ("LibraryException: 库是只读的"), the form logs and tools print.
//
// Declaring one: VELUMO_FAILURE(EditException). Throwing one: the member of texts.def and its arguments,
//   throw EditException(&L::msgPageReadOnly, path);
// or a Message made beforehand: throw EditException(message).

#include "kit/error.h"
#include "l10n/message.h"

#include <exception>

namespace velumo {

class Failure : public kit::Exception {
public:
    explicit Failure(Message text);
    template <typename... Parameters, typename... Arguments>
    explicit Failure(QString (L::*text)(Parameters...) const, Arguments&&... arguments)
        : Failure(Message(text, std::forward<Arguments>(arguments)...))
    {
    }

    const Message& text() const { return m_text; }

private:
    Message m_text;
};

// Declares a failure worded in the tables, with its text-form name: VELUMO_FAILURE(FormatError).
#define VELUMO_FAILURE(Name)                                                          \
    class Name : public ::velumo::Failure {                                           \
    public:                                                                           \
        using ::velumo::Failure::Failure;                                             \
        QString typeName() const override { return QStringLiteral(#Name); }          \
    }

// The text form of a failure with its message in the language of `l`: "<type name>: <message>" for a
// Failure, kit::describeException for anything else.
QString describeIn(const std::exception& error, const L& l);

} // namespace velumo
