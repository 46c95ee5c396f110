/*
 * Keeps one tray icon for the process and rebuilds its context menu from a set of labels. An
 * update that finds no icon creates one and connects it to clicks, palette changes and the end of
 * the application; it then swaps in a new menu. Clicks and menu rows go through the shared
 * instance, which acts on the window and channel last given to it. The icon, menu and window are
 * held weakly, so a deleted one reads as null.
 */
#include "host/status_menu.h"

#include "host/native_channel.h"
#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "ui/widgets/mnemonics.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QWidget>

namespace velumo::host {

namespace {

QIcon statusIcon()
{
    // The panel's own colour is not asked for: the application's window colour stands in for it,
    // dark below the middle of the 0 to 255 lightness range.
    const bool darkPanel = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    QIcon icon;
    // Trays ask for many sizes; each is drawn rather than scaled so the 1.5-unit outline stays crisp.
    for (const int size : {16, 18, 22, 24, 32, 36, 44, 48, 64})
        icon.addPixmap(QPixmap::fromImage(statusIconImage(darkPanel, size)));
    return icon;
}

} // namespace

QList<StatusMenuItem> statusMenuItems(const QMap<QString, QString>& labels)
{
    using Action = StatusMenuItem::Action;
    QList<StatusMenuItem> items;
    items.append({Action::openMain, labels.value(QStringLiteral("open"), QStringLiteral("Open Velumo"))});
    const QString panel = labels.value(QStringLiteral("panel"));
    if (!panel.isEmpty()) {
        const QString key = labels.value(QStringLiteral("panelKey"));
        // The key is only text in the title and registers no shortcut: "Panel" and "Ctrl+K" give
        // "Panel    Ctrl+K".
        items.append({Action::togglePanel, key.isEmpty() ? panel : panel + QStringLiteral("    ") + key});
    }
    items.append({Action::separator, QString()});
    items.append({Action::quit, labels.value(QStringLiteral("quit"), QStringLiteral("Quit Velumo"))});
    return items;
}

QImage statusIconImage(bool darkPanel, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 36 the scale is 2, so the 1.5-unit pen below covers 3 pixels.
    painter.scale(size / 18.0, size / 18.0);
    const QColor ink = darkPanel ? Qt::white : Qt::black;
    // Drawn on an 18-unit square with its origin at the top left.
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles this edge by 0.75 on each side, so the outline runs from 1.5 to 16.5 and
    // leaves an even margin.
    painter.drawRoundedRect(QRectF(2.25, 2.25, 13.5, 13.5), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Dot and stem share the centre line x = 9: 7.7 + 1.3 and 7.85 + 1.15.
    painter.drawEllipse(QRectF(7.7, 4.5, 2.6, 2.6));            // the dot of the "i"
    painter.drawRoundedRect(QRectF(7.85, 8.1, 2.3, 5.3), 0.8, 0.8); // its stem
    return image;
}

StatusMenu& StatusMenu::shared()
{
    static StatusMenu menu;
    return menu;
}

void StatusMenu::update(const QMap<QString, QString>& labels)
{
    if (!m_item) {
        m_item = new QSystemTrayIcon(statusIcon());
        m_item->setToolTip(QStringLiteral("Velumo"));
        QObject::connect(m_item, &QSystemTrayIcon::activated, m_item, [](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                StatusMenu::shared().openMain();
        });
        // The icon is also the connection's context, so the handler cannot run once the icon is
        // deleted.
        QObject::connect(qApp, &QGuiApplication::paletteChanged, m_item, [item = m_item.data()] { item->setIcon(statusIcon()); });
        // Widgets must be gone before the application is; a quitting application takes the icon down.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_item, [this] { removeItem(); });
        m_item->show();
    }

    // The menu has no parent and setContextMenu does not take ownership, so this class has to
    // delete it.
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("statusMenu"));
    for (const StatusMenuItem& entry : statusMenuItems(labels)) {
        using Action = StatusMenuItem::Action;
        if (entry.action == Action::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(literalMnemonicText(entry.title));
        QObject::connect(action, &QAction::triggered, menu, [action = entry.action] {
            StatusMenu& status = StatusMenu::shared();
            switch (action) {
            case Action::openMain: status.openMain(); break;
            case Action::togglePanel: status.togglePanel(); break;
            case Action::quit: status.quit(); break;
            case Action::separator: break;
            }
        });
    }
    // The new menu is set before the old one goes, so the icon is not left without one.
    // deleteLater lets a handler of the old menu that is still running finish first.
    m_item->setContextMenu(menu);
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
}

void StatusMenu::setWindow(QWidget* window)
{
    m_window = window;
}

void StatusMenu::setChannel(const kit::MethodChannel* channel)
{
    if (channel)
        m_channel.emplace(*channel);
    else
        m_channel.reset();
}

bool StatusMenu::canShowWindow() const
{
    return m_item && m_item->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusMenu::tellHidden()
{
    if (m_toldHidden || !canShowWindow())
        return;
    // Set only after the tray check, so a call made while no tray is there does not use up the
    // single message.
    m_toldHidden = true;
    const L& l = m_window ? L::of(*m_window) : L::forLanguage(QStringLiteral("system"));
    m_item->showMessage(l.stillRunningTitle(), l.stillRunningInTray(), QSystemTrayIcon::Information);
}

void StatusMenu::openMain()
{
    bringToFront(m_window);
}

void StatusMenu::togglePanel()
{
    if (!m_channel)
        return;
    // The channel is passed as a parameter because a coroutine keeps its parameters in its own
    // frame, while captures would go with the temporary lambda. The call also keeps its copy if
    // setChannel forgets the channel meanwhile.
    kit::spawn([](kit::MethodChannel channel) -> QCoro::Task<> {
        try {
            const QString method = QStringLiteral("statusQuickPanel");
            co_await channel.invokeMethod(method);
        } catch (const std::exception&) {
            // The application's answer is not looked at, not even a failure.
        }
    }(*m_channel));
}

void StatusMenu::quit()
{
    QCoreApplication::quit();
}

QSystemTrayIcon* StatusMenu::item() const
{
    return m_item;
}

QMenu* StatusMenu::menu() const
{
    return m_menu;
}

void StatusMenu::removeItem()
{
    // Both pointers turn null with the delete, so a second call does nothing.
    delete m_menu;
    delete m_item;
}

} // namespace velumo::host
