#pragma once
// Input methods in the block editor. The pre-edit (the text being composed) is shown at the caret inside
// the block's layout but never enters the document; the commit string replaces the selection (and the
// replacement range the input method asks for) as one insertion, one transaction. Queries answer the
// caret rectangle, the surrounding text of the caret's block and the positions in it.

#include "kit/richtext/view/text_box.h"

#include <QInputMethodEvent>
#include <optional>

namespace velumo::kit::richtext {

class EditorWidget;

class InputMethodHandler {
public:
    explicit InputMethodHandler(EditorWidget& editor) : m_editor(editor) {}

    void handle(QInputMethodEvent* event);
    QVariant query(Qt::InputMethodQuery query) const;

    const Preedit* preedit() const { return m_preedit ? &*m_preedit : nullptr; }
    // Drops a running composition (the caret moved elsewhere, focus left).
    void reset();

private:
    void setPreedit(std::optional<Preedit> preedit);

    EditorWidget& m_editor;
    std::optional<Preedit> m_preedit;
};

} // namespace velumo::kit::richtext
