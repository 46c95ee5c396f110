#pragma once
// The run-decoration hook: every text run of every block passes through it while the block is laid out,
// and comes back as a character format, optional overlays on parts of the run (find highlights), an
// optional click handler and an optional mouse cursor.

#include "kit/richtext/model/delta.h"
#include "kit/richtext/model/node.h"

#include <QList>
#include <QTextCharFormat>
#include <functional>
#include <optional>

namespace velumo::kit::richtext {

class EditorWidget;

struct RunClick {
    EditorWidget* editor;
    const Node* node;
    // The run's first offset in the node's text and its length.
    int start;
    int length;
    // The clicked offset.
    int offset;
    Qt::KeyboardModifiers modifiers;
    // 1 for a single click, 2 for a double click.
    int clickCount;
};

struct RunDecoration {
    struct Overlay {
        // Relative to the run's start.
        int start;
        int length;
        // Merged over the run's format.
        QTextCharFormat format;
    };

    QTextCharFormat format;
    QList<Overlay> overlays;
    // Answers whether it handled the click; an unhandled click places the caret as usual.
    std::function<bool(const RunClick&)> onClick;
    std::optional<Qt::CursorShape> cursor;
};

// Gets the node, the run's start offset in the node's text, the run, and the decoration the kit made for
// it (marks applied, links clickable); answers the decoration to use.
using RunDecorator =
    std::function<RunDecoration(const Node& node, int start, const TextInsert& run, RunDecoration kitDecoration)>;

} // namespace velumo::kit::richtext
