#pragma once
// The menu bar of the main window: draws the menus that buildMenus decides and reports the chosen item's
// key. Rebuilding with new menus updates the existing actions in place (labels, shortcuts, enabled
// states) and re-creates only the menus whose items changed, so an open menu stays open across the
// notifications that arrive meanwhile. Each action's objectName is its item's key.
//
// The keyboard: Alt or a menu's mnemonic gives the menu bar the focus until the menus close; it then hands
// the focus back to the widget that had it. When that widget went meanwhile (an editor built anew), the menu
// bar lets go of the focus instead of keeping it, where letters typed would open menus and choose items: the
// screen that lost its focus widget takes it back (the workspace page gives it to its editor).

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

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Once the current event is done: lets go of the focus when it holds it with no menu title active.
    void releaseStrandedFocus();

    void fill(QMenu* menu, const QList<MenuItem>& items);
    static QStringList structure(const QList<MenuItem>& items);
    void updateItems(const QList<MenuItem>& items);

    QList<Menu> m_menus;
    QList<QMenu*> m_menuWidgets;
};

} // namespace velumo
