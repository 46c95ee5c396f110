/*
 * Mirrors the text, selection and focus of one FindTarget in a line edit and passes the user's
 * edits, selections, key presses and button taps back to it. The target holds the state: its
 * changed signal leads to sync(), which redraws the field, counter, buttons and width from it.
 * m_syncing stops selections set by sync() from being written back as if the user had made them.
 * Focus and the Enter and Esc keys arrive through an event filter on the line edit, which sees
 * them before the field does. The width animates between collapsed and expanded, and retranslate()
 * refits the collapsed width to the hint.
 */
#include "ui/editor/find_field.h"

#include "l10n/l.h"
#include "ui/editor/editor_icons.h"
#include "ui/editor/find_target.h"
#include "ui/editor/source_text_style.h"
#include "ui/theme/palette.h"
#include "ui/widgets/hover_row.h"
#include "ui/widgets/keys.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <algorithm>

namespace velumo {

namespace {

constexpr int kWidthMs = 150;
constexpr int kIconSize = 14;
// QLineEdit keeps 2 px on each side of its text, and the cursor takes one more.
constexpr int kLineEditChrome = 5;

HoverRow* smallButton(EditorIcon icon, const QString& key, QWidget* parent)
{
    auto* row = new HoverRow(new EditorIconView(icon, 14, IconTone::secondary), parent);
    row->setObjectName(key);
    row->setPadding(QMargins(2, 2, 2, 2));
    row->setRadius(4);
    // A click on a button leaves the keyboard focus in the text field, so stepping through matches
    // does not interrupt typing.
    row->setFocusPolicy(Qt::NoFocus);
    return row;
}

} // namespace

FindField::FindField(FindTarget* target, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setFixedWidth(kCollapsedWidth);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(new EditorIconView(EditorIcon::search, kIconSize, IconTone::muted, this));

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setFrame(false);
    m_field->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    m_field->setFont(fontOfPixelSize(m_field->font(), 12.5));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Routes the field's focus and key events through eventFilter() first.
    m_field->installEventFilter(this);
    m_field->setMinimumWidth(24); // the counter and the buttons keep their room
    trackComposing(m_field);
    layout->addWidget(m_field, 1);

    m_extras = new QWidget(this);
    auto* extras = new QHBoxLayout(m_extras);
    extras->setContentsMargins(0, 0, 0, 0);
    extras->setSpacing(1);
    m_count = new ToneLabel(IconTone::muted, QString(), m_extras);
    m_count->setObjectName(QStringLiteral("findCount"));
    m_count->setFont(fontOfPixelSize(m_count->font(), 11));
    // The counter takes just the width its text needs; the text field, the only item with a
    // stretch, gives up or gains the difference.
    m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    extras->addWidget(m_count);
    m_previous = smallButton(EditorIcon::arrowUp, QStringLiteral("findPrev"), m_extras);
    m_next = smallButton(EditorIcon::arrowDown, QStringLiteral("findNext"), m_extras);
    m_close = smallButton(EditorIcon::close, QStringLiteral("findClose"), m_extras);
    extras->addWidget(m_previous);
    extras->addWidget(m_next);
    extras->addWidget(m_close);
    layout->addWidget(m_extras);

    // These handlers read m_target when they run instead of capturing the target, so setTarget()
    // need not reconnect them. As a QPointer it turns null when the target is deleted, which makes
    // a late tap do nothing.
    connect(m_previous, &HoverRow::tapped, this, [this] {
        if (m_target && m_target->count() >= 1)
            m_target->previous();
    });
    connect(m_next, &HoverRow::tapped, this, [this] {
        if (m_target && m_target->count() >= 1)
            m_target->next();
    });
    connect(m_close, &HoverRow::tapped, this, [this] {
        if (m_target)
            m_target->exit();
    });
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_target || m_syncing)
            return;
        m_target->input().setText(text);
    });
    // Unlike textEdited, selectionChanged also fires for changes made by code, so without the
    // m_syncing test sync() would write its own half-applied state back into the input.
    connect(m_field, &QLineEdit::selectionChanged, this, [this] {
        if (!m_target || m_syncing)
            return;
        // QLineEdit gives -1 as selectionStart() when nothing is selected, so the caret stands in
        // for it. Characters 2 to 4 selected give select(2, 5); no selection with the caret at 4
        // gives select(4, 4).
        const int start = m_field->hasSelectedText() ? m_field->selectionStart() : m_field->cursorPosition();
        m_target->input().select(start, start + int(m_field->selectedText().size()));
    });

    // Animating minimumWidth alone would leave the maximum where it was, so each step also goes
    // through setFixedWidth(), which moves both limits together.
    m_widthAnimation = new QPropertyAnimation(this, "minimumWidth", this);
    m_widthAnimation->setDuration(kWidthMs);
    connect(m_widthAnimation, &QPropertyAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedWidth(value.toInt()); });
    // Has to follow the creation of the animation, whose state fitCollapsed() reads. It also runs
    // before setTarget(), so the hint is in place even when the target is null and setTarget()
    // returns at once.
    retranslate();
    setTarget(target);
}

FindField::~FindField() = default;

void FindField::setTarget(FindTarget* target)
{
    if (target == m_target)
        return;
    if (m_target) {
        // The target and its focus handle are separate senders, so each needs its own disconnect.
        // Otherwise the old target could still move this field's focus.
        disconnect(m_target, nullptr, this, nullptr);
        disconnect(&m_target->focus(), nullptr, this, nullptr);
    }
    m_target = target;
    if (m_target) {
        connect(m_target, &FindTarget::changed, this, &FindField::sync);
        connect(&m_target->focus(), &FocusHandle::focusRequested, this, [this] {
            // A field that already has focus gets no new FocusIn event, hence the sync() of its
            // own after this call.
            m_field->setFocus(Qt::ShortcutFocusReason);
            sync();
        });
        connect(&m_target->focus(), &FocusHandle::unfocusRequested, this, [this] { m_field->clearFocus(); });
    }
    sync();
}

// Brings the whole box in line with the target. It runs on every change, so it compares before
// setting text, style, palette and width, and can be called again at no great cost. Without a
// target it leaves the box as it last was.
void FindField::sync()
{
    if (!m_target)
        return;
    const FindInput& input = m_target->input();
    m_syncing = true;
    if (m_field->text() != input.text())
        m_field->setText(input.text());
    // The input stores a start and an end, while setSelection() takes a start and a length: 2 and
    // 5 become (2, 3). Equal ends mean a bare caret.
    if (input.selectionStart() != input.selectionEnd())
        m_field->setSelection(input.selectionStart(), input.selectionEnd() - input.selectionStart());
    else if (m_field->cursorPosition() != input.selectionEnd())
        m_field->setCursorPosition(input.selectionEnd());
    m_syncing = false;

    const L& texts = L::of(*this);
    const PalettePtr palette = Palette::of(this);
    // The field lies on the box's surface: no frame or fill of its own, text and hint in the palette's colours.
    const QString fieldSheet = QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }");
    if (m_field->styleSheet() != fieldSheet)
        m_field->setStyleSheet(fieldSheet);
    QPalette fieldPalette = m_field->palette();
    if (fieldPalette.color(QPalette::PlaceholderText) != palette->muted ||
        fieldPalette.color(QPalette::Text) != palette->text) {
        fieldPalette.setColor(QPalette::PlaceholderText, palette->muted);
        fieldPalette.setColor(QPalette::Text, palette->text);
        fieldPalette.setColor(QPalette::Highlight, palette->accentSoft);
        fieldPalette.setColor(QPalette::HighlightedText, palette->text);
        m_field->setPalette(fieldPalette);
    }
    const bool hasText = !input.text().isEmpty();
    const int count = m_target->count();
    m_extras->setVisible(hasText);
    // An empty query may also come here with no matches, but the message is then not seen, as
    // m_extras is hidden without text.
    if (count == 0) {
        m_count->setText(texts.findNoResults());
        m_count->setTone(IconTone::accent);
    } else {
        // index() counts from 0, so index 2 of 12 matches reads "3/12".
        m_count->setText(QStringLiteral("%1/%2").arg(m_target->index() + 1).arg(count));
        m_count->setTone(IconTone::muted);
    }
    const bool canStep = count >= 1;
    for (HoverRow* step : {m_previous, m_next}) {
        step->setEnabled(canStep);
        // The cast relies on smallButton(), which gives each of these rows an EditorIconView as
        // its child.
        static_cast<EditorIconView*>(step->child())->setTone(canStep ? IconTone::secondary : IconTone::line);
    }

    const bool expanded = m_field->hasFocus() || hasText;
    if (expanded != m_expanded) {
        // Set before targetWidth() is asked below, as that reads m_expanded.
        m_expanded = expanded;
        m_widthAnimation->stop();
        // Starting from the present width keeps a change of direction smooth: a box that loses
        // focus at 190 while growing shrinks from 190 instead of jumping to 230 first.
        m_widthAnimation->setStartValue(width());
        m_widthAnimation->setEndValue(targetWidth());
        m_widthAnimation->start();
    }
    update();
}

void FindField::retranslate()
{
    const L& texts = L::of(*this);
    m_field->setPlaceholderText(texts.findHint(shortcutLabel(QKeySequence(Qt::CTRL | int(Qt::Key_F)))));
    // Comes after the new hint is set, because the collapsed width is measured from it.
    fitCollapsed();
    if (m_target)
        sync();
}

int FindField::collapsedWidth() const
{
    const QMargins margins = layout()->contentsMargins();
    // The room around the hint is 8 + 14 + 4 + 5 + 4 = 35 px. A hint of 100 px needs 135 and gets
    // the minimum of 150, one of 130 gets 165, and from 195 px on the result stays at 230.
    const int chrome = margins.left() + kIconSize + layout()->spacing() + kLineEditChrome + margins.right();
    const int hint = QFontMetrics(m_field->font()).horizontalAdvance(m_field->placeholderText());
    return std::clamp(hint + chrome, int(kCollapsedWidth), int(kExpandedWidth));
}

void FindField::fitCollapsed()
{
    // A running animation would overwrite this width at its next step, and an expanded box does
    // not depend on the hint.
    if (!m_expanded && m_widthAnimation->state() != QAbstractAnimation::Running)
        setFixedWidth(collapsedWidth());
}

void FindField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        sync();
    if (event->type() == QEvent::FontChange)
        fitCollapsed();
    QWidget::changeEvent(event);
}

bool FindField::event(QEvent* event)
{
    // The base class handles the event first, and its answer is returned unchanged: the refresh
    // below is an addition, not a replacement.
    const bool handled = QWidget::event(event);
    // Built before it joins its window: take that window's language and colours then.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
        retranslate();
    return handled;
}

bool FindField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && m_target) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The handle reports focus before start() runs, so a target that asks active() there
            // already gets true. The event is not consumed, and the line edit still does its own
            // focus handling.
            m_target->focus().setHasFocus(true);
            m_target->start();
            sync();
            break;
        case QEvent::FocusOut:
            m_target->focus().setHasFocus(false);
            sync();
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool ours = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_Escape) &&
                              !isComposing(m_field);
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress to this
            // field instead of triggering a shortcut bound to it. The action itself waits for that
            // KeyPress, so it happens once.
            if (ours && event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (ours && handleKey(key))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Needs a target, which eventFilter() has checked, and one of the three keys selected there. Esc
// works in two stages: the first press clears a query, the next one leaves find.
bool FindField::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!m_target->input().text().isEmpty())
            m_target->input().clear();
        else
            m_target->exit();
        return true;
    }
    // Enter and the keypad's Enter: Shift steps back.
    if (m_target->count() >= 1) {
        if (event->modifiers() & Qt::ShiftModifier)
            m_target->previous();
        else
            m_target->next();
    }
    // Enter is consumed even without a match, so it does not travel on to the line edit or its
    // parents.
    return true;
}

void FindField::paintEvent(QPaintEvent*)
{
    const PalettePtr palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_field->hasFocus() ? palette->accent : palette->line, 1));
    painter.setBrush(palette->surface);
    // A 1 px pen is centred on its path, so the half pixel inset puts the border on whole pixels
    // within the widget: a width of 150 is drawn from 0.5 to 149.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace velumo
