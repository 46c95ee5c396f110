/*
 * Keeps a QMenuBar's widgets in step with a list of menu descriptions by comparing each new list
 * with the last one. setMenus decides how much to rebuild: the whole bar when the menu keys
 * differ, one menu when the sequence of its item keys differs, and otherwise only texts, shortcuts
 * and enabled states. fill creates actions without shortcuts or enabled states, so updateItems has
 * to run after it and finds them by objectName. The focus handling is separate and acts once
 * QMenuBar has dealt with an event.
 */
#include "ui/app/app_menus.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>

namespace velumo {

AppMenuBar::AppMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("menuBar"));
    // A menu bar inside the window on every desktop, so that it carries the window's theme and language.
    setNativeMenuBar(false);
}

bool AppMenuBar::event(QEvent* event)
{
    // QMenuBar goes first: the focus check is about the state it leaves behind, not the one before
    // the event.
    const bool handled = QMenuBar::event(event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusIn)
        releaseStrandedFocus();
    return handled;
}

bool AppMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    // QMenuBar watches the window's keys for Alt, which also ends its keyboard use.
    const bool filtered = QMenuBar::eventFilter(watched, event);
    if (event->type() == QEvent::KeyRelease)
        releaseStrandedFocus();
    return filtered;
}

void AppMenuBar::releaseStrandedFocus()
{
    // Queued, so the check runs after the handlers of the current event have finished. With the
    // menu bar as context object, a call still pending when it is destroyed is dropped.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // In keyboard use a title is always active; a menu open keeps it active too.
            if (hasFocus() && !activeAction() && !QApplication::activePopupWidget())
                clearFocus();
        },
        Qt::QueuedConnection);
}

// Flattens items to their keys: a page item, a separator and the theme submenu give
// "menu:newPage", "-", "menu:theme", "[", "menu:theme:system" and so on, then "]". The brackets
// keep a nested item from comparing equal to one beside it. Labels, shortcuts and enabled states
// are left out, so a change in them alone causes no rebuild.
QStringList AppMenuBar::structure(const QList<MenuItem>& items)
{
    QStringList keys;
    for (const MenuItem& item : items) {
        keys << (item.isSeparator() ? QStringLiteral("-") : item.key);
        if (item.submenu)
            keys << QStringLiteral("[") << structure(item.items) << QStringLiteral("]");
    }
    return keys;
}

void AppMenuBar::fill(QMenu* menu, const QList<MenuItem>& items)
{
    // clear() takes the actions away but leaves the submenus as children: they would linger with the keys
    // that updateItems looks for and take its updates in place of the new ones.
    qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    menu->clear();
    for (const MenuItem& item : items) {
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        if (item.submenu) {
            QMenu* sub = menu->addMenu(item.label);
            sub->setObjectName(item.key);
            sub->menuAction()->setObjectName(item.key);
            fill(sub, item.items);
            continue;
        }
        QAction* action = menu->addAction(item.label);
        action->setObjectName(item.key);
        // Captured by value: the action outlives the caller's list that item refers to.
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { Q_EMIT chosen(key); });
    }
}

// Takes the first match in menu order, so a key has to be unique across the whole bar, submenus
// included.
QAction* AppMenuBar::action(const QString& key) const
{
    for (QMenu* menu : m_menuWidgets) {
        if (menu->menuAction()->objectName() == key)
            return menu->menuAction();
        for (QAction* found : menu->findChildren<QAction*>(key))
            return found;
        for (QMenu* sub : menu->findChildren<QMenu*>())
            if (sub->menuAction()->objectName() == key)
                return sub->menuAction();
    }
    return nullptr;
}

void AppMenuBar::updateItems(const QList<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        if (item.isSeparator())
            continue;
        if (QAction* found = action(item.key)) {
            found->setText(item.label);
            found->setShortcut(QKeySequence(item.shortcut, QKeySequence::PortableText));
            found->setEnabled(item.enabled);
        }
        if (item.submenu)
            updateItems(item.items);
    }
}

void AppMenuBar::setMenus(const QList<Menu>& menus)
{
    if (menus == m_menus)
        return;
    bool sameMenus = menus.size() == m_menus.size();
    for (int i = 0; sameMenus && i < menus.size(); ++i)
        sameMenus = menus[i].key == m_menus[i].key;
    if (!sameMenus) {
        clear();
        qDeleteAll(m_menuWidgets);
        m_menuWidgets.clear();
        for (const Menu& menu : menus) {
            QMenu* widget = addMenu(menu.title);
            widget->setObjectName(menu.key);
            widget->menuAction()->setObjectName(menu.key);
            m_menuWidgets << widget;
        }
        m_menus.clear();
        m_menus.reserve(menus.size());
        // The items start empty, so the comparison below finds every menu that has items changed
        // and fills its new widget.
        for (const Menu& menu : menus)
            m_menus << Menu{menu.key, menu.title, {}};
    }
    for (int i = 0; i < menus.size(); ++i) {
        QMenu* widget = m_menuWidgets[i];
        widget->setTitle(menus[i].title);
        if (structure(menus[i].items) != structure(m_menus[i].items))
            fill(widget, menus[i].items);
        updateItems(menus[i].items);
    }
    // Stored last: until here m_menus has to describe what the widgets hold.
    m_menus = menus;
}

} // namespace velumo
