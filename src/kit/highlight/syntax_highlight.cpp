/*
 * Highlights code line by line with KSyntaxHighlighting grammars, translating each grammar format
 * into a scope name and that scope into a text format. loadGrammar finds and reads the grammar of
 * a page language, and makeLineHighlighter wraps it in a GrammarHighlighter. requestGrammar reads
 * on a worker and answers through a callback, while makeLineHighlighter by language reads in the
 * calling thread. Both use the same cache, which like the table of pending reads has no lock, so
 * they belong on the application's thread; loadGrammar touches neither.
 */
#include "kit/highlight/syntax_highlight.h"

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace velumo::kit::highlight {

namespace KSH = KSyntaxHighlighting;

namespace {

using Pair = std::pair<const char*, const char*>;

// Page language → grammar.
const Pair kLanguages[] = {
    {"markdown", "Markdown"},   {"json", "JSON"},         {"yaml", "YAML"},           {"xml", "XML"},
    {"ini", "INI Files"},       {"javascript", "JavaScript"}, {"typescript", "TypeScript"}, {"python", "Python"},
    {"ruby", "Ruby"},           {"swift", "Swift"},       {"objectivec", "Objective-C"}, {"c", "C"},
    {"cpp", "C++"},             {"csharp", "C#"},         {"java", "Java"},           {"kotlin", "Kotlin"},
    {"go", "Go"},               {"rust", "Rust"},         {"php", "PHP (HTML)"},      {"perl", "Perl"},
    {"lua", "Lua"},             {"bash", "Bash"},         {"sql", "SQL"},             {"css", "CSS"},
    {"scss", "SCSS"},           {"dart", "Dart"},
};

// Formats whose default style says the wrong thing, per grammar: format name → scope ("" for none).
const QHash<QString, QHash<QString, QString>>& overrides()
{
    static const QHash<QString, QHash<QString, QString>> table = [] {
        QHash<QString, QHash<QString, QString>> all;
        auto put = [&all](const char* grammar, std::initializer_list<const char*> names, const char* scope) {
            for (const char* name : names)
                all[QLatin1String(grammar)].insert(QLatin1String(name), QLatin1String(scope));
        };
        put("Markdown", {"Header H1", "Header H2", "Header H3", "Header H4", "Header H5", "Header H6"}, "section");
        put("Markdown", {"Emphasis Text", "List: Emphasis Text", "Blockquote: Emphasis Text"}, "emphasis");
        put("Markdown",
            {"Strong Text", "Strong-Emphasis Text", "List: Strong Text", "List: Strong-Emphasis Text",
             "Blockquote: Strong Text", "Blockquote: Strong-Emphasis Text"},
            "strong");
        put("Markdown",
            {"Normal Text: Link", "List: Link", "Blockquote: Link", "Auto-Link", "Link", "Mailto-Link", "Email",
             "Reference-Link", "Reference-Link Name", "Reference-Link ID", "Reference-Link: Link",
             "Reference-Link: Email", "Reference-Link Target", "Reference-Link Target: Link", "Inline Image",
             "Reference Image", "Inline Image: Link", "Footnote"},
            "link");
        put("Markdown", {"Blockquote", "Blockquote: Normal Text"}, "quote");
        put("Markdown", {"List", "Number List", "List: Checkbox"}, "bullet");
        put("Markdown", {"Code", "Fenced Code"}, "code");
        put("Markdown", {"Horizontal Rule", "Metadata", "Metadata Title"}, "meta");
        put("Markdown", {"EntityRef"}, "symbol");
        put("Markdown",
            {"Normal Text", "List: Normal Text", "Strikethrough Text", "List: Strikethrough Text",
             "Blockquote: Strikethrough Text", "Line Break"},
            "");
        put("XML", {"Element"}, "name");
        put("XML", {"Element Symbols"}, "tag");
        put("XML", {"Attribute", "Attribute Separator"}, "attr");
        put("XML", {"Value"}, "string");
        put("XML",
            {"Doctype", "Doctype Name", "Doctype Symbols", "Processing Instruction", "PI Symbols", "CDATA",
             "CDATA Symbols"},
            "meta");
        put("XML", {"EntityRef", "PEntityRef"}, "symbol");
        put("JSON", {"Style_String_Key", "Style_String_Key_Char"}, "attr");
        put("JSON", {"Style_String_Value_Char"}, "string");
        put("JSON", {"Style_Keyword"}, "literal");
        put("JSON", {"Style_Seperator_Pair", "Style_Seperator_Array", "Style_Error"}, "");
        put("YAML", {"Key"}, "attr");
        put("YAML", {"Normal Text", "Attribute", "List", "Hash", "Key Points Operator"}, "");
        put("YAML", {"Null", "Boolean"}, "literal");
        put("YAML", {"Document Header", "End of Document", "Directive", "Literal/Folded Operator"}, "meta");
        put("YAML", {"Alias", "Reference"}, "symbol");
        put("YAML", {"Data Types"}, "type");
        put("YAML", {"Operator"}, "bullet");
        put("YAML", {"Literal/Folded Block"}, "string");
        put("INI Files", {"Section"}, "section");
        put("INI Files", {"Normal Text"}, "attr");
        put("INI Files", {"Assignment"}, "");
        return all;
    }();
    return table;
}

// Gives an empty string for styles that have no scope, such as Normal; the highlighter then
// applies no look.
QString scopeOfStyle(int style)
{
    switch (KSH::Theme::TextStyle(style)) {
    case KSH::Theme::Keyword:
    case KSH::Theme::ControlFlow:
        return QStringLiteral("keyword");
    case KSH::Theme::Function:
        return QStringLiteral("title.function");
    case KSH::Theme::Variable:
        return QStringLiteral("variable");
    case KSH::Theme::BuiltIn:
    case KSH::Theme::Extension:
        return QStringLiteral("built_in");
    case KSH::Theme::Preprocessor:
    case KSH::Theme::Import:
    case KSH::Theme::Annotation:
        return QStringLiteral("meta");
    case KSH::Theme::Attribute:
        return QStringLiteral("attr");
    case KSH::Theme::Char:
    case KSH::Theme::String:
    case KSH::Theme::VerbatimString:
        return QStringLiteral("string");
    case KSH::Theme::SpecialChar:
        return QStringLiteral("symbol");
    case KSH::Theme::SpecialString:
        return QStringLiteral("regexp");
    case KSH::Theme::DataType:
        return QStringLiteral("type");
    case KSH::Theme::DecVal:
    case KSH::Theme::BaseN:
    case KSH::Theme::Float:
        return QStringLiteral("number");
    case KSH::Theme::Constant:
        return QStringLiteral("literal");
    case KSH::Theme::Comment:
    case KSH::Theme::Documentation:
    case KSH::Theme::CommentVar:
    case KSH::Theme::RegionMarker:
    case KSH::Theme::Information:
    case KSH::Theme::Warning:
    case KSH::Theme::Alert:
        return QStringLiteral("comment");
    default:
        return QString();
    }
}


// Carries the library's state from the end of one line to the start of the next. A state of
// another kind compares unequal.
class GrammarState : public codeedit::LineHighlighter::State {
public:
    explicit GrammarState(KSH::State state) : m_state(std::move(state)) {}
    bool equals(const State& other) const override
    {
        const auto* grammar = dynamic_cast<const GrammarState*>(&other);
        return grammar && grammar->m_state == m_state;
    }
    const KSH::State& state() const { return m_state; }

private:
    KSH::State m_state;
};

} // namespace

// One grammar with a repository of its own, so that reads on different workers share no
// repository. The constructor does the loading, which keeps the slow part in the thread that runs
// loadGrammar.
class Grammar {
public:
    explicit Grammar(const QString& name) : m_definition(m_repository.definitionForName(name))
    {
        // Reading the formats reads the whole definition with the ones it includes.
        m_formats = m_definition.formats();
    }
    const KSH::Definition& definition() const { return m_definition; }
    bool isValid() const { return m_definition.isValid(); }

private:
    // Must stay above m_definition: members are initialised in declaration order, and the
    // definition comes from this repository.
    KSH::Repository m_repository;
    KSH::Definition m_definition;
    QVector<KSH::Format> m_formats;
};

namespace {

// Joins two interfaces: callers use LineHighlighter's highlightLine, which runs the library's
// method of the same name, which in turn reports pieces of the line to applyFormat. The output
// pointer is per call, so one object handles one line at a time.
class GrammarHighlighter final : public codeedit::LineHighlighter, private KSH::AbstractHighlighter {
public:
    GrammarHighlighter(GrammarPtr grammar, const ScopeFormats& scopes) : m_grammar(std::move(grammar))
    {
        const KSH::Definition& definition = m_grammar->definition();
        setDefinition(definition);
        // Each format id of the grammar and of the grammars it includes, with its scope's look.
        QVector<KSH::Definition> grammars = definition.includedDefinitions();
        grammars.prepend(definition);
        for (const KSH::Definition& grammar : grammars) {
            for (const KSH::Format& format : grammar.formats()) {
                // The format's own grammar picks the overrides: XML's "Element" gets "name" even
                // where another grammar includes XML.
                const QString scope = scopeOf(grammar.name(), format.name(), int(format.textStyle()));
                const auto look = scopes.constFind(scope);
                // A format without a look is stored as nullopt rather than left out, so that
                // applyFormat does not take it for an unknown one.
                if (!scope.isEmpty() && look != scopes.constEnd())
                    m_formats.insert(format.id(), *look);
                else
                    m_formats.insert(format.id(), std::nullopt);
            }
        }
        m_scopes = scopes;
    }

    StatePtr highlightLine(QStringView text, const StatePtr& previous,
                           QVector<QTextLayout::FormatRange>& formats) override
    {
        formats.clear();
        m_out = &formats;
        // No previous state, or one of another kind, means starting from a default State, as at
        // the beginning of a text.
        const auto* start = dynamic_cast<const GrammarState*>(previous.get());
        KSH::State next = AbstractHighlighter::highlightLine(text, start ? start->state() : KSH::State());
        m_out = nullptr;
        return std::make_shared<GrammarState>(std::move(next));
    }

private:
    void applyFormat(int offset, int length, const KSH::Format& format) override
    {
        if (length <= 0 || !m_out)
            return;
        auto found = m_formats.constFind(format.id());
        if (found == m_formats.constEnd()) {
            // A format of a grammar loaded later (by an include): map it by its default style.
            const QString scope = scopeOfStyle(int(format.textStyle()));
            const auto look = m_scopes.constFind(scope);
            found = m_formats.insert(format.id(), !scope.isEmpty() && look != m_scopes.constEnd()
                                                      ? std::optional<QTextCharFormat>(*look)
                                                      : std::nullopt);
        }
        if (!found->has_value())
            return;
        // Joins touching pieces of equal look, even from different formats: start 0, length 3
        // followed by offset 3, length 2 becomes start 0, length 5. A piece without a look leaves
        // a gap: with the next offset at 4, 0 + 3 does not match and a new range begins.
        if (!m_out->isEmpty()) {
            QTextLayout::FormatRange& last = m_out->last();
            if (last.start + last.length == offset && last.format == **found) {
                last.length += length;
                return;
            }
        }
        m_out->append({offset, length, **found});
    }

    // Shared ownership keeps the repository behind the definition alive as long as this
    // highlighter.
    GrammarPtr m_grammar;
    QHash<quint16, std::optional<QTextCharFormat>> m_formats;
    ScopeFormats m_scopes;
    // Set just while highlightLine runs; applyFormat writes through it.
    QVector<QTextLayout::FormatRange>* m_out = nullptr;
};

} // namespace

// Matches the whole name and its case: "cpp" gives "C++", while "CPP" gives nothing.
std::optional<QString> grammarName(const QString& language)
{
    for (const auto& [name, grammar] : kLanguages) {
        if (language == QLatin1String(name))
            return QString::fromLatin1(grammar);
    }
    return std::nullopt;
}

QStringList knownLanguages()
{
    QStringList names;
    for (const auto& entry : kLanguages)
        names.append(QLatin1String(entry.first));
    return names;
}

// An override wins over the style, even when its scope is empty. YAML's "Key" gives "attr"
// whatever its style; Python has no overrides, so a format of style Float gives "number".
QString scopeOf(const QString& grammar, const QString& formatName, int defaultStyle)
{
    const auto table = overrides().constFind(grammar);
    if (table != overrides().constEnd()) {
        const auto scope = table->constFind(formatName);
        if (scope != table->constEnd())
            return *scope;
    }
    return scopeOfStyle(defaultStyle);
}

// Reads anew on each call, without looking in the cache. An unknown language and an invalid
// definition both give null.
GrammarPtr loadGrammar(const QString& language)
{
    const std::optional<QString> name = grammarName(language);
    if (!name)
        return nullptr;
    auto grammar = std::make_shared<const Grammar>(*name);
    return grammar->isValid() ? grammar : nullptr;
}

namespace {

QHash<QString, GrammarPtr>& grammarCache()
{
    static QHash<QString, GrammarPtr> cache;
    return cache;
}

// A read running on a worker and the requests waiting for it.
struct PendingRead {
    // Null until the first request starts the read, which is how requestGrammar tells a new entry
    // from a running one.
    QFutureWatcher<GrammarPtr>* watcher = nullptr;
    QList<std::pair<QPointer<QObject>, std::function<void(GrammarPtr)>>> waiting;
};

QHash<QString, PendingRead>& pendingReads()
{
    static QHash<QString, PendingRead> pending;
    return pending;
}

} // namespace

// When the grammar is cached or the language unknown, ready runs before this returns, whatever
// context is. Otherwise it runs later from the event loop, and just if context is non-null and
// still exists then. It receives null for an unknown language or an invalid grammar.
void requestGrammar(const QString& language, QObject* context, std::function<void(GrammarPtr)> ready)
{
    if (GrammarPtr grammar = cachedGrammar(language)) {
        ready(grammar);
        return;
    }
    if (!grammarName(language)) {
        ready(nullptr);
        return;
    }
    // operator[] adds an empty entry for a first request. Two requests for "python" in a row give
    // one watcher and two waiters, both served by the same read.
    PendingRead& read = pendingReads()[language];
    read.waiting.append({QPointer<QObject>(context), std::move(ready)});
    if (read.watcher)
        return;
    // The watcher belongs to the application, so that a read outlives the view that asked first.
    read.watcher = new QFutureWatcher<GrammarPtr>(QCoreApplication::instance());
    // Connected before setFuture, so that a read that ends quickly cannot finish unnoticed.
    QObject::connect(read.watcher, &QFutureWatcherBase::finished, read.watcher, [language] {
        // Taken out before the callbacks run: they may request grammars themselves, which changes
        // the hash, and after a failed read a new request must be able to start a new one.
        const PendingRead done = pendingReads().take(language);
        // Deferred, since this runs inside the watcher's own signal and its result is still needed
        // below.
        done.watcher->deleteLater();
        const GrammarPtr grammar = done.watcher->result();
        cacheGrammar(language, grammar);
        for (const auto& [waiter, callback] : done.waiting) {
            if (waiter)
                callback(grammar);
        }
    });
    read.watcher->setFuture(QtConcurrent::run([language] { return loadGrammar(language); }));
}

GrammarPtr cachedGrammar(const QString& language)
{
    return grammarCache().value(language);
}

// Null is not stored, so a failed read is tried again at the next request. A second grammar for a
// language replaces the first, while existing highlighters keep the one they hold.
void cacheGrammar(const QString& language, GrammarPtr grammar)
{
    if (grammar)
        grammarCache().insert(language, std::move(grammar));
}

std::unique_ptr<codeedit::LineHighlighter> makeLineHighlighter(const GrammarPtr& grammar, const ScopeFormats& scopes)
{
    if (!grammar)
        return nullptr;
    return std::make_unique<GrammarHighlighter>(grammar, scopes);
}

// On a cache miss this blocks until the grammar is read, even if a worker is already reading the
// same language, since it does not look at the pending reads. Gives null when no grammar can be
// loaded.
std::unique_ptr<codeedit::LineHighlighter> makeLineHighlighter(const QString& language, const ScopeFormats& scopes)
{
    GrammarPtr grammar = cachedGrammar(language);
    if (!grammar) {
        grammar = loadGrammar(language);
        cacheGrammar(language, grammar);
    }
    return makeLineHighlighter(grammar, scopes);
}

} // namespace velumo::kit::highlight
