/*
 * Calls a member of L by its name, with arguments given as text. A table built from texts.def maps
 * each name to a wrapper that checks the number of arguments, converts each to the parameter's
 * type and calls the member on the given table. Each failure on the way is a TextLookupError.
 */
#include "l10n/text_by_name.h"

#include <QHash>
#include <functional>
#include <utility>

namespace velumo {
namespace {

using Call = std::function<QString(const L&, const QStringList&)>;

// Left without a general definition: a member with a new parameter type needs its own
// specialization before the program builds.
template <typename T>
T fromText(const QString& text);

template <>
QString fromText<QString>(const QString& text)
{
    return text;
}

template <>
qint64 fromText<qint64>(const QString& text)
{
    bool ok = false;
    // ok is also false for an empty text and for a number outside the range of qint64.
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw TextLookupError(QStringLiteral("Not an integer: ") + text);
    return value;
}

template <>
int fromText<int>(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw TextLookupError(QStringLiteral("Not an integer: ") + text);
    return value;
}

template <typename... Parameters, std::size_t... I>
QString invoke(const L& table, QString (L::*member)(Parameters...) const, const QStringList& arguments,
               std::index_sequence<I...>)
{
    return (table.*member)(fromText<std::decay_t<Parameters>>(arguments.at(static_cast<int>(I)))...);
}

// Calls a member with its arguments converted from text to the member's own parameter types.
template <typename... Parameters>
Call caller(QString (L::*member)(Parameters...) const)
{
    return [member](const L& table, const QStringList& arguments) {
        // Checked before invoke, which reads arguments.at(I) for each parameter and relies on the
        // count.
        if (arguments.size() != static_cast<int>(sizeof...(Parameters)))
            throw TextLookupError(QStringLiteral("Expected %1 arguments, got %2")
                                      .arg(sizeof...(Parameters))
                                      .arg(arguments.size()));
        return invoke(table, member, arguments, std::index_sequence_for<Parameters...>{});
    };
}

const QHash<QString, Call>& members()
{
    // Including texts.def with these macros inserts one entry per text, so a new text is found
    // without a change here.
    static const QHash<QString, Call> table = [] {
        QHash<QString, Call> result;
#define L_TEXT(member, en, zh) result.insert(QStringLiteral(#member), caller(&L::member));
#define L_ARGS(member, parameters, names, en, zh) result.insert(QStringLiteral(#member), caller(&L::member));
#define L_COUNT(member, one, other, zh) result.insert(QStringLiteral(#member), caller(&L::member));
#include "l10n/texts.def"
#undef L_TEXT
#undef L_ARGS
#undef L_COUNT
        result.insert(QStringLiteral("monthDay"), caller(&L::monthDay));
        result.insert(QStringLiteral("yearMonthDay"), caller(&L::yearMonthDay));
        return result;
    }();
    return table;
}

} // namespace

QString textByName(const L& table, const QString& member, const QStringList& arguments)
{
    const auto it = members().constFind(member);
    if (it == members().constEnd())
        throw TextLookupError(QStringLiteral("No text named ") + member);
    return (*it)(table, arguments);
}

} // namespace velumo
