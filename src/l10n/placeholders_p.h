#pragma once
// Placeholders of the text tables: %1 to %9 stand for a text's arguments in their order.

#include <QString>
#include <initializer_list>

namespace velumo::l10n {

// The placeholders a text uses, as a bit set (bit 0 for %1). Compile-time, so the table checks itself.
constexpr unsigned placeholderMask(const char* text)
{
    unsigned mask = 0;
    for (; *text; ++text) {
        if (text[0] == '%' && text[1] >= '1' && text[1] <= '9')
            mask |= 1u << (text[1] - '1');
    }
    return mask;
}

// The mask of a text with `count` arguments: each of %1 … %count, and nothing else.
constexpr unsigned placeholdersFor(unsigned count)
{
    return (1u << count) - 1;
}

// Replaces every %1 … %9 of `pattern` by its argument in one pass, so that an argument holding "%2" stays
// as it is. A placeholder without an argument stays unchanged.
QString fillPlaceholders(const QString& pattern, std::initializer_list<QString> arguments);

inline QString argumentText(const QString& value)
{
    return value;
}

inline QString argumentText(qint64 value)
{
    return QString::number(value);
}

template <typename... Arguments>
QString fill(const QString& pattern, const Arguments&... arguments)
{
    return fillPlaceholders(pattern, {argumentText(arguments)...});
}

} // namespace velumo::l10n
