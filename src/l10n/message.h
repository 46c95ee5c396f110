#pragma once
// Message: a text of the tables named by its member, with its arguments, put into words later in either
// language. A failure carries one (l10n/failure.h), so that each window shows it in the window's language
// and the text exists once, in texts.def.
//
//   Message(&L::msgPageReadOnly, path)      the member and its arguments, checked by the compiler; an
//                                           argument may be a Message, worded in the same language
//   Message::verbatim(reason)               a text from outside (the operating system, Qt, a parser) that
//                                           reads the same in every language
//
// Values are copied; a Message is usable from any thread.

#include "l10n/l.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velumo {

class Message {
    // An argument is kept as its parameter's type, or as the Message it is.
    template <typename Parameter, typename Argument>
    using Kept = std::conditional_t<std::is_same_v<std::decay_t<Argument>, Message>, Message, std::decay_t<Parameter>>;

public:
    template <typename... Parameters, typename... Arguments>
    Message(QString (L::*text)(Parameters...) const, Arguments&&... arguments)
        : m_words([text, values = std::tuple<Kept<Parameters, Arguments>...>(std::forward<Arguments>(arguments)...)](
                      const L& l) {
              return std::apply([&](const auto&... value) { return (l.*text)(wordsOf(value, l)...); }, values);
          })
    {
    }

    static Message verbatim(QString text);
    // The member named `member` with its arguments as texts, for tools that take them from outside
    // (velumo-probe); throws TextLookupError (l10n/text_by_name.h) when no member takes them.
    static Message byName(QString member, QStringList arguments);

    // The text in the language of `l`.
    QString in(const L& l) const { return m_words(l); }

private:
    explicit Message(std::function<QString(const L&)> words) : m_words(std::move(words)) {}

    static QString wordsOf(const Message& value, const L& l) { return value.in(l); }
    template <typename Value>
    static const Value& wordsOf(const Value& value, const L&)
    {
        return value;
    }

    std::function<QString(const L&)> m_words;
};

} // namespace velumo
