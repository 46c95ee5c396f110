#pragma once
// The line icons of the editor toolbars and the find box, painted with QPainter in any colour. Drawn on a
// 24-unit grid scaled to the box, so they stay crisp at every size. UI thread only (the letter icons use
// fonts).

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

namespace velumo {

enum class EditorIcon {
    undo, redo, magicWand, bold, italic, underline, strikethrough, textColor, bulletList, numberedList,
    checklist, quote, code, link, table, braces, horizontalRule, image, outdent, indent, comment, wrap,
    textFormat, search, arrowUp, arrowDown, close, dropDown,
};

// Paints the icon into the box (a square; the icon is centred in it) in the colour.
void paintEditorIcon(QPainter& painter, EditorIcon icon, const QRectF& box, const QColor& color);

// A fixed-size widget showing one icon in a colour.
class EditorIconView : public QWidget {
    Q_OBJECT

public:
    EditorIconView(EditorIcon icon, int size, const QColor& color, QWidget* parent = nullptr);

    EditorIcon icon() const { return m_icon; }
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorIcon m_icon;
    QColor m_color;
};

} // namespace velumo
