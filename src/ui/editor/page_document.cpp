/*
 * Connects an EditorController to the loading, saving and dirty tracking of EditingDoc. The first
 * load creates the controller and later ones replace its text. An edit is recognised by comparing
 * the identity of the line list with m_savedLines, which loads and saves renew.
 */
#include "ui/editor/page_document.h"

#include "library/library.h"

namespace velumo {

PageDocument::PageDocument(DocContext context, QString pageId, QObject* parent)
    : EditingDoc(std::move(context), std::move(pageId), parent)
{
}

PageDocument::~PageDocument()
{
    // Called here because the base destructor could no longer reach this class's overrides.
    dispose();
}

bool PageDocument::canUndo() const
{
    return m_controller && m_controller->canUndo();
}

std::optional<ChangeDesc> PageDocument::undoChange() const
{
    return m_controller ? m_controller->undoChange() : std::nullopt;
}

void PageDocument::undo()
{
    if (m_controller)
        m_controller->undo();
}

QCoro::Task<> PageDocument::loadBytes(QByteArray bytes, bool)
{
    setContent(bytes);
    co_return;
}

void PageDocument::setContent(const QByteArray& bytes)
{
    const QString text = decode(bytes);
    if (!m_controller) {
        m_controller = EditorController::fromText(text, [scheduler = m_context.scheduler] { return scheduler->now() * 1000; });
        m_listenerId = m_controller->addListener([this] { onControllerChanged(); });
    } else {
        // setText keeps the line break chosen at the first load.
        m_reloading = true;
        m_controller->setText(text);
        m_reloading = false;
    }
    m_savedLines = m_controller->linesIdentity();
    contentLoaded(bytes, text);
}

QString PageDocument::contentText() const
{
    return m_controller->text();
}

void PageDocument::contentSaved(const QString&)
{
    m_savedLines = m_controller->linesIdentity();
}

void PageDocument::onControllerChanged()
{
    // A selection change keeps the line list; an undo back to the saved text gives back that very list.
    if (m_reloading || m_disposed || m_controller->linesIdentity() == m_savedLines || readOnly())
        return;
    contentEdited();
}

void PageDocument::releaseContent()
{
    // The listener captures this document, so it goes before the controller is disposed of.
    m_controller->removeListener(m_listenerId);
    m_controller->dispose();
    m_controller.reset();
}

} // namespace velumo
