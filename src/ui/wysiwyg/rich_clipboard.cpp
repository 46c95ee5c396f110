/*
 * Translates between clipboard data and the editor's nodes. On the way in, HTML is tried first and
 * text read as Markdown second; each is turned into blocks, tested with holdsMarkup and handed to
 * the adapter, and an empty list tells the caller that neither qualified. On the way out, nodes
 * become Markdown and then exported HTML. Both directions rely on a map from image source to file
 * that has to be filled before the adapter or the exporter asks for a picture.
 */
#include "ui/wysiwyg/rich_clipboard.h"

#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "markdown/page_export.h"
#include "markdown/wiki_syntax.h"
#include "ui/wysiwyg/html_blocks.h"

#include <QHash>
#include <QMimeData>
#include <QUrl>

namespace velumo {

namespace rt = kit::richtext;

namespace {

// The key under which the export asks for an image: the embed URI of a wiki embed, else the decoded source.
QString imageKey(const QString& source)
{
    // For "[[pics/a.png|200]]" the brackets are cut off and the part before the first bar,
    // "pics/a.png", makes the key.
    if (source.startsWith(QLatin1String("[[")) && source.endsWith(QLatin1String("]]")) && source.size() >= 4)
        return embedUri(source.mid(2, source.size() - 4).section(QLatin1Char('|'), 0, 0));
    if (QUrl(source).scheme() == QLatin1String("velumo-embed"))
        return embedUri(embedTarget(source));
    return decodePercent(source);
}

// The files the editor shows for the image nodes among `nodes`, by image key.
void collectImages(const rt::Node& node, QHash<QString, QString>& files)
{
    // An image node lacking a file or a source gets no entry, so the reader later answers none for
    // it.
    if (node.type() == QLatin1String("image")) {
        const QString file = node.attribute(QStringLiteral("url")).textOrEmpty();
        const QString source = node.attribute(QStringLiteral("src")).textOrEmpty();
        if (!file.isEmpty() && !source.isEmpty())
            files.insert(imageKey(source), file);
    }
    for (const rt::NodePtr& child : node.children())
        collectImages(*child, files);
}

} // namespace

Blocks markdownBlocks(const QString& pasted)
{
    // Windows line ends are replaced first: were lone carriage returns handled before them,
    // "a\r\nb" would become "a\n\nb" and split into two paragraphs.
    QString text = pasted;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Blocks blocks;
    for (const SourceBlock& block : splitBlocks(text).blocks) {
        if (block.kind == BlockKind::content)
            blocks += parseBlock(block.text);
        else
            blocks.append(RawBlock{block.text});
    }
    return blocks;
}

bool holdsMarkup(const Blocks& blocks)
{
    Span plainStyle;
    for (const Block& block : blocks) {
        if (std::holds_alternative<RawBlock>(block))
            continue;
        const auto* paragraph = std::get_if<Paragraph>(&block);
        if (!paragraph)
            return true;
        // The span is copied so that its verbatim flag can be cleared before the comparison; only
        // the remaining style decides.
        for (Span span : paragraph->spans) {
            span.rawMarkdown = false;
            if (!span.sameStyle(plainStyle))
                return true;
        }
    }
    return false;
}

rt::NodeList pastedNodes(const QMimeData& data, const BlockEditorAdapter::ImageResolver& resolve,
                         const ImageIntake& intake)
{
    // The files of the images taken in, by their sources: shown before the library lists them.
    QHash<QString, QString> taken;
    // The lambda looks into `taken` by reference, so files added while the HTML is read below are
    // found when fromIr asks for them.
    const BlockEditorAdapter adapter({}, [&](const QString& source) -> std::optional<QString> {
        if (const auto file = taken.constFind(source); file != taken.constEnd())
            return *file;
        return resolve ? resolve(source) : std::nullopt;
    });
    if (data.hasHtml()) {
        const Blocks blocks = htmlBlocks(data.html(), [&](const QString& source) -> std::optional<QString> {
            const QUrl url(source);
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                return source;
            const auto copied = url.isLocalFile() && intake ? intake(url.toLocalFile()) : std::nullopt;
            if (!copied)
                return std::nullopt;
            taken.insert(copied->first, copied->second);
            return copied->first;
        });
        // HTML that amounts to plain paragraphs is not the end: the text is still tried as
        // Markdown.
        if (holdsMarkup(blocks))
            return adapter.fromIr(blocks);
    }
    if (data.hasText()) {
        const Blocks blocks = markdownBlocks(data.text());
        if (holdsMarkup(blocks))
            return adapter.fromIr(blocks);
    }
    return {};
}

QString copiedHtml(const rt::NodeList& nodes)
{
    QList<const rt::Node*> list;
    QHash<QString, QString> files;
    for (const rt::NodePtr& node : nodes) {
        list.append(node.get());
        collectImages(*node, files);
    }
    // A leading blank line keeps content that starts with a thematic break from reading as front matter.
    const QString markdown = QLatin1Char('\n') + BlockEditorAdapter().toMarkdown(list);
    const ImageReader reader = [&files](const QString& source) -> std::optional<QByteArray> {
        const QString file = files.value(imageKey(source));
        if (file.isEmpty())
            return std::nullopt;
        try {
            // Asking for one byte more than the limit tells a file of exactly the limit, which is
            // kept, from a larger one, without reading the larger one whole.
            QByteArray bytes = kit::readRegularFilePrefix(file, kMaxExportImageBytes + 1);
            if (bytes.size() > kMaxExportImageBytes)
                return std::nullopt;
            return bytes;
        } catch (const kit::FileSystemException&) {
            // An unreadable file counts as having no picture, so one bad image does not end the
            // whole copy.
            return std::nullopt;
        }
    };
    return exportPage(reader, true, markdown, QString()).bodyHtml;
}

} // namespace velumo
