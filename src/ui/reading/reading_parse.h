#pragma once
// The parse behind the reading view: GitHub-flavoured Markdown with the colour/size/underline spans and
// the wiki links and embeds as extra inline syntaxes; long bodies are parsed on a short-lived worker
// thread. Also the cutting of a page's top-level nodes into chunks and the page's tag row.

#include "kit/markdown/node.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <vector>

namespace velumo {

// Bodies of this many UTF-16 code units or more are parsed on the worker.
constexpr int kWorkerParseFrom = 65536;

inline bool parsesInWorker(const QString& body) { return body.size() >= kWorkerParseFrom; }

// The top-level nodes of a Markdown text. Pure; any thread; never throws.
kit::markdown::NodeList parseMarkdown(const QString& text);

// parseMarkdown on a thread named "markdown-parse" when parsesInWorker(text), else at once on the calling
// thread.
QCoro::Task<kit::markdown::NodeList> parseMarkdownAsync(QString text);

// Consecutive runs of `chunkSize` nodes (the last one shorter); a size below 1 counts as 1.
std::vector<kit::markdown::NodeList> chunkNodes(const kit::markdown::NodeList& nodes, int chunkSize);

// The tags shown above a page: the front matter's tags, then the inline tags, cleaned as normalizeTags
// does (no leading "#", no blanks, no repeats).
QStringList readingTags(const QStringList& frontMatterTags, const QStringList& inlineTags);

} // namespace velumo
