#include "ui/editor/toolbar_button.h"

#include "kit/async/spawn.h"
#include "l10n/l.h"
#include "ui/editor/delayed_tooltip.h"
#include "ui/theme/palette.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/popup_menu.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <memory>
#include <cmath>

Q_DECLARE_METATYPE(std::shared_ptr<const velumo::ToolbarChoices>)

namespace velumo {

namespace {

constexpr int kIconSize = 17;
constexpr int kInset = 5;
constexpr int kToolTipDelayMs = 400;

// The disabled look: the bare icon, announced as a disabled button.
class DisabledIcon : public QAbstractButton {
public:
    DisabledIcon(EditorIcon icon, const QString& label, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
    {
        setAccessibleName(label);
        setEnabled(false);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(kIconSize + 2 * kInset, kIconSize + 2 * kInset);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const PalettePtr palette = Palette::of(parentWidget());
        QColor faint = palette->muted;
        faint.setAlphaF(0.45);
        paintEditorIcon(painter, m_icon, QRectF(kInset, kInset, kIconSize, kIconSize), faint);
    }

private:
    EditorIcon m_icon;
};

} // namespace

ToolbarButton::ToolbarButton(ToolbarButtonSpec spec, QWidget* parent) : QWidget(parent), m_spec(std::move(spec))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    setDelayedToolTip(this, kToolTipDelayMs, [this] { return toolTipText(); });
    rebuild();
}

void ToolbarButton::setSpec(ToolbarButtonSpec spec)
{
    m_spec = std::move(spec);
    rebuild();
}

void ToolbarButton::rebuild()
{
    setObjectName(QStringLiteral("fmt:") + m_spec.id);
    // A press of the old content may be what changed the button: it goes on a later turn, out of sight now.
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    if (isButtonEnabled()) {
        auto* icon = new EditorIconView(m_spec.icon, kIconSize, m_spec.active ? IconTone::text : IconTone::secondary);
        auto* row = new HoverRow(icon);
        row->setPadding(QMargins(kInset, kInset, kInset, kInset));
        row->setSelected(m_spec.active);
        row->setFocusPolicy(Qt::NoFocus);
        row->setAccessibleName(m_spec.label);
        connect(row, &HoverRow::tapped, this, &ToolbarButton::press);
        m_content = row;
    } else {
        m_content = new DisabledIcon(m_spec.icon, m_spec.label, this);
    }
    layout()->addWidget(m_content);
    // Drawn disabled is disabled: for accessibility and for whoever asks the button itself.
    setEnabled(isButtonEnabled());
    // A layout shows a widget added to a shown parent only on the next turn: show it in this frame.
    m_content->setVisible(true);
}

QString ToolbarButton::shownLabel() const
{
    return m_keptLabel.value_or(m_spec.label);
}

QString ToolbarButton::toolTipText() const
{
    QString text = shownLabel();
    if (m_spec.shortcut)
        text += QStringLiteral("  ") + *m_spec.shortcut;
    return text;
}

void ToolbarButton::refreshLabel()
{
    if (!m_spec.dynamicLabel)
        return;
    const QString label = m_spec.dynamicLabel();
    if (label != m_keptLabel)
        m_keptLabel = label;
}

void ToolbarButton::press()
{
    if (!m_spec.onPressed)
        return;
    try {
        m_spec.onPressed();
    } catch (const std::exception& error) {
        qWarning("toolbar button %s failed: %s", qPrintable(m_spec.id), error.what());
    }
}

void ToolbarButton::enterEvent(QEvent* event)
{
    refreshLabel();
    QWidget::enterEvent(event);
}

void ToolbarButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isButtonEnabled())
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void ToolbarButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isButtonEnabled() && rect().contains(event->pos()))
        press();
    else
        QWidget::mouseReleaseEvent(event);
}

ToolbarSeparator::ToolbarSeparator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(6 + 1 + 6, 16);
}

void ToolbarSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(6, 0, 1, 16), Palette::of(this)->line);
}

// The items of a group, in order.
QList<QWidget*> itemsOf(const QWidget* group)
{
    return group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

namespace {

// The order in which the row lets its controls go when it is short of room: the least used first, the
// formatting marks last. Controls not named here go before all of these, from the last on.
const QStringList& leavingOrder()
{
    static const QStringList order{
        QStringLiteral("fmt:image"),     QStringLiteral("fmt:divider"), QStringLiteral("fmt:table"),
        QStringLiteral("fmt:codeBlock"), QStringLiteral("fmt:task"),    QStringLiteral("fmt:quote"),
        QStringLiteral("fmt:ordered"),   QStringLiteral("fmt:bullet"),  QStringLiteral("fmt:code"),
        QStringLiteral("fmt:link"),      QStringLiteral("fmt:tidy"),    QStringLiteral("fmt:size"),
        QStringLiteral("fmt:color"),     QStringLiteral("fmt:strike"),  QStringLiteral("fmt:redo"),
        QStringLiteral("fmt:style"),     QStringLiteral("fmt:heading"), QStringLiteral("fmt:undo"),
        QStringLiteral("fmt:underline"), QStringLiteral("fmt:italic"),  QStringLiteral("fmt:bold"),
    };
    return order;
}

bool isSeparator(const QWidget* item)
{
    return qobject_cast<const ToolbarSeparator*>(item) != nullptr;
}

// A spacer between two controls (it has no key): shown only between shown ones.
bool isSpacer(const QWidget* item)
{
    return !isSeparator(item) && item->objectName().isEmpty();
}

const char* const kChoicesProperty = "velumoToolbarChoices";

} // namespace

void setToolbarChoices(QWidget* item, ToolbarChoices choices)
{
    item->setProperty(kChoicesProperty, QVariant::fromValue(std::make_shared<const ToolbarChoices>(std::move(choices))));
}

std::shared_ptr<const ToolbarChoices> toolbarChoices(const QWidget* item)
{
    return item->property(kChoicesProperty).value<std::shared_ptr<const ToolbarChoices>>();
}

// The row: as many controls as fit, the least used leaving first (leavingOrder), in their order; then the
// "more" button when any are left out. A separator shows only between shown controls of two groups.
class ToolbarWrap::Row : public QWidget {
public:
    Row(QList<QWidget*> groups, QWidget* more, QWidget* parent) : QWidget(parent), m_groups(std::move(groups)), m_more(more)
    {
        for (QWidget* group : m_groups)
            group->setParent(this);
        m_more->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The controls the row leaves out, in order.
    QList<QWidget*> leftOut() const
    {
        QList<QWidget*> items;
        for (QWidget* group : m_groups)
            for (QWidget* item : itemsOf(group))
                if (item->isHidden() && !isSeparator(item) && !isSpacer(item))
                    items << item;
        return items;
    }

    QSize sizeHint() const override { return {widthShowing(allControls()), rowHeight()}; }
    QSize minimumSizeHint() const override { return {m_more->sizeHint().width(), rowHeight()}; }

protected:
    bool event(QEvent* event) override
    {
        // An item's size changed (a button rebuilt, a label longer): lay the row out again.
        if (event->type() == QEvent::LayoutRequest && !m_arranging) {
            arrange();
            updateGeometry();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { arrange(); }

private:
    // The size a layout gives the item: its hint within its minimum and maximum (a separator has a fixed size
    // and no hint).
    static QSize sizeOf(const QWidget* item) { return item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize()); }
    static int widthOf(const QWidget* item) { return sizeOf(item).width(); }

    QSet<QWidget*> allControls() const
    {
        QSet<QWidget*> controls;
        for (QWidget* group : m_groups)
            for (QWidget* item : itemsOf(group))
                if (!isSeparator(item) && !isSpacer(item))
                    controls.insert(item);
        return controls;
    }

    // Every item the row shows with `controls` shown: those, the separators between shown controls of two
    // groups, and the spacers between two shown controls of a group.
    QSet<QWidget*> shownWith(const QSet<QWidget*>& controls) const
    {
        QSet<QWidget*> shown;
        bool anyBefore = false;
        for (QWidget* group : m_groups) {
            const QList<QWidget*> items = itemsOf(group);
            bool anyInGroup = false;
            for (qsizetype i = 0; i < items.size(); ++i) {
                QWidget* item = items[i];
                if (controls.contains(item)) {
                    shown.insert(item);
                    anyInGroup = true;
                } else if (isSpacer(item) && i > 0 && controls.contains(items[i - 1]) && i + 1 < items.size()
                           && controls.contains(items[i + 1])) {
                    shown.insert(item);
                }
            }
            if (anyInGroup && anyBefore && !items.isEmpty() && isSeparator(items.first()))
                shown.insert(items.first());
            anyBefore = anyBefore || anyInGroup;
        }
        return shown;
    }

    int widthShowing(const QSet<QWidget*>& controls) const
    {
        int width = 0;
        for (QWidget* item : shownWith(controls))
            width += widthOf(item);
        return width;
    }

    // The controls in the order they leave the row.
    QList<QWidget*> leaving() const
    {
        QList<QWidget*> unlisted;
        QList<std::pair<qsizetype, QWidget*>> listed;
        for (QWidget* group : m_groups) {
            for (QWidget* item : itemsOf(group)) {
                if (isSeparator(item) || isSpacer(item))
                    continue;
                const qsizetype rank = leavingOrder().indexOf(item->objectName());
                if (rank < 0)
                    unlisted.prepend(item);
                else
                    listed.append({rank, item});
            }
        }
        std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [rank, item] : listed)
            unlisted.append(item);
        return unlisted;
    }

    int rowHeight() const
    {
        int tallest = m_more->sizeHint().height();
        for (QWidget* group : m_groups)
            for (QWidget* item : itemsOf(group))
                tallest = std::max(tallest, sizeOf(item).height());
        return tallest;
    }

    void arrange()
    {
        m_arranging = true;
        QSet<QWidget*> controls = allControls();
        const bool overflows = widthShowing(controls) > width();
        if (overflows) {
            const int room = width() - m_more->sizeHint().width();
            QList<QWidget*> left;
            for (QWidget* item : leaving()) {
                if (widthShowing(controls) <= room)
                    break;
                controls.remove(item);
                left.prepend(item);
            }
            // A wide control that went last can leave room for narrower ones that went before it: they come
            // back, the most used first.
            for (QWidget* item : std::as_const(left)) {
                controls.insert(item);
                if (widthShowing(controls) > room)
                    controls.remove(item);
            }
        }
        const QSet<QWidget*> shown = shownWith(controls);
        int x = 0;
        for (QWidget* group : m_groups) {
            int groupWidth = 0;
            for (QWidget* item : itemsOf(group)) {
                item->setVisible(shown.contains(item));
                if (shown.contains(item))
                    groupWidth += widthOf(item);
            }
            group->setVisible(groupWidth > 0);
            if (groupWidth > 0) {
                const int height = group->sizeHint().height();
                group->setGeometry(x, (this->height() - height) / 2, groupWidth, height);
            }
            x += groupWidth;
        }
        if (overflows) {
            const QSize hint = m_more->sizeHint();
            m_more->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
        }
        m_more->setVisible(overflows);
        m_arranging = false;
    }

    QList<QWidget*> m_groups;
    QWidget* m_more;
    bool m_arranging = false;
};

ToolbarWrap::ToolbarWrap(const QList<QWidget*>& items, QWidget* find, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 3, 12, 3);
    outer->setSpacing(8);
    QHBoxLayout* group = nullptr;
    for (QWidget* item : items) {
        if (!group || qobject_cast<ToolbarSeparator*>(item)) {
            auto* groupWidget = new QWidget;
            group = new QHBoxLayout(groupWidget);
            group->setContentsMargins(0, 0, 0, 0);
            group->setSpacing(0);
            m_groups.append(groupWidget);
        }
        group->addWidget(item, 0, Qt::AlignVCenter);
    }

    auto* more = new HoverRow(new EditorIconView(EditorIcon::more, kIconSize, IconTone::secondary));
    more->setObjectName(QStringLiteral("fmt:more"));
    more->setPadding(QMargins(kInset, kInset, kInset, kInset));
    more->setFocusPolicy(Qt::NoFocus);
    setDelayedToolTip(more, kToolTipDelayMs, [more] { return L::of(*more).toolbarMore(); });
    connect(more, &HoverRow::tapped, this, &ToolbarWrap::openMore);
    m_more = more;
    m_row = new Row(m_groups, more, this);
    outer->addWidget(m_row, 1, Qt::AlignVCenter);
    if (find) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 2, 0, 0);
        column->addWidget(find, 0, Qt::AlignTop);
        column->addStretch();
        outer->addLayout(column);
    }
}

QList<QWidget*> ToolbarWrap::leftOut() const
{
    return m_row->leftOut();
}

QWidget* ToolbarWrap::anchorFor(QWidget* item)
{
    for (QWidget* up = item->parentWidget(); up; up = up->parentWidget()) {
        if (auto* wrap = qobject_cast<ToolbarWrap*>(up))
            return wrap->leftOut().contains(item) ? wrap->m_more : item;
    }
    return item;
}

void ToolbarWrap::openMore()
{
    // The controls the row leaves out, group by group with a divider between groups, as entries whose value
    // is the control's key (so that the menu's rows carry the keys the row's controls do) and whose action is
    // at the same place in `actions`. A drop-down with choices is a submenu of them, valued by its key, "/"
    // and the choice's value.
    const QList<QWidget*> left = leftOut();
    QList<MenuEntry> entries;
    QStringList values;
    QList<std::function<void()>> actions;
    for (QWidget* group : std::as_const(m_groups)) {
        bool dividerDue = !entries.isEmpty();
        for (QWidget* item : itemsOf(group)) {
            if (!left.contains(item))
                continue;
            const QString value = item->objectName();
            std::optional<MenuEntry> entry;
            if (auto* button = qobject_cast<ToolbarButton*>(item)) {
                if (!button->isButtonEnabled())
                    continue;
                button->refreshLabel();
                entry = menuItem(value, button->shownLabel());
                entry->shortcut = button->spec().shortcut.value_or(QString());
                entry->checked = button->spec().active;
                values.append(value);
                actions.append([button = QPointer<ToolbarButton>(button)] {
                    if (button)
                        button->press();
                });
            } else if (auto* row = qobject_cast<HoverRow*>(item)) {
                // Named by what it does where it says so, else by its tooltip, else by the label it shows.
                QString name = row->accessibleName();
                if (name.isEmpty())
                    name = delayedToolTipText(row);
                if (const auto* label = row->findChild<QLabel*>(); name.isEmpty() && label)
                    name = label->text();
                entry = menuItem(value, name);
                if (const std::shared_ptr<const ToolbarChoices> choices = toolbarChoices(row)) {
                    for (MenuEntry choice : choices->entries()) {
                        const QString chosen = choice.value;
                        choice.value = value + QLatin1Char('/') + chosen;
                        entry->submenu.append(choice);
                        values.append(choice.value);
                        actions.append([choices, chosen] { choices->choose(chosen); });
                    }
                } else {
                    values.append(value);
                    actions.append([row = QPointer<HoverRow>(row)] {
                        if (row)
                            Q_EMIT row->tapped();
                    });
                }
            }
            if (!entry)
                continue;
            if (std::exchange(dividerDue, false))
                entries.append(menuDivider());
            entries.append(*entry);
        }
    }
    if (entries.isEmpty())
        return;
    const QPoint at = m_more->mapToGlobal(QPoint(0, m_more->height()));
    kit::spawn([](QPointer<ToolbarWrap> self, QPoint at, QList<MenuEntry> entries, QStringList values,
                  QList<std::function<void()>> actions) -> QCoro::Task<> {
        QWidget* anchor = self->m_more;
        const std::optional<QString> chosen = co_await showContextMenu(anchor, at, entries);
        if (!self || !chosen)
            co_return;
        const qsizetype index = values.indexOf(*chosen);
        if (index >= 0)
            actions[index]();
    }(this, at, std::move(entries), std::move(values), std::move(actions)));
}

EditorTapRegion::EditorTapRegion(QWidget* child, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    keepFocusOut(child);
}

void EditorTapRegion::keepFocusOut(QWidget* widget)
{
    // Buttons and rows never take the focus; the find box's text field does (it has its own policy).
    widget->installEventFilter(this);
    if (qobject_cast<QAbstractButton*>(widget) || widget->focusPolicy() == Qt::StrongFocus ||
        widget->focusPolicy() == Qt::WheelFocus) {
        if (!widget->inherits("QLineEdit"))
            widget->setFocusPolicy(Qt::NoFocus);
    }
    for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        keepFocusOut(child);
}

bool EditorTapRegion::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            keepFocusOut(child);
    }
    return false;
}

qreal widestText(const QStringList& texts, const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return std::ceil(widest) + 1;
}

} // namespace velumo
