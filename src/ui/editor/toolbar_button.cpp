#include "ui/editor/toolbar_button.h"

#include "ui/editor/delayed_tooltip.h"
#include "ui/editor/flow_layout.h"
#include "ui/theme/palette.h"
#include "ui/widgets/hover_row.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <cmath>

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

QString ToolbarButton::toolTipText() const
{
    QString text = m_keptLabel.value_or(m_spec.label);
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

ToolbarWrap::ToolbarWrap(const QList<QWidget*>& items, QWidget* find, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 3, 12, 3);
    outer->setSpacing(8);
    auto* wrapArea = new QWidget;
    auto* flow = new FlowLayout(wrapArea, 0, 2);
    QHBoxLayout* group = nullptr;
    for (QWidget* item : items) {
        if (!group || qobject_cast<ToolbarSeparator*>(item)) {
            auto* groupWidget = new QWidget;
            group = new QHBoxLayout(groupWidget);
            group->setContentsMargins(0, 0, 0, 0);
            group->setSpacing(0);
            flow->addWidget(groupWidget);
            m_groups.append(groupWidget);
        }
        group->addWidget(item, 0, Qt::AlignVCenter);
    }
    outer->addWidget(wrapArea, 1);
    if (find) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 2, 0, 0);
        column->addWidget(find, 0, Qt::AlignTop);
        column->addStretch();
        outer->addLayout(column);
    }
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
