#include "ui/editor/editing_doc.h"

#include "kit/error.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops.h"
#include "kit/text/text.h"
#include "library/library.h"
#include "library/library_editor.h"
#include "library/library_session.h"

#include <QDateTime>
#include <QtDebug>

namespace velumo {

QString saveStateName(SaveState state)
{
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
    page.hadBom = bytes.startsWith("\xEF\xBB\xBF");
    if (page.text.startsWith(QChar(0xFEFF)))
        page.text.remove(0, 1);
    return page;
}

int countChars(const QString& text)
{
    int count = 0;
    for (const char32_t c : text.toStdU32String()) {
        if (!kit::isJsSpace(c))
            ++count;
    }
    return count;
}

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

bool EditingDoc::readOnly() const
{
    if (m_problem == DocProblem::notUtf8 || m_context.library->store().info().formatVersion() >= 2)
        return true;
    const auto meta = m_context.library->pageById(m_pageId);
    return !meta || meta->readOnly();
}

void EditingDoc::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QString EditingDoc::decode(const QByteArray& bytes)
{
    DecodedPage page = decodePageBytes(bytes);
    if (!page.valid)
        m_problem = DocProblem::notUtf8;
    else if (m_problem == DocProblem::notUtf8)
        m_problem = DocProblem::none;
    m_hadBom = page.hadBom;
    return std::move(page.text);
}

std::optional<QString> EditingDoc::pageFilePath() const
{
    const auto meta = m_context.library->pageById(m_pageId);
    if (!meta)
        return std::nullopt;
    return m_context.library->store().root() + QLatin1Char('/') + meta->path();
}

void EditingDoc::restartAutosave()
{
    stopAutosave();
    m_autosaveTimer = m_context.scheduler->start(m_autosaveDelayMs, [this] {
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

// The extension of a library path with its dot ("" when it has none).
QString extensionOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

} // namespace

void EditingDoc::keepRecoveryCopy(const QByteArray& bytes)
{
    const QString error = m_saveError.value_or(QString());
    QString path;
    try {
        const QString stamp = QDateTime::fromMSecsSinceEpoch(m_context.clock().millis(), Qt::UTC)
                                  .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // The id comes from a metadata file; sanitizeName keeps any odd one inside the recovery folder.
        const QString base = m_context.appDataDir + QStringLiteral("/recovery/") + sanitizeName(m_pageId)
                             + QLatin1Char('-') + stamp;
        const QString extension = extensionOf(m_lastPath);
        path = base + extension;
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
        path.clear();
    }
    if (holdsConflict())
        Q_EMIT conflictSetAside(path);
    else
        Q_EMIT finalSaveFailed(path, error);
}

void EditingDoc::holdConflict()
{
    m_problem = DocProblem::externalConflict;
    m_conflictHeld = true;
    stopAutosave();
    notify();
}

} // namespace velumo
