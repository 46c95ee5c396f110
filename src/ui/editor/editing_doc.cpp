/*
 * Carries one page between its file and the content an editor holds, and decides when a write may
 * go ahead. load() reads the bytes and hands them to the loadBytes() hook; edits arrive through
 * contentEdited(), which arms the timer that runs save(). m_savedHash and m_savedText describe
 * what the file last held, m_knownHash names the version a write may replace, and m_saveState is
 * tested before a write or a reload. onLibraryChanged() compares hashes to choose between doing
 * nothing, reloading and holding a conflict. dispose() makes a last save and, if text is still
 * unsaved, turns to a recovery copy before the content is released.
 */
#include "ui/editor/editing_doc.h"

#include "kit/error.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops.h"
#include "kit/fs/file_read.h"
#include "kit/text/changed_span.h"
#include "kit/text/text.h"
#include "library/library.h"
#include "library/library_editor.h"
#include "library/session/library_session.h"
#include "library/snapshot.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QPointer>
#include <QtConcurrent>
#include <QtDebug>

namespace velumo {

QString saveStateName(SaveState state)
{
    // Without a default label, compilers that check enum switches can warn when a new enumerator
    // is not handled here.
    switch (state) {
    case SaveState::saved: return QStringLiteral("saved");
    case SaveState::dirty: return QStringLiteral("dirty");
    case SaveState::saving: return QStringLiteral("saving");
    case SaveState::failed: return QStringLiteral("failed");
    }
    return {};
}

QString docProblemName(DocProblem problem)
{
    switch (problem) {
    case DocProblem::none: return QStringLiteral("none");
    case DocProblem::notUtf8: return QStringLiteral("notUtf8");
    case DocProblem::missing: return QStringLiteral("missing");
    case DocProblem::externalConflict: return QStringLiteral("externalConflict");
    }
    return {};
}

DecodedPage decodePageBytes(const QByteArray& bytes)
{
    DecodedPage page;
    if (auto strict = kit::decodeUtf8Strict(bytes)) {
        page.text = std::move(*strict);
    } else {
        page.text = kit::decodeUtf8Lenient(bytes);
        page.valid = false;
    }
    // Read from the bytes rather than the text, so the flag is right whether or not the decoder
    // kept the mark as U+FEFF.
    page.hadBom = bytes.startsWith("\xEF\xBB\xBF");
    if (page.text.startsWith(QChar(0xFEFF)))
        page.text.remove(0, 1);
    return page;
}

int countChars(QStringView text)
{
    // Every white-space character is a single code unit; a surrogate pair is one character, and so is a
    // lone surrogate.
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Stepping over the low half lets the pair reach the count once: "a", a space and an emoji
        // are four code units and count as 2.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (kit::isJsSpace(c.unicode()))
            continue;
        ++count;
    }
    return count;
}

// Takes away the count of the replaced part and adds that of its replacement. From "ab cd" (4) to
// "ab xcd" the span is empty before and "x" after, so the result is 4 - 0 + 1 = 5. A wrong
// beforeCount is carried on into the result.
int recountChars(QStringView before, int beforeCount, QStringView after)
{
    const kit::ChangedSpan span = kit::changedSpan(before, after);
    return beforeCount - countChars(before.mid(span.start, span.beforeEnd - span.start))
         + countChars(after.mid(span.start, span.afterEnd - span.start));
}

// Sets neither scheduler nor clock, so both keep the defaults of DocContext. The pointers refer
// into the session, which has to outlive the context.
DocContext DocContext::of(LibrarySession& session, const QString& appDataDir)
{
    DocContext context;
    context.library = &session.library();
    context.editor = &session.editor();
    context.appDataDir = appDataDir;
    return context;
}

EditingDoc::EditingDoc(DocContext context, QString pageId, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_pageId(std::move(pageId))
{
}

EditingDoc::~EditingDoc() = default;

// A page the library no longer knows counts as read-only, so callers need no separate check for
// it.
bool EditingDoc::readOnly() const
{
    if (m_problem == DocProblem::notUtf8 || m_context.library->store().info().formatVersion() >= 2)
        return true;
    const auto meta = m_context.library->pageById(m_pageId);
    return !meta || meta->readOnly();
}

// Both hashes are set to the loaded version, so the next save expects exactly these bytes in the
// file. m_savedText and m_charCount have to change together, since save() counts from that pair.
// Nothing is emitted here; load() and onLibraryChanged() notify once loadBytes() is done.
void EditingDoc::contentLoaded(const QByteArray& bytes, const QString& text)
{
    m_savedHash = hashBytes(bytes);
    m_knownHash = m_savedHash;
    m_savedText = text;
    m_charCount = countChars(text);
    m_saveState = SaveState::saved;
}

// Clears the hold but leaves the problem at externalConflict until a save succeeds. m_knownHash
// already names the other program's version, so that save is allowed to replace it.
void EditingDoc::contentEdited()
{
    m_conflictHeld = false;
    m_saveState = SaveState::dirty;
    restartAutosave();
    notify();
}

void EditingDoc::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QString EditingDoc::decode(const QByteArray& bytes)
{
    DecodedPage page = decodePageBytes(bytes);
    takeDecodingOf(page);
    return std::move(page.text);
}

// A valid page clears notUtf8 alone; a missing page or a conflict is settled elsewhere and must
// not be wiped by a decode.
void EditingDoc::takeDecodingOf(const DecodedPage& page)
{
    if (!page.valid)
        m_problem = DocProblem::notUtf8;
    else if (m_problem == DocProblem::notUtf8)
        m_problem = DocProblem::none;
    m_hadBom = page.hadBom;
}

std::optional<QString> EditingDoc::pageFilePath() const
{
    const auto meta = m_context.library->pageById(m_pageId);
    if (!meta)
        return std::nullopt;
    return m_context.library->store().root() + QLatin1Char('/') + meta->path();
}

// Each call starts the delay afresh: with 600 ms, edits at 0 and 500 ms lead to one save at 1100
// ms. The callback holds a plain this, so the timer must be stopped before the document goes, as
// dispose() does.
void EditingDoc::restartAutosave()
{
    stopAutosave();
    m_autosaveTimer = m_context.scheduler->start(m_autosaveDelayMs, [this] {
        // Forgotten before save(), whose first step is stopAutosave() and would otherwise cancel a
        // timer that has already fired.
        m_autosaveTimer.reset();
        save();
    });
}

void EditingDoc::stopAutosave()
{
    if (m_autosaveTimer)
        m_context.scheduler->cancel(*std::exchange(m_autosaveTimer, std::nullopt));
}

namespace {

// The file's bytes, read by a worker thread; none when it cannot be read.
QFuture<std::optional<QByteArray>> readInBackground(const QString& path)
{
    // The path is captured by value because the worker may run after the caller's string is gone.
    // A read error becomes nullopt, so awaiting the future does not throw for it.
    return QtConcurrent::run([path]() -> std::optional<QByteArray> {
        try {
            return kit::readRegularFile(path);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
}

// The extension of a library path with its dot ("" when it has none).
QString extensionOf(const QString& path)
{
    // Looks at the last path segment, so a dot in a folder name does not count. "a.b/page.md"
    // gives ".md", while "page" and ".page" give "".
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// The text form of a stored failure, for the console and the probe.
QString textFormOf(const std::exception_ptr& failure)
{
    // The pointer must not be null, as rethrowing a null one is undefined; keepRecoveryCopy()
    // checks before it calls.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return kit::describeException(error);
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

QString EditingDoc::writeRecoveryCopy(const QByteArray& bytes) const
{
    QString path;
    try {
        const QString stamp = QDateTime::fromMSecsSinceEpoch(m_context.clock().millis(), Qt::UTC)
                                  .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // The id comes from a metadata file; sanitizeName keeps any odd one inside the recovery folder.
        const QString base = m_context.appDataDir + QStringLiteral("/recovery/") + sanitizeName(m_pageId)
                             + QLatin1Char('-') + stamp;
        const QString extension = extensionOf(m_lastPath);
        path = base + extension;
        // Keeps an earlier copy from being replaced when two fall in the same second: the first is
        // id-stamp.md, the next id-stamp-2.md, then id-stamp-3.md.
        for (int n = 2; kit::existsNoFollow(path); ++n)
            path = base + QLatin1Char('-') + QString::number(n) + extension;
        kit::writeFileAtomic(path, bytes, true);
        qWarning().noquote() << "the page" << m_pageId
                             << (holdsConflict() ? "was changed by another program; the unsaved text is kept in"
                                                 : "could not be saved; its text is kept in")
                             << path;
    } catch (const std::exception& failure) {
        qWarning().noquote() << "the page" << m_pageId << "could not be saved, nor its recovery copy:"
                             << kit::describeException(failure);
        // The path is already set when the write itself throws; an empty one is how callers learn
        // that no copy exists.
        path.clear();
    }
    return path;
}

void EditingDoc::keepRecoveryCopy(const QByteArray& bytes)
{
    // Read after the last save(): a null failure there means that the page had left the library or
    // that no write was tried, and gives an empty error text.
    const QString error = m_saveFailure ? textFormOf(m_saveFailure) : QString();
    // The copy made when the page left the library still holds this text: it is not written twice.
    const QString path = m_missingCopy && m_missingCopyHash == hashBytes(bytes) ? *m_missingCopy
                                                                                : writeRecoveryCopy(bytes);
    if (holdsConflict())
        Q_EMIT conflictSetAside(path);
    else
        Q_EMIT finalSaveFailed(path, error);
}

// Runs on each library change while the page is gone, so the hash check keeps the same text from
// being written again and again. A failed attempt is remembered too, as an empty path.
void EditingDoc::keepTextOfMissingPage()
{
    if (!hasContent() || m_saveState == SaveState::saved)
        return;
    const QByteArray bytes = bytesOf(contentText());
    const QString hash = hashBytes(bytes);
    if (m_missingCopy && m_missingCopyHash == hash)
        return;
    m_missingCopy = writeRecoveryCopy(bytes);
    m_missingCopyHash = hash;
}

// Taking their hash as the known one does two things: later library changes with the same version
// are not reported again, and the save after the next edit passes the version check. m_saveState
// is left alone and must not be saved here, or dispose() would drop the text.
void EditingDoc::holdConflict(const QString& theirs)
{
    m_knownHash = theirs;
    m_problem = DocProblem::externalConflict;
    m_conflictHeld = true;
    stopAutosave();
    notify();
}

// Puts back the mark that decodePageBytes() dropped, so saving does not strip it from a file that
// had one.
QByteArray EditingDoc::bytesOf(const QString& text) const
{
    QByteArray bytes = text.toUtf8();
    if (m_hadBom)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

void EditingDoc::contentSaved(const QString&) {}

void EditingDoc::releaseContent() {}

QCoro::Task<> EditingDoc::load()
{
    QPointer<EditingDoc> self(this);
    if (const auto meta = m_context.library->pageById(m_pageId)) {
        m_lastPath = meta->path();
        std::optional<QByteArray> bytes;
        try {
            // The dereference holds because the page was found just above and nothing suspends in
            // between. The read alone sits in the try, so an error from loadBytes() is not taken
            // for a missing file.
            bytes = kit::readRegularFile(*pageFilePath());
        } catch (const std::exception&) {
            m_problem = DocProblem::missing;
        }
        if (bytes)
            co_await loadBytes(std::move(*bytes), false);
    } else {
        m_problem = DocProblem::missing;
    }
    // The document may have been deleted or disposed while suspended, so no member may be touched
    // before this check.
    if (!self || m_disposed)
        co_return;
    m_loaded = true;
    notify();
}

void EditingDoc::save()
{
    // Runs from the autosave timer too: every failure ends here, as the document's state.
    stopAutosave();
    // A failed state passes this test, so calling save() again retries the write; no timer is
    // started for that here.
    if (!hasContent() || m_saveState == SaveState::saved)
        return;
    const auto meta = m_context.library->pageById(m_pageId);
    if (!meta) {
        m_problem = DocProblem::missing;
        m_saveState = SaveState::failed;
        m_saveFailure = nullptr;
        keepTextOfMissingPage();
        notify();
        return;
    }
    m_lastPath = meta->path();
    // A held conflict: the other program's version stays until the user edits again.
    if (readOnly() || holdsConflict())
        return;

    const QString text = contentText();
    const QByteArray bytes = bytesOf(text);
    m_saveState = SaveState::saving;
    try {
        // Synchronous: no edit can come between reading the content and this write.
        m_savedHash = m_context.editor->writePage(m_pageId, bytes, m_knownHash);
        m_knownHash = m_savedHash;
        m_missingCopy.reset();
        // Has to run before m_savedText is replaced, because m_charCount counts the old saved
        // text.
        m_charCount = recountChars(m_savedText, m_charCount, text);
        m_savedText = text;
        m_saveFailure = nullptr;
        if (m_problem == DocProblem::externalConflict)
            m_problem = DocProblem::none;
        contentSaved(text);
        m_saveState = SaveState::saved;
    } catch (const PageChangedOutside& changed) {
        // Written by another program since the document last looked: its version stays, as after the notice
        // of an outside change.
        m_saveState = SaveState::dirty;
        holdConflict(changed.foundHash());
        return;
    } catch (...) {
        m_saveState = SaveState::failed;
        m_saveFailure = std::current_exception();
    }
    notify();
}

QCoro::Task<> EditingDoc::onLibraryChanged()
{
    if (m_disposed)
        co_return;
    const auto meta = m_context.library->pageById(m_pageId);
    if (!meta) {
        m_problem = DocProblem::missing;
        keepTextOfMissingPage();
        notify();
        co_return;
    }
    if (m_problem == DocProblem::missing)
        m_problem = DocProblem::none;
    m_lastPath = meta->path();
    const auto entry = m_context.library->files().value(meta->path());
    // Equal hashes mean the document's own write or a version already flagged as a conflict, so
    // there is nothing to reload.
    if (!entry || entry->hash == m_knownHash) {
        notify();
        co_return;
    }
    if (m_saveState != SaveState::saved) {
        holdConflict(entry->hash);
        co_return;
    }

    // Remembered so that, after the wait, a load or save that happened meanwhile shows up as a
    // different m_savedHash and the older bytes are dropped.
    const QString hashBefore = m_savedHash;
    const QString theirs = entry->hash;
    QPointer<EditingDoc> self(this);
    // A named future: temporaries inside a co_await expression are not safe with this compiler.
    QFuture<std::optional<QByteArray>> reading = readInBackground(*pageFilePath());
    const std::optional<QByteArray> bytes = co_await reading;
    if (!self || m_disposed)
        co_return;
    // Edited while the file was read: the edits meet the other version as above.
    if (m_saveState != SaveState::saved) {
        holdConflict(theirs);
        co_return;
    }
    // Unreadable, or other content was loaded meanwhile.
    if (!bytes || m_savedHash != hashBefore)
        co_return;
    co_await loadBytes(*bytes, true);
    if (!self || m_disposed)
        co_return;
    notify();
}

// The flag goes up before save() so that notify() stays silent, while the recovery signals are
// emitted directly and still go out. The content is released last, as both the save and the
// recovery copy read it through contentText().
void EditingDoc::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    save();
    if (hasContent() && m_saveState != SaveState::saved)
        keepRecoveryCopy(bytesOf(contentText()));
    stopAutosave();
    if (hasContent())
        releaseContent();
}

} // namespace velumo
