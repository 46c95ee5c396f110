#pragma once
// The bridge to the syntax highlighter (KSyntaxHighlighting): which grammar a language name stands for, and
// a line highlighter for the code editor control that colours a grammar's formats through scopes.
//
// Language names are the short names pages use ("javascript", "cpp", "json", "markdown", "ini", …); an
// explicit table maps each to the highlighter's grammar. Scopes are the names of highlight.js ("keyword",
// "string", "title.function", "section", …): every format of a grammar maps to one scope (or to none,
// drawn in the text colour), by its default style, or by its own name where the default style says the
// wrong thing (Markdown headings, emphasis and links; XML elements; YAML and JSON keys).
//
// Reading a grammar takes a while (Markdown, with the forty languages its code blocks may hold, about
// 200 ms), so it can happen on a worker: every grammar is read into a repository of its own, which the UI
// thread alone uses once it has it. Loaded grammars are kept for the process (UI thread). Nothing here
// fails: an unknown language simply has no grammar.

#include "kit/codeedit/line_highlighter.h"

#include <QObject>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>
#include <memory>
#include <optional>

namespace velumo::kit::highlight {

// The highlighter's grammar name for a language ("cpp" → "C++"), or none when the table has no entry.
// (The table names only grammars the highlighter has; a test keeps it so.)
std::optional<QString> grammarName(const QString& language);
// The languages of the table, in table order.
QStringList knownLanguages();

// The look of each scope; a scope without an entry is drawn in the text colour.
using ScopeFormats = QHash<QString, QTextCharFormat>;

// A read grammar: its repository and definition. Used by one thread at a time.
class Grammar;
using GrammarPtr = std::shared_ptr<const Grammar>;

// Reads the language's grammar on the calling thread; null when there is none.
GrammarPtr loadGrammar(const QString& language);
// The grammar of a language for the UI thread: `ready` runs at once with a grammar read before, else when a
// worker has read it (unless `context` is gone by then); null when there is none. Requests for a language
// being read share that read; every grammar read is kept.
void requestGrammar(const QString& language, QObject* context, std::function<void(GrammarPtr)> ready);
// The grammars read so far, by language (UI thread).
GrammarPtr cachedGrammar(const QString& language);
void cacheGrammar(const QString& language, GrammarPtr grammar);

// A line highlighter over a read grammar (null grammar: null).
std::unique_ptr<codeedit::LineHighlighter> makeLineHighlighter(const GrammarPtr& grammar, const ScopeFormats& scopes);
// The same for a language: from the cache, else read now (UI thread); null when there is no grammar.
std::unique_ptr<codeedit::LineHighlighter> makeLineHighlighter(const QString& language, const ScopeFormats& scopes);

// The scope of a grammar format: by the grammar's override for the format's name, else by its default
// style (one of KSyntaxHighlighting::Theme::TextStyle, as a number); empty for none. For tests.
QString scopeOf(const QString& grammar, const QString& formatName, int defaultStyle);

} // namespace velumo::kit::highlight
