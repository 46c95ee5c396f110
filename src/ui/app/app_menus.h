#pragma once
// The menu bar of the main window: draws the menus that buildMenus decides and reports the chosen item's
// key. Rebuilding with new menus updates the existing actions in place (labels, shortcuts, enabled
// states) and re-creates only the menus whose items changed, so an open menu stays open across the
// notifications that arrive meanwhile. Each action's objectName is its item's key.

#include "ui/app/menu_model.h"

#include <QMenuBar>

class QAction;
class QMenu;

namespace velumo {

class AppMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit AppMenuBar(QWidget* parent = nullptr);

    void setMenus(const QList<Menu>& menus);
    const QList<Menu>& menus() const { return m_menus; }

    // The action of an item key, or null.
    QAction* action(const QString& key) const;

Q_SIGNALS:
    void chosen(const QString& key);

private:
    void fill(QMenu* menu, const QList<MenuItem>& items);
    static QStringList structure(const QList<MenuItem>& items);
    void updateItems(const QList<MenuItem>& items);

    QList<Menu> m_menus;
    QList<QMenu*> m_menuWidgets;
};

} // namespace velumo
