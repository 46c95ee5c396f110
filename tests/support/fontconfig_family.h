#pragma once
// The family fontconfig matches for a pattern ("sans-serif"), as fc-match names it: what the system really
// draws, independent of Qt.

#include <QProcess>
#include <QString>

namespace velumo::test {

inline QString fontconfigFamily(const QString& pattern)
{
    QProcess match;
    match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), pattern});
    match.waitForFinished();
    return QString::fromUtf8(match.readAllStandardOutput());
}

} // namespace velumo::test
