#include "ui/editor/page_document.h"

#include "kit/error.h"
#include "kit/fs/file_read.h"
#include "library/library.h"
#include "library/library_editor.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

namespace velumo {

namespace {

// The file's bytes, read by a worker thread; none when it cannot be read.
QFuture<std::optional<QByteArray>> readInBackground(const QString& path)
{
    return QtConcurrent::run([path]() -> std::optional<QByteArray> {
        try {
            return kit::readRegularFile(path);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
}

} // namespace

PageDocument::PageDocument(DocContext context, QString pageId, QObject* parent)
    : EditingDoc(std::move(context), std::move(pageId), parent)
{
}

PageDocument::~PageDocument()
{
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

QCoro::Task<> PageDocument::load()
{
    if (const auto meta = m_context.library->pageById(m_pageId)) {
        m_lastPath = meta->path();
        try {
            setContent(kit::readRegularFile(*pageFilePath()));
        } catch (const std::exception&) {
            m_problem = DocProblem::missing;
        }
    } else {
        m_problem = DocProblem::missing;
    }
    m_loaded = true;
    notify();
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
    m_savedHash = hashBytes(bytes);
    m_charCount = countChars(text);
    m_saveState = SaveState::saved;
}

QByteArray PageDocument::bytesOf(const QString& text) const
{
    QByteArray bytes = text.toUtf8();
    if (m_hadBom)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

void PageDocument::onControllerChanged()
{
    // A selection change keeps the line list; an undo back to the saved text gives back that very list.
    if (m_reloading || m_disposed || m_controller->linesIdentity() == m_savedLines || readOnly())
        return;
    // An edit after the conflict notice: the user goes on with this version, which the next save writes.
    releaseConflict();
    m_saveState = SaveState::dirty;
    restartAutosave();
    notify();
}

void PageDocument::save()
{
    // Runs from the autosave timer too: every failure ends here, as the document's state.
    stopAutosave();
    if (!m_controller || m_saveState == SaveState::saved)
        return;
    const auto meta = m_context.library->pageById(m_pageId);
    if (!meta) {
        m_problem = DocProblem::missing;
        m_saveState = SaveState::failed;
        m_saveError.reset();
        notify();
        return;
    }
    m_lastPath = meta->path();
    // A held conflict: the other program's version stays until the user edits again.
    if (readOnly() || holdsConflict())
        return;

    const kit::codeedit::Lines lines = m_controller->linesIdentity();
    const QString text = m_controller->text();
    const QByteArray bytes = bytesOf(text);
    m_saveState = SaveState::saving;
    try {
        m_context.editor->writePage(m_pageId, bytes);
        m_savedHash = hashBytes(bytes);
        m_charCount = countChars(text);
        m_saveError.reset();
        if (m_problem == DocProblem::externalConflict)
            m_problem = DocProblem::none;
        m_savedLines = lines;
        m_saveState = m_controller->linesIdentity() == lines ? SaveState::saved : SaveState::dirty;
    } catch (const std::exception& failure) {
        m_saveState = SaveState::failed;
        m_saveError = kit::describeException(failure);
    } catch (...) {
        m_saveState = SaveState::failed;
        m_saveError = QStringLiteral("unknown failure");
    }
    notify();
}

QCoro::Task<> PageDocument::onLibraryChanged()
{
    if (m_disposed)
        co_return;
    const auto meta = m_context.library->pageById(m_pageId);
    if (!meta) {
        m_problem = DocProblem::missing;
        notify();
        co_return;
    }
    if (m_problem == DocProblem::missing)
        m_problem = DocProblem::none;
    m_lastPath = meta->path();
    const auto entry = m_context.library->files().value(meta->path());
    if (!entry || entry->hash == m_savedHash) {
        notify();
        co_return;
    }
    if (m_saveState != SaveState::saved) {
        holdConflict();
        co_return;
    }

    const QString hashBefore = m_savedHash;
    QPointer<PageDocument> self(this);
    // A named future: temporaries inside a co_await expression are not safe with this compiler.
    QFuture<std::optional<QByteArray>> reading = readInBackground(*pageFilePath());
    const std::optional<QByteArray> bytes = co_await reading;
    if (!self || m_disposed)
        co_return;
    // Edited while the file was read: the edits meet the other version as above.
    if (m_saveState != SaveState::saved) {
        holdConflict();
        co_return;
    }
    // Unreadable, or other content was loaded meanwhile.
    if (!bytes || m_savedHash != hashBefore)
        co_return;
    setContent(*bytes);
    notify();
}

void PageDocument::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    save();
    if (m_controller && m_saveState != SaveState::saved)
        keepRecoveryCopy(bytesOf(m_controller->text()));
    stopAutosave();
    if (m_controller) {
        m_controller->removeListener(m_listenerId);
        m_controller->dispose();
        m_controller.reset();
    }
}

} // namespace velumo
