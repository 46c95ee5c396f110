// Block and inline structure of plain CommonMark and GFM texts, checked against the cmark-gfm command, or
// against the expected HTML that a case gives itself.

#include "html_render.h"
#include "support/cmark_gfm.h"
#include "kit/markdown/markdown.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velumo::kit::markdown;

namespace {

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
    for (const QString& item : all) {
        // A case may give its own expected HTML after a line ".", as the CommonMark suite writes its
        // examples: for rules of CommonMark 0.31.2 that the installed cmark-gfm predates.
        const int dot = int(item.indexOf(QStringLiteral("\n.\n")));
        const QString markdown = dot < 0 ? item : item.left(dot + 1);
        const QString expected = velumo::test::normalizeHtml(dot < 0 ? velumo::test::cmarkGfmHtml(markdown) : item.mid(dot + 3));
        const QString actual = velumo::test::normalizeHtml(velumo::test::renderHtml(document.parseLines(splitLines(markdown))));
        EXPECT_EQ(actual.toStdString(), expected.toStdString()) << "for:\n" << markdown.toStdString();
    }
}
