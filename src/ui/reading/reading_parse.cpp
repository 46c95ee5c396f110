/*
 * Parses Markdown with one shared document object and shapes the result for display. parseMarkdown
 * works on the calling thread; parseMarkdownAsync looks at the text's length and either calls it
 * directly or runs it on a thread started for that one text. Cutting nodes into chunks and merging
 * tags are separate steps that keep no state.
 */
#include "ui/reading/reading_parse.h"

#include "kit/markdown/markdown.h"
#include "markdown/front_matter.h"
#include "markdown/style_syntax.h"
#include "markdown/wiki_syntax.h"

#include <QCoro/QCoroFuture>
#include <QFutureInterface>
#include <QThread>

namespace velumo {

namespace md = kit::markdown;

namespace {

const md::Document& readingDocument()
{
    // Immutable once built; the syntaxes hold only compiled patterns, so workers may share it.
    static const md::Document document = [] {
        md::InlineSyntaxList syntaxes = htmlInlineSyntaxes();
        for (md::InlineSyntaxPtr& syntax : wikiInlineSyntaxes())
            syntaxes.push_back(std::move(syntax));
        return md::Document(std::move(syntaxes));
    }();
    return document;
}

} // namespace

md::NodeList parseMarkdown(const QString& text)
{
    return readingDocument().parseLines(md::splitLines(text));
}

QCoro::Task<md::NodeList> parseMarkdownAsync(QString text)
{
    if (!parsesInWorker(text))
        co_return parseMarkdown(text);
    readingDocument(); // built here, so that the worker only reads it
    QFutureInterface<md::NodeList> promise;
    promise.reportStarted();
    const QFuture<md::NodeList> future = promise.future();
    // The lambda holds its own copies of the promise and the text, so the worker does not depend
    // on this coroutine's frame.
    QThread* worker = QThread::create([promise, text]() mutable {
        promise.reportResult(parseMarkdown(text));
        promise.reportFinished();
    });
    worker->setObjectName(QStringLiteral("markdown-parse"));
    // Connected before start(), so that even a very short parse frees the thread object.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    co_return co_await future;
}

std::vector<md::NodeList> chunkNodes(const md::NodeList& nodes, int chunkSize)
{
    // A step of 0 would never end the loop below. With 35 nodes and a size of 16 the chunks hold
    // 16, 16 and 3.
    const size_t size = size_t(std::max(chunkSize, 1));
    std::vector<md::NodeList> chunks;
    for (size_t from = 0; from < nodes.size(); from += size)
        chunks.emplace_back(nodes.begin() + from, nodes.begin() + std::min(from + size, nodes.size()));
    return chunks;
}

QStringList readingTags(const QStringList& frontMatterTags, const QStringList& inlineTags)
{
    return normalizeTags(frontMatterTags + inlineTags);
}

} // namespace velumo
