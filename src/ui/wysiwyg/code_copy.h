#pragma once
// Copy buttons of the rich-text editor: one at the top right of a code block while the pointer is over it,
// and one above an inline code run while the pointer is over the run or the button. Both put plain text on
// the clipboard and read "Copied" for 1.5 s; the inline one goes 300 ms after the pointer left both, and at
// once on scrolling. UI thread only.

#include "kit/richtext/model/delta.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QToolButton>
#include <optional>

namespace velumo {

namespace kit::richtext {
class EditorWidget;
}

// The inline code run around a character offset: runs whose "code" is true, joined with their code
// neighbours; none when the character at offset is not code (or offset is at or past the end).
struct InlineCodeRange {
    int start = 0;
    int end = 0;
    QString text;
    bool operator==(const InlineCodeRange&) const = default;
};
std::optional<InlineCodeRange> inlineCodeRangeAt(const kit::richtext::Delta& text, int offset);

class CodeCopyLayer : public QObject {
    Q_OBJECT

public:
    // Watches the editor's viewport; the buttons are children of it.
    explicit CodeCopyLayer(kit::richtext::EditorWidget* editor);

    // The buttons (for tests): objectNames "codeCopy" and "inlineCodeCopy".
    QToolButton* blockButton() const { return m_block.button; }
    QToolButton* inlineButton() const { return m_inline.button; }
    // Re-reads texts and colours (language or theme changed).
    void restyle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Button {
        // Guarded: the viewport deletes the buttons before the editor deletes this layer, and the pointer
        // leaving the dying editor still reaches the event filter in between.
        QPointer<QToolButton> button;
        QString text;
        bool copied = false;
        QTimer copiedTimer;
    };
    void onMove(QPoint point);
    void showBlockButton(QPoint point);
    void showInlineButton(QPoint point);
    void copy(Button& button);
    void scheduleHide();
    void setLabel(Button& button);

    QPointer<kit::richtext::EditorWidget> m_editor;
    Button m_block;
    Button m_inline;
    QTimer m_hideTimer;
    QRectF m_inlineRect;
    // The pointer is over a code block (also while it rests on the block's button): its button stays.
    bool m_overCodeBlock = false;
};

} // namespace velumo
