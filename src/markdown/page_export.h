#pragma once
// A page turned into a standalone HTML document (for printing and PDF), the HTML of its body and plain text
// (for the clipboards).
//
// The document loads nothing from outside: its Content-Security-Policy allows only inline styles and data
// URIs, images are inlined as data URIs with bytes from the caller's image reader, links keep only web and
// mail addresses, and only a fixed set of tags and attributes is written (the content of others is kept,
// raw HTML of the page comes out as visible text). Runs synchronously on the caller's thread and reads no
// files itself. Throws only what the image reader throws.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace velumo {

// Images larger than this are shown as missing rather than inlined.
inline constexpr qint64 kMaxExportImageBytes = 50 * 1024 * 1024;

// The printed page's margins in millimetres, above and below / left and right: the document's @page rule
// names them, and a printer that lays out its own pages (whose margins win over the rule) takes them too.
inline constexpr int kPrintMarginVerticalMm = 18;
inline constexpr int kPrintMarginHorizontalMm = 16;

// Gives the bytes of the image an `img` source names (as written in the page), or none when there is no
// such file or it is larger than kMaxExportImageBytes. Called once per image, in document order, only for
// sources without a URI scheme and for "velumo-embed:" sources.
using ImageReader = std::function<std::optional<QByteArray>(const QString& source)>;

struct ExportedPage {
    // The title the caller passed.
    QString title;
    // The complete HTML document.
    QString html;
    // A Markdown page's body as HTML, without the added title heading; for other pages the plain `pre` block.
    QString bodyHtml;
    // A Markdown page rendered as plain text; other pages as passed.
    QString plainText;
};

// Exports one page. `markdown`: whether the page's format is Markdown (its front matter is left out);
// `text`: the whole page text; `title`: the page's title, written as a heading unless the body begins with a
// level-one heading. Any other page goes into a `pre` block as it stands.
ExportedPage exportPage(const ImageReader& reader, bool markdown, const QString& text, const QString& title);

} // namespace velumo
