/*
 * Gives menu and button labels their Alt letters and turns marked labels back into plain text.
 * withMnemonics() walks the labels in order and shares one set of used letters, kept in upper
 * case, so earlier labels get first pick. Labels marked in place go through letterPosition();
 * those in the Chinese form or without a usable letter go through suffixLetter() and withSuffix().
 * The text on both sides of a mark is escaped with literalMnemonicText(), so the inserted "&"
 * stays the single unpaired one.
 */
#include "ui/widgets/mnemonics.h"

#include <QSet>
#include <functional>

namespace velumo {

namespace {

const QString kEllipsis = QStringLiteral("…");
const QString kTailMark = QStringLiteral("  ");

bool isKeyCharacter(QChar c)
{
    // The ASCII test comes on top because isLetterOrNumber() alone also accepts Chinese characters
    // and accented letters.
    return c.unicode() < 128 && c.isLetterOrNumber();
}

bool startsWord(const QString& text, int i)
{
    return i == 0 || !text[i - 1].isLetterOrNumber();
}

bool holdsChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

// The position of the letter to mark in `text`, or -1 when it has no letter or digit.
int letterPosition(const QString& text, QChar wanted, const QSet<QChar>& used)
{
    const auto free = [&](int i) { return isKeyCharacter(text[i]) && !used.contains(text[i].toUpper()); };
    const auto find = [&](auto&& accept) {
        for (int i = 0; i < text.size(); ++i)
            if (accept(i))
                return i;
        return -1;
    };
    const auto isWanted = [&](int i) { return !wanted.isNull() && text[i].toUpper() == wanted; };
    // Rules in falling order of preference; each scans the whole text before the next is tried.
    // With F wanted by both "File" and "Format", the first becomes "&File"; the second finds F
    // taken and no other word start, so the fourth rule gives "F&ormat".
    for (const auto& accept : std::initializer_list<std::function<bool(int)>>{
             [&](int i) { return isWanted(i) && free(i) && startsWord(text, i); },
             [&](int i) { return isWanted(i) && free(i); },
             [&](int i) { return free(i) && startsWord(text, i); },
             [&](int i) { return free(i); },
             // Every letter is taken: a key shared with another item still reaches this one.
             [&](int i) { return isWanted(i); },
             [&](int i) { return isKeyCharacter(text[i]) && startsWord(text, i); },
         }) {
        if (const int at = find(accept); at >= 0)
            return at;
    }
    return -1;
}

QChar suffixLetter(QChar wanted, const QSet<QChar>& used)
{
    if (!wanted.isNull() && !used.contains(wanted))
        return wanted;
    for (const char c : QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789"))
        if (!used.contains(QLatin1Char(c)))
            return QLatin1Char(c);
    // All 35 keys are taken: a letter is shared rather than left out.
    return wanted.isNull() ? QLatin1Char('A') : wanted;
}

// "name(&X)…  tail": the letter after the text, before a closing ellipsis and the tail.
QString withSuffix(const QString& label, QChar letter)
{
    const int tailAt = label.indexOf(kTailMark);
    QString head = tailAt < 0 ? label : label.left(tailAt);
    const QString tail = tailAt < 0 ? QString() : label.mid(tailAt);
    QString ellipsis;
    if (head.endsWith(kEllipsis)) {
        head.chop(kEllipsis.size());
        ellipsis = kEllipsis;
    }
    return literalMnemonicText(head) + QStringLiteral("(&") + letter + QLatin1Char(')') + ellipsis + literalMnemonicText(tail);
}

} // namespace

QString literalMnemonicText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString withoutMnemonic(const QString& label)
{
    QString plain;
    plain.reserve(label.size());
    for (int i = 0; i < label.size(); ++i) {
        // Drops the four characters of "(&X)" at once. An escaped "(&&X)" fails the key test on
        // its second "&" and so reads "(&X)".
        if (label[i] == QLatin1Char('(') && i + 3 < label.size() && label[i + 1] == QLatin1Char('&')
            && isKeyCharacter(label[i + 2]) && label[i + 3] == QLatin1Char(')')) {
            i += 3;
            continue;
        }
        if (label[i] == QLatin1Char('&') && i + 1 < label.size())
            ++i; // "&&" keeps one "&"; "&X" keeps the X
        plain += label[i];
    }
    return plain;
}

QChar mnemonicOf(const QString& label)
{
    for (int i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != QLatin1Char('&'))
            continue;
        if (label[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return label[i + 1].toUpper();
    }
    return {};
}

QList<QString> withMnemonics(const QList<std::pair<QString, QChar>>& labels, bool chinese)
{
    QSet<QChar> used;
    QList<QString> marked;
    marked.reserve(labels.size());
    for (const auto& [label, wantedLetter] : labels) {
        const QChar wanted = wantedLetter.toUpper();
        const int tailAt = label.indexOf(kTailMark);
        const QString head = tailAt < 0 ? label : label.left(tailAt);
        // The tail is not searched, so keys named there are not marked. The head is a prefix of
        // the label, so a position found in it holds for the label too.
        const int at = chinese || holdsChinese(head) ? -1 : letterPosition(head, wanted, used);
        if (at < 0) {
            const QChar letter = suffixLetter(wanted, used);
            used.insert(letter);
            marked.append(withSuffix(label, letter));
            continue;
        }
        used.insert(label[at].toUpper());
        // The halves are escaped apart so that the mark stays single: "R&D" marked at D gives
        // "R&&&D", a literal "&" and then the mark.
        marked.append(literalMnemonicText(label.left(at)) + QLatin1Char('&') + literalMnemonicText(label.mid(at)));
    }
    return marked;
}

} // namespace velumo
