/*
 * Finds controls by key in the shown windows and describes a window's contents as nested JSON. For
 * a lookup, findKeyed takes the windows in the order given by visibleWindows and tries widgets,
 * then item view rows, then menu items. For a description, keyedTree descends through treeNodes,
 * which adds the rows of item views and lifts the contents of anonymous containers one level up. A
 * lookup can scroll a view, while a description leaves scroll positions as they are.
 */
#include "ui/widgets/keyed_widgets.h"

#include "ui/widgets/elided_label.h"
#include "ui/widgets/item_key.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <functional>

namespace velumo {

using kit::Json;

namespace {

// isVisible alone stays true for a widget that its parents clip away entirely, such as one
// scrolled out of a scroll area; its visible region is then empty.
bool isShown(QWidget* widget)
{
    return widget->isVisible() && !widget->visibleRegion().isEmpty();
}

std::optional<KeyedTarget> findRow(QWidget* root, const QString& key)
{
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        if (!isShown(view) || !view->model())
            continue;
        // The method is looked up by its signature at run time, so this code need not know the
        // view's class. The view must expose it to the meta-object system, as a slot or
        // Q_INVOKABLE, and the string must match Qt's normalized form, without spaces or argument
        // names.
        if (view->metaObject()->indexOfMethod("keyRect(QString)") >= 0) {
            QRect rect;
            // A direct call has filled `rect` by the time it returns. An empty result means the
            // view doesn't know the key, and the search goes on in its model.
            QMetaObject::invokeMethod(view, "keyRect", Qt::DirectConnection, Q_RETURN_ARG(QRect, rect), Q_ARG(QString, key));
            if (!rect.isEmpty())
                return KeyedTarget{view->viewport(), rect};
        }
        // The search starts at the first row and goes down through child rows, so it needs no
        // wrapping; one hit is enough. It reads the model, not the screen, and so also finds rows
        // that are scrolled out of view.
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0), ItemKeyRole, key, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty())
            continue;
        // Scroll first: visualRect depends on the scroll position, so a rectangle taken earlier
        // would point to the wrong place.
        view->scrollTo(found.first());
        return KeyedTarget{view->viewport(), view->visualRect(found.first())};
    }
    return std::nullopt;
}

// A menu bar's or an open menu's item whose action carries the key as its objectName.
std::optional<KeyedTarget> findAction(QWidget* window, const QString& key)
{
    // The parameter is generic because QMenu and QMenuBar each have their own actionGeometry, with
    // no common base that declares it.
    const auto in = [&key](auto* holder) -> std::optional<KeyedTarget> {
        for (QAction* action : holder->actions())
            if (action->objectName() == key && action->isVisible() && !holder->actionGeometry(action).isEmpty())
                return KeyedTarget{holder, holder->actionGeometry(action)};
        return std::nullopt;
    };
    // An open menu is itself the window, so findChildren would not return it; it is searched
    // directly.
    if (auto* menu = qobject_cast<QMenu*>(window))
        return in(menu);
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (isShown(bar))
            if (auto found = in(bar))
                return found;
    return std::nullopt;
}

// Whether the one line a widget shows is cut: an ElidedLabel's text, a text field's placeholder while the
// field is empty.
std::optional<bool> isCut(QWidget* widget)
{
    if (auto* elided = qobject_cast<ElidedLabel*>(widget))
        return elided->isElided();
    auto* line = qobject_cast<QLineEdit*>(widget);
    // No value means the question doesn't apply, and treeNode then leaves "cut" out. Typed text
    // hides the placeholder, so a filled field ends here too.
    if (!line || !line->text().isEmpty() || line->placeholderText().isEmpty())
        return std::nullopt;
    // The option has to be complete before the style is asked, since the style works out the text
    // area from its rectangle and frame width.
    QStyleOptionFrame option;
    option.initFrom(line);
    option.rect = line->contentsRect();
    option.lineWidth = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
    // QLineEdit keeps 2 px of its contents free on each side of the text.
    const QRect room = line->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, line)
                           .marginsRemoved(line->textMargins())
                           .adjusted(2, 0, -2, 0);
    // A placeholder exactly as wide as the room still fits. With no text margins, a contents
    // rectangle of 123 px leaves 119 after the 2 px on each side, so a placeholder of 120 px is
    // cut.
    return line->fontMetrics().horizontalAdvance(line->placeholderText()) > room.width();
}

Json geometryJson(const QRect& rect)
{
    return Json::array({rect.x(), rect.y(), rect.width(), rect.height()});
}

// "key" and "checked" are present in each widget's node and null where they don't apply;
// "placeholder", "cut" and "children" appear only when there is something to say.
Json treeNode(QWidget* widget, QWidget* window, Json children)
{
    Json node = Json::object();
    const QString key = widget->objectName();
    node["key"] = key.isEmpty() ? Json() : Json(kit::toStd(key));
    node["class"] = widget->metaObject()->className();
    node["text"] = kit::toStd(widgetText(widget));
    node["enabled"] = widget->isEnabled();
    auto* button = qobject_cast<QAbstractButton*>(widget);
    node["checked"] = button && button->isCheckable() ? Json(button->isChecked()) : Json();
    // mapTo requires `window` to be the widget itself or one of its ancestors.
    node["geometry"] = geometryJson(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
    if (auto* line = qobject_cast<QLineEdit*>(widget); line && !line->placeholderText().isEmpty())
        node["placeholder"] = kit::toStd(line->placeholderText());
    if (const std::optional<bool> cut = isCut(widget))
        node["cut"] = *cut;
    if (!children.empty())
        node["children"] = std::move(children);
    return node;
}

Json rowNodes(QAbstractItemView* view, QWidget* window)
{
    Json rows = Json::array();
    QAbstractItemModel* model = view->model();
    if (!model)
        return rows;
    // Walks the first column depth first, each parent before its children, into one flat list. The
    // lambda is held in a std::function so that it can call itself by name.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const QVariant key = index.data(ItemKeyRole);
            const QRect rect = view->visualRect(index);
            // A row partly in view counts. A row without a key or out of view gets no node, but
            // its children are still visited below.
            if (key.isValid() && rect.isValid() && view->viewport()->rect().intersects(rect)) {
                Json node = Json::object();
                node["key"] = kit::toStd(key.toString());
                node["class"] = "row";
                node["text"] = kit::toStd(index.data(Qt::DisplayRole).toString());
                node["enabled"] = (index.flags() & Qt::ItemIsEnabled) != 0;
                // For a row, "checked" reports whether it is selected, not a check state.
                node["checked"] = view->selectionModel() && view->selectionModel()->isSelected(index);
                node["geometry"] = geometryJson(QRect(view->viewport()->mapTo(window, rect.topLeft()), rect.size()));
                rows.push_back(std::move(node));
            }
            walk(index);
        }
    };
    walk(QModelIndex());
    return rows;
}

Json treeNodes(QWidget* widget, QWidget* window)
{
    Json nodes = Json::array();
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        // A child that is a window of its own, such as a dialog, is skipped with everything under
        // it.
        if (!childWidget || !childWidget->isVisible() || childWidget->isWindow())
            continue;
        // The contents are gathered before it is decided whether this widget gets a node, because
        // they are needed either way: nested in that node or passed up.
        Json below = treeNodes(childWidget, window);
        if (auto* view = qobject_cast<QAbstractItemView*>(childWidget))
            for (Json& row : rowNodes(view, window))
                below.push_back(std::move(row));
        const QString key = childWidget->objectName();
        // Qt gives internal parts names that begin with "qt_", such as a scroll area's viewport;
        // these don't count as keys.
        const bool named = !key.isEmpty() && !key.startsWith(QLatin1String("qt_"));
        if (named || !widgetText(childWidget).isEmpty()) {
            nodes.push_back(treeNode(childWidget, window, std::move(below)));
        } else {
            // Example: a label with text in an unnamed frame inside "panel" becomes a direct child
            // of "panel".
            for (Json& node : below)
                nodes.push_back(std::move(node));
        }
    }
    return nodes;
}

} // namespace

// The order gives precedence, since findKeyed returns the first match. topLevelWidgets also lists
// the popup and the modal window, hence the checks against duplicates.
QList<QWidget*> visibleWindows(QWidget* main)
{
    QList<QWidget*> windows;
    if (QWidget* popup = QApplication::activePopupWidget())
        windows << popup;
    if (QWidget* modal = QApplication::activeModalWidget())
        if (!windows.contains(modal))
            windows << modal;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != main && !windows.contains(window))
            windows << window;
    if (main->isVisible() && !windows.contains(main))
        windows << main;
    return windows;
}

// Each kind is tried in all windows before the next kind, so a widget in the main window wins over
// a row with the same key in a popup. Returns no value when nothing shown matches.
std::optional<KeyedTarget> findKeyed(QWidget* main, const QString& key)
{
    const QList<QWidget*> windows = visibleWindows(main);
    for (QWidget* window : windows) {
        if (window->objectName() == key)
            return KeyedTarget{window, window->rect()};
        // Several widgets may share a name; hidden ones are passed over until a shown one turns
        // up.
        for (QWidget* widget : window->findChildren<QWidget*>(key))
            if (isShown(widget))
                return KeyedTarget{widget, widget->rect()};
    }
    for (QWidget* window : windows)
        if (auto row = findRow(window, key))
            return row;
    for (QWidget* window : windows)
        if (auto item = findAction(window, key))
            return item;
    return std::nullopt;
}

QString widgetText(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* elided = qobject_cast<ElidedLabel*>(widget))
        return elided->text();
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return rich->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    // The title comes last, so a label or field that is itself a window still reports its own
    // content. An empty result makes treeNodes treat the widget as having no text.
    if (widget->isWindow())
        return widget->windowTitle();
    return {};
}

Json keyedTree(QWidget* widget, QWidget* window)
{
    // The root gets a node even without a key or text; the rule that drops anonymous containers
    // applies only below it.
    return treeNode(widget, window, treeNodes(widget, window));
}

} // namespace velumo
