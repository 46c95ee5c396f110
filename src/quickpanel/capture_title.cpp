/*
 * Tries the note's lines in order and returns from the first that still has text after trimming
 * and marker removal, so "- [x] Buy milk" gives "Buy milk".
 */
#include "quickpanel/capture_title.h"

#include "kit/text/text.h"

#include <QRegularExpression>

namespace velumo {

QString captureTitle(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("^(#{1,6}%1+|[-*+]%1+(\\[[ xX]\\]%1+)?)")
                                               .arg(QString::fromLatin1(kit::kSpaceClass)));
    constexpr int kMaxCodePoints = 60;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString candidate = kit::trimJs(line);
        candidate.remove(marker);
        candidate = kit::trimJs(candidate);
        if (candidate.isEmpty())
            continue;
        // Counting and cutting in code points keeps the cut from splitting a surrogate pair.
        const QVector<uint> codePoints = candidate.toUcs4();
        if (codePoints.size() > kMaxCodePoints)
            return QString::fromUcs4(codePoints.constData(), kMaxCodePoints);
        return candidate;
    }
    return {};
}

} // namespace velumo
