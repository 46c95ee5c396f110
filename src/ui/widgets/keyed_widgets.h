#pragma once
// Controls found by their keys, as tests, `velumo-probe ui` and the program's test report find them: a
// widget's key is its objectName; a row of an item view carries its key in ItemKeyRole, and a view whose
// rows hold several targets (chips, swatches, chevrons) answers `QRect keyRect(QString)`; an item of the
// menu bar or of an open menu carries its key as its action's objectName. Only what is shown counts. UI
// thread only.

#include "kit/json/json.h"

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace velumo {

struct KeyedTarget {
    QWidget* widget = nullptr;   // the widget, the view's viewport for a row, the menu (bar) for an item
    QRect rect;                  // in the widget's coordinates
};

// The shown windows: the active popup and the modal window first, the main window last.
QList<QWidget*> visibleWindows(QWidget* main);

// The shown widget, row or menu item with the key, in the visible windows; a row found is scrolled into
// view.
std::optional<KeyedTarget> findKeyed(QWidget* main, const QString& key);

// The text a widget shows (button, label, line or text edit, combo box, group title, window title).
QString widgetText(QWidget* widget);

// `widget` and the shown widgets and rows under it that have a key or a text, nested (unnamed
// containers are left out and their children hoisted): key, class, text, enabled, checked and geometry
// in `window`'s coordinates; a text field's placeholder, and "cut" when a one-line label (ElidedLabel) or
// a shown placeholder does not fit whole.
kit::Json keyedTree(QWidget* widget, QWidget* window);

} // namespace velumo
