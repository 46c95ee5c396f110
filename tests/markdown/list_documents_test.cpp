// Lists as every Markdown reader reads them: generated list documents (markers, indents of spaces and tabs,
// blank lines, continuation lines) read by the parser, by the page export and by cmark-gfm.

#include "list_documents.h"

#include "kit/markdown/html_render.h"
#include "kit/markdown/markdown.h"
#include "markdown/page_export.h"
#include "support/cmark_gfm.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

constexpr quint32 kDocuments = 400;

QString shown(QString text)
{
    return text.replace(QLatin1Char('\t'), QStringLiteral("→"));
}

// The export's HTML as cmark-gfm would write it, for what the export writes differently by design: void
// elements without the closing slash.
QString asCmarkWrites(QString html)
{
    static const QRegularExpression voidElement(QStringLiteral("<(br|hr)>"));
    return html.replace(voidElement, QStringLiteral("<\\1 />"));
}

} // namespace

TEST(ListDocuments, TheParserReadsThemAsCmarkGfm)
{
    const kit::markdown::Document document;
    for (quint32 seed = 1; seed <= kDocuments; ++seed) {
        const QString markdown = test::ListDocuments(seed).document();
        const QString expected = test::normalizeHtml(test::cmarkGfmHtml(markdown));
        const QString actual = test::normalizeHtml(test::renderHtml(document.parseLines(kit::markdown::splitLines(markdown))));
        ASSERT_EQ(actual.toStdString(), expected.toStdString()) << "seed " << seed << ":\n" << shown(markdown).toStdString();
    }
}

TEST(ListDocuments, TheExportReadsThemAsCmarkGfm)
{
    const auto noImages = [](const QString&) { return std::optional<QByteArray>(); };
    for (quint32 seed = 1; seed <= kDocuments; ++seed) {
        const QString markdown = test::ListDocuments(seed).document();
        const QString expected = test::normalizeHtml(test::cmarkGfmHtml(markdown));
        const QString actual = test::normalizeHtml(asCmarkWrites(exportPage(noImages, true, markdown, "T").bodyHtml));
        ASSERT_EQ(actual.toStdString(), expected.toStdString()) << "seed " << seed << ":\n" << shown(markdown).toStdString();
    }
}
