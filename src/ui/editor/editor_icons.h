#pragma once
// The line icons of the editor toolbars and the find box, painted with QPainter in any colour. Drawn on a
// 24-unit grid scaled to the box, so they stay crisp at every size. UI thread only (the letter icons use
// fonts).

#include <QColor>
#include <QLabel>
#include <QWidget>

class QPainter;
class QRectF;

namespace velumo {
struct Palette;
}

namespace velumo {

enum class EditorIcon {
    undo, redo, magicWand, bold, italic, underline, strikethrough, textColor, bulletList, numberedList,
    checklist, quote, code, link, table, braces, horizontalRule, image, outdent, indent, comment, wrap,
    textFormat, search, arrowUp, arrowDown, close, dropDown, more,
};

// Paints the icon into the box (a square; the icon is centred in it) in the colour.
void paintEditorIcon(QPainter& painter, EditorIcon icon, const QRectF& box, const QColor& color);

// The palette role an icon is drawn in, read when it paints (so a selected row's ink applies).
enum class IconTone { text, secondary, muted, faint /* muted at alpha 0.45 */, accent, line };

// A fixed-size widget showing one icon in a tone of the context's palette. Lets pointer input through.
class EditorIconView : public QWidget {
    Q_OBJECT

public:
    EditorIconView(EditorIcon icon, int size, IconTone tone, QWidget* parent = nullptr);

    EditorIcon icon() const { return m_icon; }
    IconTone tone() const { return m_tone; }
    void setTone(IconTone tone);
    // The colour the icon is drawn in now.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorIcon m_icon;
    IconTone m_tone;
};

// The colour of a tone in a palette.
QColor toneColor(const Palette& palette, IconTone tone);

// A label drawn in a tone of the context's palette, following theme changes and moves to another window.
class ToneLabel : public QLabel {
    Q_OBJECT

public:
    explicit ToneLabel(IconTone tone, const QString& text = {}, QWidget* parent = nullptr);

    IconTone tone() const { return m_tone; }
    void setTone(IconTone tone);

protected:
    bool event(QEvent* event) override;

private:
    void applyTone();

    IconTone m_tone;
    bool m_applying = false;
};

} // namespace velumo
