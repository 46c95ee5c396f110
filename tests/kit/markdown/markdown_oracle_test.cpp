// Block and inline structure of plain CommonMark and GFM texts, checked against the cmark-gfm command.

#include "html_render.h"
#include "kit/markdown/markdown.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace velumo::kit::markdown;

namespace {

QString oracleHtml(const QString& markdown)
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

QStringList cases()
{
    QFile file(QStringLiteral(VELUMO_FIXTURES "/markdown/oracle_cases.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("%%%\n"));
}

} // namespace

TEST(MarkdownOracle, MatchesCmarkGfm)
{
    const QStringList all = cases();
    ASSERT_FALSE(all.isEmpty());
    const Document document;
    for (const QString& markdown : all) {
        // The tree carries no link titles.
        static const QRegularExpression title(QStringLiteral(" title=\"[^\"]*\""));
        const QString expected = velumo::test::normalizeHtml(oracleHtml(markdown).remove(title));
        const QString actual = velumo::test::normalizeHtml(velumo::test::renderHtml(document.parseLines(splitLines(markdown))));
        EXPECT_EQ(actual.toStdString(), expected.toStdString()) << "for:\n" << markdown.toStdString();
    }
}
