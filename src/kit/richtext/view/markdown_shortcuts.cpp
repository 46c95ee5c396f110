#include "kit/richtext/view/markdown_shortcuts.h"

#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/text_navigation.h"

#include <QRegularExpression>

namespace velumo::kit::richtext {

namespace {

const QString kDelta = QStringLiteral("delta");

// A collapsed caret in a text node of an editable state.
struct Caret {
    const Node* node;
    Position at;
};

std::optional<Caret> caretIn(const EditorState& state)
{
    const auto& selection = state.selection();
    if (!state.isEditable() || !selection || !selection->isCollapsed())
        return std::nullopt;
    const Node* node = state.document().nodeAt(selection->start.path);
    if (!node || !node->hasDelta())
        return std::nullopt;
    return Caret{node, selection->start};
}

// A paragraph that block forms may turn into another block: one outside table cells.
bool isFreeParagraph(const Node& node)
{
    return node.type() == QLatin1String("paragraph") && !tableCellOf(&node);
}

// Whether a backtick run before `end` on its line is still open: what is typed after it may be the
// inside of a code span, where emphasis delimiters are text.
bool inOpenCodeSpan(const QString& text, int end)
{
    const int lineStart = end > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), end - 1)) + 1 : 0;
    int open = 0;
    for (int i = lineStart; i < end;) {
        if (text.at(i) != QLatin1Char('`')) {
            ++i;
            continue;
        }
        int run = 0;
        for (; i < end && text.at(i) == QLatin1Char('`'); ++i)
            ++run;
        if (open == 0)
            open = run;
        else if (run == open)
            open = 0;
    }
    return open > 0;
}

// Whether [from, to) of the text holds neither inline code nor verbatim source.
bool isOrdinaryText(const Delta& delta, int from, int to)
{
    const Delta part = delta.slice(from, to);
    for (const TextInsert& insert : part.inserts()) {
        if (insert.attributes.value(QStringLiteral("code")).isTrue() || insert.attributes.contains(Delta::kVerbatimKey))
            return false;
    }
    return true;
}

// The attribute changes that leave the node with exactly `kept` besides its text.
Attributes exactly(const Node& node, Attributes kept)
{
    for (const auto& [key, value] : node.attributes()) {
        if (key != kDelta && !kept.contains(key))
            kept.set(key, Value());
    }
    return kept;
}

// Applies a conversion as an undo step of its own, after the typing it follows.
void applyAsOwnStep(EditorState& state, const Transaction& transaction)
{
    state.undoManager().seal();
    state.apply(transaction, {}, true);
}

QRegularExpression whole(const char* pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

using BlockAttributes = std::function<Attributes(const QRegularExpressionMatch&)>;

// The space after a block form's syntax, typed at the start of a paragraph (or, for `fromType`, of a list
// item of that type outside table cells, which keeps its list's marker).
CharacterShortcut blockForm(const char* key, const char* syntax, const char* type, BlockAttributes attributes = {},
                            const char* fromType = "paragraph")
{
    const auto handler = [syntax = whole(syntax), type = QString::fromLatin1(type), attributes,
                          from = QString::fromLatin1(fromType)](EditorWidget& editor) {
        EditorState& state = editor.state();
        const auto caret = caretIn(state);
        if (!caret || caret->node->type() != from || tableCellOf(caret->node))
            return false;
        const Delta delta = caret->node->delta();
        const int offset = caret->at.offset;
        const QRegularExpressionMatch match = syntax.match(delta.plainText().left(offset));
        if (!match.hasMatch() || !isOrdinaryText(delta, 0, offset))
            return false;
        Attributes kept = attributes ? attributes(match) : Attributes();
        // An item that changes form stays in its list: it keeps the list's marker.
        const QString marker = QStringLiteral("marker");
        if (from != QLatin1String("paragraph") && caret->node->attributes().contains(marker))
            kept.set(marker, caret->node->attribute(marker));
        const Attributes changes = exactly(*caret->node, kept);
        const Path path = caret->at.path;
        if (!editing::insertText(state, QStringLiteral(" ")))
            return false;
        Transaction transaction = state.transaction();
        transaction.deleteText(path, 0, offset + 1);
        transaction.updateType(path, type);
        transaction.updateAttributes(path, changes);
        transaction.setAfterSelection(Selection::collapsed({path, 0}));
        applyAsOwnStep(state, transaction);
        return true;
    };
    return {QString::fromLatin1(key), QLatin1Char(' '), handler};
}

// A paragraph's whole text, when Enter is pressed at its end and it may hold a line form.
struct LineAtEnter {
    QString text;
    Path path;
};

std::optional<LineAtEnter> lineAtEnter(const EditorState& state)
{
    const auto caret = caretIn(state);
    if (!caret || !isFreeParagraph(*caret->node))
        return std::nullopt;
    const Delta delta = caret->node->delta();
    if (caret->at.offset != delta.length() || !isOrdinaryText(delta, 0, delta.length()))
        return std::nullopt;
    return LineAtEnter{delta.plainText(), caret->at.path};
}

CharacterShortcut codeFence(const QString& codeBlockType)
{
    const auto handler = [codeBlockType](EditorWidget& editor) {
        static const QRegularExpression fence = whole("```[ \\t]*([^`\\s]*)[ \\t]*");
        EditorState& state = editor.state();
        const auto line = lineAtEnter(state);
        const QRegularExpressionMatch match = line ? fence.match(line->text) : QRegularExpressionMatch();
        if (!match.hasMatch())
            return false;
        const Attributes language{{QStringLiteral("language"), match.captured(1)}};
        Transaction transaction = state.transaction();
        transaction.setDelta(line->path, Delta());
        transaction.updateType(line->path, codeBlockType);
        transaction.updateAttributes(line->path, exactly(*state.document().nodeAt(line->path), language));
        transaction.setAfterSelection(Selection::collapsed({line->path, 0}));
        applyAsOwnStep(state, transaction);
        return true;
    };
    return {QStringLiteral("format backquotes to a code block"), QLatin1Char('\n'), handler};
}

CharacterShortcut divider()
{
    const auto handler = [](EditorWidget& editor) {
        EditorState& state = editor.state();
        const auto line = lineAtEnter(state);
        if (!line || (line->text != QLatin1String("---") && line->text != QLatin1String("***")))
            return false;
        const Path after = pathWithOffset(line->path, 1);
        Transaction transaction = state.transaction();
        transaction.insertNode(line->path, Node::create(QStringLiteral("divider")));
        transaction.setDelta(after, Delta());
        transaction.setAfterSelection(Selection::collapsed({after, 0}));
        applyAsOwnStep(state, transaction);
        return true;
    };
    return {QStringLiteral("format dashes to a divider"), QLatin1Char('\n'), handler};
}

// The last character of an inline form's closing delimiter.
CharacterShortcut inlineForm(const char* key, const char* delimiterText, const char* markKey)
{
    const QString delimiter = QString::fromLatin1(delimiterText);
    const QString mark = QString::fromLatin1(markKey);
    const auto handler = [delimiter, mark](EditorWidget& editor) {
        EditorState& state = editor.state();
        const auto caret = caretIn(state);
        if (!caret || editor.lineBlockTypes().contains(caret->node->type()))
            return false;
        const Delta delta = caret->node->delta();
        const QString text = delta.plainText();
        const int offset = caret->at.offset;
        const int size = int(delimiter.size());
        const QChar sign = delimiter.back();
        // The closing delimiter starts at close: all of it but the character being typed is there.
        const int close = offset - (size - 1);
        if (close < 0 || QStringView(text).mid(close, size - 1) != QStringView(delimiter).left(size - 1))
            return false;
        // The opening delimiter ends before close with at least one character between.
        const int latestOpen = close - size - 1;
        const int open = latestOpen < 0 ? -1 : int(text.lastIndexOf(delimiter, latestOpen));
        if (open < 0)
            return false;
        const QString inner = text.mid(open + size, close - open - size);
        const QChar before = open > 0 ? text.at(open - 1) : QChar();
        const QChar after = offset < text.size() ? text.at(offset) : QChar();
        // A longer run of the sign is another form ("**" is not italic).
        const bool longerRun = before == sign || inner.front() == sign || inner.back() == sign;
        const bool inWord = sign == QLatin1Char('_') && (before.isLetterOrNumber() || after.isLetterOrNumber());
        // An unclosed backtick stops the other forms until it is closed.
        const bool inCode = sign != QLatin1Char('`') && inOpenCodeSpan(text, close);
        if (inner.front().isSpace() || inner.back().isSpace() || inner.contains(QLatin1Char('\n')) || longerRun
            || inWord || inCode || !isOrdinaryText(delta, open, offset))
            return false;
        const Path path = caret->at.path;
        if (!editing::insertText(state, QString(sign)))
            return false;
        Transaction transaction = state.transaction();
        transaction.deleteText(path, close, size);
        transaction.deleteText(path, open, size);
        transaction.formatText(path, open, int(inner.size()), {{mark, true}});
        transaction.setAfterSelection(Selection::collapsed({path, open + int(inner.size())}));
        applyAsOwnStep(state, transaction);
        state.setToggledStyle(mark, false);
        return true;
    };
    return {QString::fromLatin1(key), delimiter.back(), handler};
}

} // namespace

QList<CharacterShortcut> markdownShortcuts(const QString& codeBlockType)
{
    const BlockAttributes checkedOf = [](const QRegularExpressionMatch& match) {
        return Attributes{{QStringLiteral("checked"), !match.captured(1).trimmed().isEmpty()}};
    };
    return {
        blockForm("format number signs to a heading", "(#{1,6})", "heading",
                  [](const QRegularExpressionMatch& match) {
                      return Attributes{{QStringLiteral("level"), int(match.capturedLength(1))}};
                  }),
        blockForm("format a dash to a bulleted list", "[-*+]", "bulleted_list"),
        blockForm("format a number to a numbered list", "([0-9]{1,9})[.)]", "numbered_list",
                  [](const QRegularExpressionMatch& match) {
                      return Attributes{{QStringLiteral("number"), match.captured(1).toInt()}};
                  }),
        blockForm("format brackets to a to-do", "\\[([ xX]?)\\]", "todo_list", checkedOf),
        blockForm("format brackets in a bulleted item to a to-do", "\\[([ xX]?)\\]", "todo_list", checkedOf,
                  "bulleted_list"),
        blockForm("format brackets in a to-do to its check", "\\[([ xX]?)\\]", "todo_list", checkedOf, "todo_list"),
        blockForm("format a greater-than sign to a quote", ">", "quote"),
        codeFence(codeBlockType),
        divider(),
        inlineForm("format double asterisks to bold", "**", "bold"),
        inlineForm("format double underscores to bold", "__", "bold"),
        inlineForm("format an asterisk to italic", "*", "italic"),
        inlineForm("format an underscore to italic", "_", "italic"),
        inlineForm("format double tildes to strikethrough", "~~", "strikethrough"),
        inlineForm("format a backquote to code", "`", "code"),
    };
}

} // namespace velumo::kit::richtext
