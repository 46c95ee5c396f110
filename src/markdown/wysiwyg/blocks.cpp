/*
 * Compares, merges and flattens spans, decodes percent-escapes, gathers the inline syntaxes and
 * renders blocks as debug text. Style equality is the base: normalising relies on it to decide
 * which neighbouring spans become one, and span equality in the header adds only the text to it.
 * The debug text is built bottom up, from span to bracketed span list to block. Nothing is kept
 * between calls except a compiled regular expression per thread.
 */
#include "markdown/wysiwyg/blocks.h"

#include "kit/overloaded.h"
#include "kit/text/text.h"
#include "markdown/style_syntax.h"
#include "markdown/wiki_syntax.h"

#include <QRegularExpression>
#include <QStringList>

namespace velumo {

namespace {

QString spansText(const Spans& spans)
{
    QStringList texts;
    for (const Span& span : spans)
        texts.append(span.debugText());
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// A style field added to Span must be compared here too. Otherwise normalize() would merge spans
// that differ in it and keep only the first one's value, and operator== would call them equal. An
// unset optional differs from one set to an empty text.
bool Span::sameStyle(const Span& other) const
{
    return rawMarkdown == other.rawMarkdown && bold == other.bold && italic == other.italic
        && strike == other.strike && code == other.code && underline == other.underline && color == other.color
        && size == other.size && href == other.href && wikiTarget == other.wikiTarget;
}

QString Span::debugText() const
{
    QStringList styles;
    if (rawMarkdown)
        styles.append(QStringLiteral("raw"));
    if (bold)
        styles.append(QStringLiteral("bold"));
    if (italic)
        styles.append(QStringLiteral("italic"));
    if (strike)
        styles.append(QStringLiteral("strike"));
    if (code)
        styles.append(QStringLiteral("code"));
    if (underline)
        styles.append(QStringLiteral("underline"));
    if (color)
        styles.append(QStringLiteral("color=") + *color);
    if (size)
        styles.append(QStringLiteral("size=") + QString::number(*size));
    if (href)
        styles.append(QStringLiteral("href=") + *href);
    if (wikiTarget)
        styles.append(QStringLiteral("wiki=") + *wikiTarget);
    // The local text hides the member, hence this->text. The text is not escaped, so a quote
    // inside it looks like the closing one. A bold, struck "a" gives "a" bold strike.
    QString text = QLatin1Char('"') + this->text + QLatin1Char('"');
    if (!styles.isEmpty())
        text += QLatin1Char(' ') + styles.join(QLatin1Char(' '));
    return text;
}

Spans normalize(const Spans& spans)
{
    Spans result;
    for (const Span& span : spans) {
        // Skipped before the comparison, so an empty span never keeps its neighbours apart: bold
        // "a", an empty italic span and bold "b" become one bold "ab".
        if (span.text.isEmpty())
            continue;
        if (!result.isEmpty() && result.last().sameStyle(span))
            result.last().text += span.text;
        else
            result.append(span);
    }
    return result;
}

// Style is lost, but hard breaks stay as U+2028 and a raw span contributes its Markdown source.
QString plain(const Spans& spans)
{
    QString text;
    for (const Span& span : spans)
        text += span.text;
    return text;
}

QString decodePercent(const QString& text)
{
    // Matches adjacent escapes as one run, because a character may take several bytes: "%C3%A9"
    // must be decoded together to give "é". A "%" without two hexadecimal digits is not matched
    // and is copied as it stands.
    thread_local const QRegularExpression run(QStringLiteral("(?:%[0-9A-Fa-f]{2})+"));
    QString result;
    int last = 0;
    auto it = run.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const auto decoded = kit::decodeUtf8Strict(QByteArray::fromPercentEncoding(match.captured().toLatin1()));
        // A run is decoded whole or not at all: in "%C3%A9%FF" the last byte is invalid UTF-8, so
        // the "é" before it stays escaped as well.
        result += decoded ? *decoded : match.captured();
        last = int(match.capturedEnd());
    }
    // The tail after the last run, or the whole text when there was none.
    result += QStringView(text).mid(last);
    return result;
}

kit::markdown::InlineSyntaxList inlineSyntaxes()
{
    kit::markdown::InlineSyntaxList syntaxes = htmlInlineSyntaxes();
    for (auto& syntax : wikiInlineSyntaxes())
        syntaxes.push_back(std::move(syntax));
    return syntaxes;
}

// Each kind has its own lambda and there is no catch-all, so a kind added to Block does not
// compile until it is handled here. The lambdas name QString as their result because std::visit
// needs one common type.
QString debugText(const Block& block)
{
    return std::visit(
        kit::Overloaded{
            [](const RawBlock& raw) -> QString { return QStringLiteral("RawBlock(%1)").arg(raw.source); },
            [](const ImageBlock& image) -> QString {
                return QStringLiteral("ImageBlock(%1, %2%3%4)")
                    .arg(image.source, image.alt, image.tightBefore ? QStringLiteral(", tightBefore") : QString(),
                         image.tightAfter ? QStringLiteral(", tightAfter") : QString());
            },
            [](const Rule&) -> QString { return QStringLiteral("Rule"); },
            [](const TableBlock& table) -> QString {
                QStringList rows;
                for (const auto& row : table.rows) {
                    QStringList cells;
                    for (const Spans& cell : row)
                        cells.append(spansText(cell));
                    rows.append(cells.join(QLatin1Char('|')));
                }
                QStringList header;
                for (const Spans& cell : table.header)
                    header.append(spansText(cell));
                // Cells are parted by "|" and rows by "; ", so a table with one body row reads
                // TableBlock(["a"]|["b"]; left,right; ["1"]|["2"]).
                return QStringLiteral("TableBlock(%1; %2; %3)")
                    .arg(header.join(QLatin1Char('|')), table.aligns.join(QLatin1Char(',')),
                         rows.join(QStringLiteral("; ")));
            },
            [](const CodeBlock& code) -> QString {
                return QStringLiteral("CodeBlock(%1, %2)").arg(code.language, code.text);
            },
            [](const Quote& quote) -> QString { return QStringLiteral("Quote") + spansText(quote.spans); },
            [](const ListItem& item) -> QString {
                // Indexed by the value of ListKind, so the order must follow the enum's.
                static const char* const kinds[] = {"bullet", "ordered", "task"};
                // Looseness and the marker appear only when set: a default item with the text "x"
                // gives ListItem(bullet, 0, unchecked, 1)["x"].
                return QStringLiteral("ListItem(%1, %2, %3, %4%5%6)")
                           .arg(QLatin1String(kinds[int(item.kind)]), QString::number(item.indent),
                                item.checked ? QStringLiteral("checked") : QStringLiteral("unchecked"),
                                QString::number(item.number), item.loose ? QStringLiteral(", loose") : QString(),
                                item.marker.isNull() ? QString() : QStringLiteral(", \"") + item.marker + QLatin1Char('"'))
                    + spansText(item.spans);
            },
            [](const Heading& heading) -> QString {
                return QStringLiteral("Heading%1").arg(heading.level) + spansText(heading.spans);
            },
            [](const Paragraph& paragraph) -> QString { return QStringLiteral("Paragraph") + spansText(paragraph.spans); },
        },
        block);
}

} // namespace velumo
