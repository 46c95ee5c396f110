// The editor widget's slash menu: where a typed "/" opens it, and its standard items.
#include "kit/richtext/view/editor_widget.h"

#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/text_navigation.h"

#include <QIconEngine>
#include <QPainter>

namespace velumo::kit::richtext {

namespace {

// A small text glyph as an icon (the slash menu's standard items).
class LetterIconEngine : public QIconEngine {
public:
    explicit LetterIconEngine(QString letters) : m_letters(std::move(letters)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // The caller goes on drawing with this painter, so the pen and font set below are undone
        // at the end.
        painter->save();
        painter->setPen(QColor(0x33, 0x33, 0x33));
        // Half a pixel inwards puts the one-pixel frame on pixel centres and inside the rect: an
        // 18-pixel icon gets a frame from 0.5 to 17.5.
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        QFont font = painter->font();
        font.setPixelSize(std::max(6, rect.height() / 2));
        painter->setFont(font);
        painter->drawText(rect, Qt::AlignCenter, m_letters);
        painter->restore();
    }
    // QIcon clones its engine when a shared icon detaches; the copy belongs to the caller.
    QIconEngine* clone() const override { return new LetterIconEngine(m_letters); }

private:
    QString m_letters;
};

QIcon letterIcon(const QString& letters)
{
    return QIcon(new LetterIconEngine(letters));
}

} // namespace

// Answers whether the "/" was taken. On false no menu has opened and the character is left to the
// next shortcut or to plain typing; on true the "/" is already in the document, so inserting it
// again would double it.
bool EditorWidget::openSlashMenu(QList<SlashItem> items)
{
    const auto& selection = m_state->selection();
    if (!selection || !selection->isCollapsed() || !m_state->isEditable())
        return false;
    // A "/" inside a word (km/h, and/or), in code or in a table cell is text.
    const Position caret = selection->end;
    // The caret is a copy, so it keeps the offset of the "/" once the insertion has moved the
    // selection; the menu needs that offset, not the one behind the character.
    const Node* node = m_state->document().nodeAt(caret.path);
    if (!node || !node->hasDelta() || m_lineBlockTypes.contains(node->type()) || tableCellOf(node)
        || editing::typingAttributes(*m_state, *node, caret.offset).value(QStringLiteral("code")).isTrue())
        return false;
    // In "km/h" the character before offset 2 is "m", so no menu opens; at offset 0 there is
    // nothing to look at.
    if (caret.offset > 0 && !node->delta().plainText().at(caret.offset - 1).isSpace())
        return false;
    if (!editing::insertText(*m_state, QStringLiteral("/")))
        return false;
    // Opened after the insertion: SlashMenu::sync() closes a menu whose "/" is not in the text.
    m_slashMenu->open(std::move(items), caret);
    return true;
}

QList<SlashItem> EditorWidget::standardSlashItems()
{
    auto turn = [](const char* type, Attributes attributes = {}) {
        const QString name = QString::fromLatin1(type);
        // The handlers run after this function has returned, so they hold the name and attributes
        // by value.
        return [name, attributes](EditorWidget& editor) { editing::turnBlockInto(editor.state(), name, attributes); };
    };
    auto icon = [](const QString& letters) { return [letters](bool) { return letterIcon(letters); }; };
    QList<SlashItem> items{
        {QStringLiteral("Text"), icon(QStringLiteral("T")), {QStringLiteral("text"), QStringLiteral("paragraph")},
         turn("paragraph")},
    };
    for (int level = 1; level <= 3; ++level) {
        // Level 2 gives "Heading 2", icon "H2" and keyword "h2"; "2" finds it too, being a word of
        // the label.
        items.append({QStringLiteral("Heading %1").arg(level), icon(QStringLiteral("H%1").arg(level)),
                      {QStringLiteral("h%1").arg(level), QStringLiteral("heading")},
                      turn("heading", {{QStringLiteral("level"), level}})});
    }
    items.append({QStringLiteral("Bulleted list"), icon(QStringLiteral("•")),
                  {QStringLiteral("bullet"), QStringLiteral("list")}, turn("bulleted_list")});
    items.append({QStringLiteral("Numbered list"), icon(QStringLiteral("1.")),
                  {QStringLiteral("number"), QStringLiteral("ordered"), QStringLiteral("list")}, turn("numbered_list")});
    items.append({QStringLiteral("To-do list"), icon(QStringLiteral("☐")),
                  {QStringLiteral("todo"), QStringLiteral("task"), QStringLiteral("checkbox")},
                  turn("todo_list", {{QStringLiteral("checked"), false}})});
    items.append({QStringLiteral("Quote"), icon(QStringLiteral("“")), {QStringLiteral("quote")}, turn("quote")});
    items.append({QStringLiteral("Code"), icon(QStringLiteral("{}")), {QStringLiteral("code")}, turn("code")});
    items.append({QStringLiteral("Divider"), icon(QStringLiteral("—")),
                  {QStringLiteral("divider"), QStringLiteral("line"), QStringLiteral("rule")},
                  [](EditorWidget& editor) {
                      // A new block instead of a turned one, so the current block keeps its text.
                      editing::insertBlockAfter(editor.state(), Node::create(QStringLiteral("divider")));
                  }});
    return items;
}

} // namespace velumo::kit::richtext
