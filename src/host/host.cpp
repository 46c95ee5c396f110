#include "host/host.h"

#include "host/main_window.h"
#include "host/native_channel.h"
#include "host/status_menu.h"
#include "host/window_translator.h"
#include "kit/windows/compositing.h"
#include "ui/app/licences.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>

namespace velumo::host {

const QString Host::subwindowTitle = QStringLiteral("velumo.subwindow");

Host::Host(kit::EngineService::Entry entry, Options options, QObject* parent) : QObject(parent)
{
    auto* translator = new WindowTranslator(this);
    translator->load();
    QCoreApplication::installTranslator(translator);
    m_window = std::make_unique<MainWindow>(options.framePath);
    m_window->setWindowIcon(QIcon(QDir(assetsDir()).filePath(QStringLiteral("icons/velumo.svg"))));
    m_engines = std::make_unique<kit::EngineService>(std::move(entry));
    m_engines->setWindowCreatedCallback([](kit::Engine& engine) {
        QWidget* window = engine.window();
        window->setWindowTitle(subwindowTitle);
        kit::makeTranslucentIfComposited(window);
        window->setAutoFillBackground(false);
    });
    m_mainEngine = &m_engines->startMain(m_window.get());
    m_channel = std::make_unique<NativeChannel>(m_mainEngine->hostEnd(), m_window.get(), std::move(options.printHtml));
    StatusMenu::shared().setWindow(m_window.get());
    StatusMenu::shared().setChannel(&m_channel->channel());
    // Closing the window hides it only where the tray icon can bring it back; elsewhere it quits.
    m_window->setCanBeHidden([] { return StatusMenu::shared().canShowWindow(); });
    connect(m_window.get(), &MainWindow::hiddenByClose, this, [] { StatusMenu::shared().tellHidden(); });
}

Host::~Host()
{
    StatusMenu::shared().setChannel(nullptr);
    m_channel.reset();
    // The screens in the window go before the engines: they may still talk to the controller an engine
    // owns while they are taken down.
    m_window.reset();
    m_engines.reset();
}

QString defaultFramePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("window.ini"));
}

} // namespace velumo::host
