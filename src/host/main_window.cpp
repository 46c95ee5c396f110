#include "host/main_window.h"

#include "host/native_channel.h"

#include <QCloseEvent>
#include <QSettings>
#include <QTimer>

namespace velumo::host {

namespace {

const QString kFrameKey = QStringLiteral("VelumoMainWindow");

} // namespace

MainWindow::MainWindow(QString framePath, QWidget* parent) : QWidget(parent, Qt::Window), m_framePath(std::move(framePath))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Velumo"));
    setMinimumSize(760, 480);
    resize(1200, 780);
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
    // The window, its engine and the application state survive a close.
    event->ignore();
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
