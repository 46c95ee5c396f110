#pragma once
// The paper switcher floating in the source editor's corner, and the two pieces it is made of, which the
// trash list uses for its own style switcher: GlyphSwitcher (a small row of options on a raised box, fully
// opaque only while the pointer is over it) and GlyphOption (one option showing a small painted glyph,
// drawn selected in the accent). UI thread only.

#include "ui/editor/source_paper.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace velumo {

class GlyphOption : public QAbstractButton {
    Q_OBJECT

public:
    // Paints the glyph into a 16 × 12 box in the given colour (the palette gives any other colour).
    using Glyph = std::function<void(QPainter& painter, const QSizeF& size, const QColor& color, const Palette&)>;

    GlyphOption(bool selected, std::function<void()> onTap, Glyph glyph, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Glyph m_glyph;
    bool m_hovered = false;
};

class GlyphSwitcher : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of the options.
    explicit GlyphSwitcher(const QList<GlyphOption*>& options, QWidget* parent = nullptr);

    // 1 while the pointer is over the switcher, else 0.8 (changing over 120 ms).
    qreal opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fadeTo(qreal opacity);

    QGraphicsOpacityEffect* m_effect;
    QPropertyAnimation* m_fade;
};

// The three papers; tapping one calls onChanged with it. Options are keyed "paperSwitch:" and the paper's
// name, with the tooltip "Paper：" and the paper's title.
class PaperSwitcher : public GlyphSwitcher {
    Q_OBJECT

public:
    PaperSwitcher(SourcePaper paper, std::function<void(SourcePaper)> onChanged, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
};

} // namespace velumo
