#pragma once
// An editor over a document, shown offscreen with the keyboard focus and laid out: what the kit's view
// tests click and type into.

#include "kit/richtext/view/editor_widget.h"

#include <QApplication>
#include <QSize>

namespace velumo::kit::richtext::test {

struct ShownEditor {
    EditorState state;
    EditorWidget widget;

    explicit ShownEditor(NodeList blocks, QSize size = QSize(600, 400))
        : state(std::make_unique<Document>(std::move(blocks))), widget(&state)
    {
        widget.resize(size);
        widget.show();
        widget.setFocus();
        QApplication::processEvents();
        widget.viewport()->repaint();
    }
};

} // namespace velumo::kit::richtext::test
