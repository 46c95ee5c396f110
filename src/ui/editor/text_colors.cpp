/*
 * Converts between the colour text kept in a page, the colour painted and the text a user types.
 * The preset table links the steps: a preset's position picks its palette colour in displayColor,
 * and its name selects the label in colorName. parseHexColor and hexOf both give lower-case
 * six-digit text, the form in which displayColor looks for a preset.
 */
#include "ui/editor/text_colors.h"

#include "kit/text/text.h"
#include "l10n/l.h"

#include <QRegularExpression>

namespace velumo {

const QList<TextColor>& textColorPresets()
{
    // Order matters, since displayColor uses the index here in the palette's list. Keep the hex
    // values in lower case: they are compared with lowered text.
    static const QList<TextColor> presets = {
        {QStringLiteral("red"), QStringLiteral("#ba3728")},   {QStringLiteral("orange"), QStringLiteral("#a24e10")},
        {QStringLiteral("ochre"), QStringLiteral("#b7791f")}, {QStringLiteral("gold"), QStringLiteral("#816600")},
        {QStringLiteral("grass"), QStringLiteral("#467922")}, {QStringLiteral("green"), QStringLiteral("#2f7d5b")},
        {QStringLiteral("teal"), QStringLiteral("#007e80")},  {QStringLiteral("sky"), QStringLiteral("#0074a5")},
        {QStringLiteral("blue"), QStringLiteral("#2f5d9e")},  {QStringLiteral("purple"), QStringLiteral("#7b4fa0")},
        {QStringLiteral("rose"), QStringLiteral("#9e4573")},  {QStringLiteral("gray"), QStringLiteral("#8a8478")},
    };
    return presets;
}

std::optional<QColor> displayColor(const QString& stored, const Palette& palette)
{
    const QString lower = stored.toLower();
    const QList<TextColor>& presets = textColorPresets();
    for (int i = 0; i < presets.size(); ++i) {
        // A preset beyond the end of the palette's list gives none; it does not fall back to its
        // own hex.
        if (presets.at(i).hex == lower)
            return i < palette.textColors.size() ? std::optional<QColor>(palette.textColors.at(i)) : std::nullopt;
    }
    QString digits = lower.mid(1);
    if (digits.size() == 3) {
        // "#1af" gives "11aaff", which then gets the opaque alpha "ff" in front.
        const QChar doubled[] = {digits.at(0), digits.at(0), digits.at(1), digits.at(1), digits.at(2), digits.at(2)};
        digits = QString(doubled, 6);
    }
    if (digits.size() == 6) {
        digits.prepend(QStringLiteral("ff"));
    }
    if (digits.size() != 8)
        return std::nullopt;
    for (const QChar c : digits) {
        // Checked by hand because toUInt answers 0 for text it can't read, which would pass as
        // transparent black.
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return std::nullopt;
    }
    // fromRgba keeps the alpha; the QColor constructor taking a QRgb ignores it.
    return QColor::fromRgba(QRgb(digits.toUInt(nullptr, 16)));
}

QString colorName(const L& texts, const QString& name)
{
    using Name = QString (L::*)() const;
    // "gray" has no entry, as the fallback below covers it.
    static const std::pair<const char*, Name> names[] = {
        {"red", &L::colorRed},     {"orange", &L::colorOrange}, {"ochre", &L::colorOchre},
        {"gold", &L::colorGold},   {"grass", &L::colorGrass},   {"green", &L::colorGreen},
        {"teal", &L::colorTeal},   {"sky", &L::colorSky},       {"blue", &L::colorBlue},
        {"purple", &L::colorPurple}, {"rose", &L::colorRose},
    };
    for (const auto& [key, text] : names) {
        if (name == QLatin1String(key))
            return (texts.*text)();
    }
    return texts.colorGray();
}

std::optional<QString> parseHexColor(const QString& text)
{
    static const QRegularExpression three(QStringLiteral("^#[0-9a-f]{3}\\z"));
    static const QRegularExpression six(QStringLiteral("^#[0-9a-f]{6}\\z"));
    QString value = kit::trimJs(text).toLower();
    // "1af" becomes "#1af", then "#11aaff"; empty input becomes a lone "#" and is refused below.
    if (!value.startsWith(QLatin1Char('#')))
        value.prepend(QLatin1Char('#'));
    if (three.match(value).hasMatch()) {
        const QChar doubled[] = {QLatin1Char('#'), value.at(1), value.at(1), value.at(2),
                                 value.at(2),      value.at(3), value.at(3)};
        value = QString(doubled, 7);
    }
    if (!six.match(value).hasMatch())
        return std::nullopt;
    return value;
}

QString hexOf(const QColor& color)
{
    // rgb() carries an alpha of ff, so the mask keeps it out; zero padding makes pure blue
    // "#0000ff".
    return QStringLiteral("#%1").arg(color.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

} // namespace velumo
