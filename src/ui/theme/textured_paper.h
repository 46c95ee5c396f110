#pragma once
// Paper views: TexturedPaper paints a paper texture over its child (the child shows through it), and
// BindingShadow adds the leather binding's shadow strip along the left edge of a TexturedPaper. The
// texture follows the palette of the widget's context (light or dark). UI thread only.

#include "ui/theme/deco.h"

#include <QWidget>

namespace velumo {

class TexturedPaper : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of child. With the none texture it adds nothing around the child.
    TexturedPaper(PaperTexture texture, QWidget* child, QWidget* parent = nullptr);

    PaperTexture texture() const { return m_texture; }
    // Repaints only when the texture changes.
    void setTexture(PaperTexture texture);
    QWidget* child() const { return m_child; }

private:
    PaperTexture m_texture;
    QWidget* m_child;
    QWidget* m_overlay;
};

class BindingShadow : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of paper; the strip of the given width covers its left edge, top to bottom.
    BindingShadow(double width, TexturedPaper* paper, QWidget* parent = nullptr);

    TexturedPaper* paper() const { return m_paper; }

private:
    TexturedPaper* m_paper;
};

} // namespace velumo
