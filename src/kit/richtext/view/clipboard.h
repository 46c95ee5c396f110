#pragma once
// Plain-text copy and paste. Copying joins the selected text of each block with LF. Pasting replaces the
// selection: the first line joins the text at the caret, every further line becomes a paragraph of its own
// (the last one takes the rest of the block). Inside a block of one of the line-holding types (code and
// raw blocks) or a table cell the text goes in as it is, line breaks included. CRLF and CR count as line
// breaks.

#include "kit/richtext/model/editor_state.h"

#include <QSet>

namespace velumo::kit::richtext {

QString selectedPlainText(const Document& document, const Selection& selection);

namespace editing {

// Answers whether it changed anything (nothing when not editable, without selection or for empty text).
bool pastePlainText(EditorState& state, const QString& text,
                    const QSet<QString>& lineBlockTypes = {QStringLiteral("code"), QStringLiteral("raw")});

} // namespace editing
} // namespace velumo::kit::richtext
