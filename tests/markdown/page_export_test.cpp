/*
 * Checks what exportPage makes of a page: a full HTML document, its body alone, a plain text
 * version and the title. Images reach the export only through the reader passed in, so a fake one
 * supplies the bytes and records which sources were requested. One test compares whole fixture
 * files byte for byte; the others use short inputs for links, escaping, images and text layout.
 */
#include "markdown/page_export.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

QString fixture(const char* name)
{
    // Opened without the Text flag, so line endings are not translated and the comparison stays
    // byte exact.
    QFile file(QStringLiteral(VELUMO_FIXTURES "/markdown/export/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return QString::fromUtf8(file.readAll());
}

// A reader that knows pic.png (the embed) and records what it was asked for.
struct FakeImages {
    QStringList reads;
    // Keys are the sources as the export asks for them: an embed has the "velumo-embed:" prefix,
    // an ordinary image its plain href.
    QHash<QString, QByteArray> files = {{"velumo-embed:pic.png", QByteArray("\x89PNG", 4)}};

    ImageReader reader()
    {
        // The lambda holds a pointer to this object, which must therefore outlive the reader. A
        // source is recorded before the lookup, so reads lists the missing ones as well.
        return [this](const QString& source) -> std::optional<QByteArray> {
            reads << source;
            const auto it = files.constFind(source);
            return it == files.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
        };
    }
};

QString bodyOf(const QString& markdown, FakeImages* images = nullptr)
{
    FakeImages fallback;
    return exportPage((images ? images : &fallback)->reader(), true, markdown, "T").bodyHtml;
}

} // namespace

TEST(PageExport, MarkdownPageIsByteExact)
{
    FakeImages images;
    const ExportedPage page = exportPage(images.reader(), true, fixture("page.md"), "Trip <1> & \"more\"");
    // The title is returned as given, without HTML escaping.
    EXPECT_EQ(page.title, "Trip <1> & \"more\"");
    EXPECT_EQ(page.html.toStdString(), fixture("page.html").toStdString());
    EXPECT_EQ(page.plainText.toStdString(), fixture("page.txt").toStdString());
    EXPECT_TRUE(page.html.endsWith(page.bodyHtml + "\n</body></html>\n"));
    EXPECT_FALSE(page.bodyHtml.contains("class=\"title\""));
    // Sources are requested in this order, and a missing image does not stop the ones after it.
    EXPECT_EQ(images.reads, QStringList({"velumo-embed:pic.png", "velumo-embed:scan.tiff", "missing.png"}));
}

TEST(PageExport, TitleHeadingOnlyWithoutLeadingH1)
{
    FakeImages images;
    EXPECT_FALSE(exportPage(images.reader(), true, "# Own\n\ntext", "T").html.contains("class=\"title\""));
    EXPECT_TRUE(exportPage(images.reader(), true, "text", "T").html.contains(
        "</head><body>\n<h1 class=\"title\">T</h1>\n<p>text</p>\n\n</body>"));
}

TEST(PageExport, OtherPagesArePlainPreBlocks)
{
    // With the second argument false nothing is parsed: the text is escaped into one pre block, no
    // title heading is added, plainText equals the input and no image is read.
    FakeImages images;
    const QString text = "# not a heading\n<b>&</b>\n";
    const ExportedPage page = exportPage(images.reader(), false, text, "code.js");
    EXPECT_EQ(page.bodyHtml, "<pre class=\"plain\"># not a heading\n&lt;b&gt;&amp;&lt;/b&gt;\n</pre>");
    EXPECT_TRUE(page.html.contains("</head><body>\n" + page.bodyHtml + "\n</body>"));
    EXPECT_EQ(page.plainText, text);
    EXPECT_TRUE(images.reads.isEmpty());
}

TEST(PageExport, AllowListsAndEscaping)
{
    // Only http, https and mailto links keep their href; others remain as an a element without
    // one. Raw HTML is escaped apart from the colour and font-size spans shown. Quotes stay plain
    // in text but become &quot; inside an attribute. An image that cannot be read is shown by its
    // alt text, or by its source when the alt is empty.
    const struct {
        const char* markdown;
        const char* html;
    } cases[] = {
        {"[a](http://x.org/?a=1&b=2)", "<p><a href=\"http://x.org/?a=1&amp;b=2\">a</a></p>\n"},
        {"[a](MAILTO:me@x.org) [b](HTTPS://x.org)", "<p><a href=\"MAILTO:me@x.org\">a</a> <a href=\"HTTPS://x.org\">b</a></p>\n"},
        {"[a](notes.md) [b](#top) [c](javascript:alert(1))", "<p><a>a</a> <a>b</a> <a>c</a></p>\n"},
        {"<script>x</script>\n", "&lt;script&gt;x&lt;/script&gt;"},
        {"a <img src=x onerror=y> b", "<p>a &lt;img src=x onerror=y&gt; b</p>\n"},
        {"'quotes' \"stay\"", "<p>'quotes' \"stay\"</p>\n"},
        {"<span style=\"color:#F00\">red</span>", "<p><span style=\"color:#f00\">red</span></p>\n"},
        {"<span style=\"font-size:2em\">big</span>", "<p><span style=\"font-size:2em\">big</span></p>\n"},
        {"a  \nb", "<p>a<br>b</p>\n"},
        {"***", "<hr>"},
        {"~~gone~~ `a<b`", "<p><del>gone</del> <code>a&lt;b</code></p>\n"},
        {"| a |\n|:-:|\n| b |",
         "<table><thead><tr><th style=\"text-align: center;\">a</th></tr>\n</thead><tbody><tr><td "
         "style=\"text-align: center;\">b</td></tr>\n</tbody></table>"},
        {"- [x] t", "<ul class=\"contains-task-list\"><li class=\"task-list-item\"><input type=\"checkbox\" "
                    "checked=\"true\">t</li>\n</ul>"},
        {"![a \"b\"](data:image/png;base64,AA==)", "<p><span class=\"missing\">[a \"b\"]</span></p>\n"},
        {"![](https://x.org/p.png)", "<p><span class=\"missing\">[https://x.org/p.png]</span></p>\n"},
        {"![[My Pic.PNG|<a> & \"b\"]]", "<p><img src=\"data:image/png;base64,AQ==\" alt=\"&lt;a&gt; &amp; &quot;b&quot;\"></p>\n"},
    };
    for (const auto& c : cases) {
        FakeImages images;
        // The blank in the embed's name is percent-encoded in the source, so the key has to be
        // too. The single byte 0x01 gives the "AQ==" expected above.
        images.files.insert("velumo-embed:My%20Pic.PNG", QByteArray(1, '\x01'));
        EXPECT_EQ(bodyOf(QString::fromUtf8(c.markdown), &images).toStdString(), c.html) << c.markdown;
    }
}

TEST(PageExport, OversizedImageIsMissing)
{
    FakeImages images;
    // One byte over the limit. The reader does return the data, so size alone makes the image
    // count as missing.
    images.files.insert("big.png", QByteArray(kMaxExportImageBytes + 1, 'x'));
    EXPECT_EQ(bodyOf("![big](big.png)", &images), "<p><span class=\"missing\">[big]</span></p>\n");
}

TEST(PageExport, PlainTextWriter)
{
    // Ordered lists keep their first number, table cells are joined by tabs, and an image leaves
    // its alt text in brackets or, without alt, nothing. Trailing blanks are dropped and runs of
    // empty lines shrink to one, even within a code block.
    const struct {
        const char* markdown;
        const char* text;
    } cases[] = {
        {"- a\n  - b\n- c", "\u2022 a\n  \u2022 b\n\u2022 c"},
        {"3. x\n4. y", "3. x\n4. y"},
        {"- [x] done\n- [ ] open", "\u2022 \u2611 done\n\u2022 \u2610 open"},
        {"> one\n>\n> two", "> one\n>\n> two"},
        {"| a | b |\n|---|---|\n| 1 | 2 |", "a\tb\n1\t2"},
        {"x\n\n---\n\ny", "x\n\n\u2014\u2014\u2014\u2014\n\ny"},
        {"1 < 2 & *b* ![pic](p.png) ![](q.png)", "1 < 2 & b [pic]"},
        {"- one\n\n  two\n- three", "\u2022 one\n  two\n\u2022 three"},
        {"```\ncode  \n\n\n\nmore\n```", "code\n\nmore"},
    };
    for (const auto& c : cases) {
        FakeImages images;
        EXPECT_EQ(exportPage(images.reader(), true, QString::fromUtf8(c.markdown), "T").plainText.toStdString(), c.text)
            << c.markdown;
    }
}
