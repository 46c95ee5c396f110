#pragma once
// PaperFrame: the paper look around the source editor. A ruled sheet on the desk (`ruled`), an inset well
// (`well`) or a ruled sheet lying in a tray (`tray`); the sheet or well is a child box keyed
// "sourcePaper:" followed by the paper's name, holding the child. Colours come from PaperColors of the
// context's palette and follow theme changes.
// UI thread only.

#include "ui/editor/source_paper.h"

#include <QWidget>

namespace velumo {

class PaperFrame : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of child.
    PaperFrame(SourcePaper paper, QWidget* child, QWidget* parent = nullptr);

    SourcePaper paper() const { return m_paper; }
    void setPaper(SourcePaper paper);
    QWidget* child() const { return m_child; }
    // The sheet or well holding the child.
    QWidget* box() const { return m_box; }

    // Space between the frame's edge and the box: left/right and top (nothing at the bottom).
    static QMargins boxMargins(SourcePaper paper);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    void restyle();

    SourcePaper m_paper;
    QWidget* m_child;
    QWidget* m_box;
    QWidget* m_boxInset;
    QWidget* m_trayInset;
};

} // namespace velumo
