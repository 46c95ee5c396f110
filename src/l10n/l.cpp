/*
 * Expands texts.def into methods of L that choose between Chinese and English words by m_chinese
 * and fill in their arguments. Callers get a table by reference from of(), forLanguage() or
 * lookupL(), which go by a widget's locale, a language setting or a QLocale. Both tables live for
 * the whole process, so these references stay valid. A language without a table gives English,
 * except in lookupL(), which throws.
 */
#include "l10n/l.h"

#include "l10n/placeholders_p.h"

#include <QWidget>
#include <array>
#include <tuple>

namespace velumo {

using l10n::fill;
using l10n::placeholderMask;
using l10n::placeholdersFor;

QString l10n::fillPlaceholders(const QString& pattern, std::initializer_list<QString> arguments)
{
    const QString* values = arguments.begin();
    const int count = static_cast<int>(arguments.size());
    QString result;
    result.reserve(pattern.size());
    // A single pass over the pattern: inserted values are not scanned again, so an argument that
    // itself contains "%1" stays as it is. "%2 of %1" with the arguments "7" and "3" gives "3 of
    // 7". A '%' at the end, before anything but 1 to 9, or with a number above the argument count
    // is copied literally.
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const int index = pattern.at(i + 1).unicode() - '1';
            if (index >= 0 && index < 9 && index < count) {
                result += values[index];
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

QString L::localeName() const
{
    return m_chinese ? QStringLiteral("zh") : QStringLiteral("en");
}

// The members of texts.def. Each checks at compile time that both languages use exactly the placeholders
// of its arguments.
#define L_TEXT(member, en, zh)                                                                              \
    QString L::member() const                                                                               \
    {                                                                                                       \
        static_assert(placeholderMask(en) == 0 && placeholderMask(zh) == 0, #member " takes no arguments"); \
        return m_chinese ? QStringLiteral(zh) : QStringLiteral(en);                                         \
    }
// `names` arrives as a parenthesised list; putting L_EXPAND before it strips the parentheses, so
// that its items become separate arguments of fill().
#define L_EXPAND(...) __VA_ARGS__
// `std::tie names` reads the same list as a call, and the size of the resulting tuple type is the
// number of arguments; being inside decltype, it is not evaluated.
#define L_ARGS(member, parameters, names, en, zh)                                                            \
    QString L::member parameters const                                                                       \
    {                                                                                                        \
        constexpr unsigned expected = placeholdersFor(std::tuple_size_v<decltype(std::tie names)>);          \
        static_assert(placeholderMask(en) == expected && placeholderMask(zh) == expected,                    \
                      #member ": each language must use %1 … %N for its N arguments");                       \
        return fill(m_chinese ? QStringLiteral(zh) : QStringLiteral(en), L_EXPAND names);                    \
    }
// English plural rule: the singular for exactly one, the other form for every other count (0 included).
#define L_COUNT(member, one, other, zh)                                                                     \
    QString L::member(qint64 count) const                                                                   \
    {                                                                                                       \
        static_assert(placeholderMask(one) == 1 && placeholderMask(other) == 1 && placeholderMask(zh) == 1, \
                      #member ": every form must show the count as %1");                                    \
        if (m_chinese)                                                                                      \
            return fill(QStringLiteral(zh), count);                                                         \
        return fill(count == 1 ? QStringLiteral(one) : QStringLiteral(other), count);                       \
    }
#include "l10n/texts.def"
#undef L_TEXT
#undef L_ARGS
#undef L_COUNT
#undef L_EXPAND

namespace {

QString shortMonthName(const QString& month)
{
    static const std::array<const char*, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Only the exact texts "1" to "12" are translated: "3" becomes "Mar", while "03" or a word
    // comes back unchanged.
    for (int i = 0; i < 12; ++i) {
        if (month == QString::number(i + 1))
            return QLatin1String(names[i]);
    }
    return month;
}

const LEn& english()
{
    static const LEn table;
    return table;
}

const LZh& chinese()
{
    static const LZh table;
    return table;
}

} // namespace

QString L::monthDay(const QString& month, int day) const
{
    // Month "3" and day 5 give "3月5日" or "Mar 5"; yearMonthDay() builds on this, so with 2024 they
    // give "2024年3月5日" or "Mar 5, 2024".
    if (m_chinese)
        return month + QStringLiteral("月") + QString::number(day) + QStringLiteral("日");
    return shortMonthName(month) + QLatin1Char(' ') + QString::number(day);
}

QString L::yearMonthDay(int year, const QString& month, int day) const
{
    if (m_chinese)
        return QString::number(year) + QStringLiteral("年") + monthDay(month, day);
    return monthDay(month, day) + QStringLiteral(", ") + QString::number(year);
}

QLocale L::localeOf(const QWidget& widget)
{
    // WA_SetLocale marks a widget whose locale was set explicitly, and the nearest one wins. The
    // walk goes on through parentWidget() from a dialog to its parent window, where Qt's own
    // locale propagation stops by default. If none is marked, the widget's own locale() decides.
    for (const QWidget* at = &widget; at; at = at->parentWidget())
        if (at->testAttribute(Qt::WA_SetLocale))
            return at->locale();
    return widget.locale();
}

const L& L::of(const QWidget& widget)
{
    if (localeOf(widget).language() == QLocale::Chinese)
        return chinese();
    return english();
}

const L& L::forLanguage(const QString& languageSetting, const QString& systemLocale)
{
    // An explicit "zh" or "en" wins over the system. Any other setting defers to systemLocale:
    // "zh_TW" there gives Chinese, "fr_FR" or an empty name English.
    if (languageSetting == QLatin1String("zh"))
        return chinese();
    if (languageSetting == QLatin1String("en"))
        return english();
    // QLocale reads names such as zh-Hant_TW or zh_CN.UTF-8 and replaces deprecated language codes.
    if (!systemLocale.isEmpty() && QLocale(systemLocale).language() == QLocale::Chinese)
        return chinese();
    return english();
}

const L& lookupL(const QLocale& locale)
{
    // Only the language counts, not the territory. Callers must be ready for the exception: a
    // French locale throws here, where of() would fall back to English.
    switch (locale.language()) {
    case QLocale::English:
        return english();
    case QLocale::Chinese:
        return chinese();
    default:
        throw UnsupportedLocale(QStringLiteral("No text table for the locale ") + locale.name());
    }
}

} // namespace velumo
