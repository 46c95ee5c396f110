// Appearance settings (theme, the system's pair of themes, language, body and code font) and the fonts of
// the themes in use: activated at start, downloaded in background passes, one pass at a time.
// The controller lives for the whole run; the guards after each wait serve tools and tests that end it
// while fonts are still being fetched.
#include "workspace/workspace_controller.h"

#include "kit/async/spawn.h"
#include "workspace/theme_fonts.h"

#include <QPointer>
#include <QtDebug>

namespace velumo {

namespace {

const QString kSystem = QStringLiteral("system");

// The text form of the failure being handled.
QString describeCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return kit::describeException(error);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Appends the ids not there yet, keeping the order first met.
void addUnique(QStringList& into, const QStringList& ids)
{
    for (const QString& id : ids) {
        if (!into.contains(id))
            into << id;
    }
}

} // namespace

void WorkspaceController::setTheme(const QString& value)
{
    writeAppearanceSetting([&] { m_settings.setTheme(value); });
    Q_EMIT appearance();
    kit::spawn(downloadThemeFonts());
}

void WorkspaceController::setSystemThemes(const std::optional<QString>& light, const std::optional<QString>& dark)
{
    writeAppearanceSetting([&] {
        if (light)
            m_settings.setLightTheme(*light);
        if (dark)
            m_settings.setDarkTheme(*dark);
    });
    Q_EMIT appearance();
    kit::spawn(downloadThemeFonts());
}

void WorkspaceController::setLanguage(const QString& value)
{
    writeAppearanceSetting([&] { m_settings.setLanguage(value); });
    Q_EMIT appearance();
}

QCoro::Task<void> WorkspaceController::setBodyFont(QString value)
{
    const QPointer<WorkspaceController> self(this);
    if (FontLibrary::isDownloadable(value)) {
        const bool installed = co_await m_fonts->install(value);
        if (!installed || !self)
            co_return;
    }
    writeAppearanceSetting([&] { m_settings.setBodyFont(value); });
    Q_EMIT appearance();
}

QCoro::Task<void> WorkspaceController::setSourceFont(QString value)
{
    const QPointer<WorkspaceController> self(this);
    if (FontLibrary::isDownloadable(value)) {
        const bool installed = co_await m_fonts->install(value);
        if (!installed || !self)
            co_return;
    }
    writeAppearanceSetting([&] { m_settings.setSourceFont(value); });
    Q_EMIT appearance();
}

QCoro::Task<void> WorkspaceController::initFonts()
{
    const QPointer<WorkspaceController> self(this);
    co_await m_fonts->loadCached();
    if (!self)
        co_return;
    QStringList ids{m_settings.bodyFont(), m_settings.sourceFont()};
    addUnique(ids, activeThemeDownloads());
    for (const QString& id : ids) {
        if (FontLibrary::isDownloadable(id))
            co_await m_fonts->activate(id);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> WorkspaceController::downloadThemeFonts()
{
    if (m_fontDownloadRunning) {
        m_fontDownloadAgain = true;
        co_return;
    }
    const QPointer<WorkspaceController> self(this);
    m_fontDownloadRunning = true;
    for (;;) {
        m_fontDownloadAgain = false;
        try {
            co_await fontDownloadPass();
        } catch (...) {
            // A request that came in while the failed pass ran still gets its pass.
            if (!m_fontDownloadAgain) {
                m_fontDownloadRunning = false;
                throw;
            }
            qWarning().noquote() << "theme font download failed, starting again:"
                                 << describeCurrentException();
            continue;
        }
        if (!self)
            co_return;
        if (!m_fontDownloadAgain)
            break;
    }
    m_fontDownloadRunning = false;
}

QCoro::Task<void> WorkspaceController::fontDownloadPass()
{
    // The themes in use first, each installed font announced so that the views take it up at once.
    const QPointer<WorkspaceController> self(this);
    for (const QString& id : activeThemeDownloads()) {
        if (!m_fonts->byId(id) || m_fonts->isRegistered(id))
            continue;
        const bool installed = co_await m_fonts->install(id);
        if (!self)
            co_return;
        if (installed)
            Q_EMIT appearance();
    }
    if (m_fontDownloadAgain)
        co_return;
    // Then every other theme's fonts, one at a time, yielding to a new pass at the next font.
    for (const QString& id : ThemeFonts::allDownloads()) {
        if (m_fontDownloadAgain)
            break;
        const std::optional<FontInfo> info = m_fonts->byId(id);
        if (!info || m_fonts->isInstalled(*info))
            continue;
        co_await m_fonts->install(id);
        if (!self)
            co_return;
    }
}

QStringList WorkspaceController::activeThemes() const
{
    if (m_settings.theme() == kSystem)
        return {m_settings.lightTheme(), m_settings.darkTheme()};
    return {m_settings.theme()};
}

QStringList WorkspaceController::activeThemeDownloads() const
{
    QStringList ids;
    for (const QString& theme : activeThemes())
        addUnique(ids, ThemeFonts::of(theme).downloads());
    return ids;
}

void WorkspaceController::writeAppearanceSetting(const std::function<void()>& write)
{
    if (!writeSetting(write))
        notify();
}

} // namespace velumo
