#pragma once
// The HTML that the cmark-gfm command (Debian's package, installed by scripts/setup) makes of Markdown, with
// GitHub's table, strikethrough, autolink and task list extensions: an independent reading of a page.

#include <QProcess>
#include <QString>

namespace velumo::test {

inline QString cmarkGfmHtml(const QString& markdown)
{
    QProcess process;
    process.start(QStringLiteral("cmark-gfm"),
                  {QStringLiteral("-e"), QStringLiteral("table"), QStringLiteral("-e"), QStringLiteral("strikethrough"),
                   QStringLiteral("-e"), QStringLiteral("autolink"), QStringLiteral("-e"), QStringLiteral("tasklist")});
    process.write(markdown.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace velumo::test
