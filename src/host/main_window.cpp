#include "host/main_window.h"

#include "host/native_channel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace velumo::host {

namespace {

const QString kFrameKey = QStringLiteral("VelumoMainWindow");

// 1200 × 780 where the screen has room for it with the window manager's frame around it; else as much as
// the screen's work area leaves, never below the minimum size.
QSize firstSize()
{
    const QSize wanted(1200, 780);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    return wanted.boundedTo(room).expandedTo(QSize(760, 480));
}

} // namespace

MainWindow::MainWindow(QString framePath, QWidget* parent) : QWidget(parent, Qt::Window), m_framePath(std::move(framePath))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Velumo"));
    setMinimumSize(760, 480);
    resize(firstSize());
    restoreFrame();
}

MainWindow::~MainWindow() = default;

void MainWindow::restoreFrame()
{
    if (m_framePath.isEmpty())
        return;
    QSettings store(m_framePath, QSettings::IniFormat);
    const QByteArray frame = store.value(kFrameKey).toByteArray();
    if (!frame.isEmpty())
        restoreGeometry(frame);
}

void MainWindow::saveFrame() const
{
    if (m_framePath.isEmpty())
        return;
    QSettings store(m_framePath, QSettings::IniFormat);
    store.setValue(kFrameKey, saveGeometry());
    store.sync();
}

void MainWindow::reopen()
{
    bringToFront(this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (!m_canBeHidden || !m_canBeHidden()) {
        // Nothing could bring a hidden window back: the close ends the program, through quit so that
        // pending edits are written first. The window stays until the program has ended.
        QCoreApplication::quit();
        return;
    }
    // The window, its engine and the application state survive a close.
    Q_EMIT hiddenByClose();
    if (isFullScreen()) {
        m_hideAfterFullScreen = true;
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        return;
    }
    hide();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_hideAfterFullScreen && !isFullScreen()) {
        m_hideAfterFullScreen = false;
        // Leave the state change to finish before hiding.
        QTimer::singleShot(0, this, [this] { hide(); });
    }
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        saveFrame();
}

} // namespace velumo::host
