// The editor widget's copy, cut and paste: the selection to the clipboard's data forms and back.
#include "kit/richtext/view/editor_widget.h"

#include "kit/richtext/view/clipboard.h"
#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/text_navigation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velumo::kit::richtext {

// Without a selected range the clipboard is left as it was. When a single selected block has a url
// attribute, m_images is asked for its picture, so the block can be pasted as an image too; a null
// QImage stands for no picture. The plain text is set beside the node data, and HTML when a writer
// is installed and returns some.
void EditorWidget::copy()
{
    const auto& selection = m_state->selection();
    if (!selection || selection->isCollapsed())
        return;
    const NodeList nodes = selectedNodes(m_state->document(), *selection);
    QImage picture;
    if (const Node* block = selectedBlock(m_state->document(), selection)) {
        const QString url = block->attribute(QStringLiteral("url")).textOrEmpty();
        if (!url.isEmpty())
            picture = m_images.image(url);
    }
    QMimeData* data = nodesMimeData(nodes, picture);
    data->setText(selectedPlainText(m_state->document(), *selection));
    if (m_htmlWriter) {
        const QString html = m_htmlWriter(nodes);
        if (!html.isEmpty())
            data->setHtml(html);
    }
    // The clipboard takes ownership of the QMimeData, so it must not be deleted or changed after
    // this call.
    QGuiApplication::clipboard()->setMimeData(data);
}

void EditorWidget::cut()
{
    if (!m_state->isEditable())
        return;
    // The copy comes first because the deletion takes away the selection it reads.
    copy();
    editing::deleteSelection(*m_state);
    ensureCaretVisible();
}

void EditorWidget::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !m_state->isEditable())
        return;
    const bool plain = pastesAsPlainText(*m_state, m_lineBlockTypes);
    NodeList nodes;
    // Structured data is tried first, then the installed reader, then bare text; where
    // pastesAsPlainText holds, both node readers are skipped.
    if (!plain) {
        nodes = nodesFromMimeData(*data);
        if (nodes.empty() && m_pasteReader)
            nodes = m_pasteReader(*data);
    }
    if (!nodes.empty())
        editing::pasteNodes(*m_state, std::move(nodes), m_lineBlockTypes);
    else if (data->hasText())
        editing::pastePlainText(*m_state, data->text(), m_lineBlockTypes);
    else
        return;
    ensureCaretVisible();
}

} // namespace velumo::kit::richtext
