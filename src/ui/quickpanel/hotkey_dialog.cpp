/*
 * Records a key combination in a dialog and hands the answer to a waiting coroutine. While the
 * dialog exists, its filter on the application feeds key events to HotkeyRecording, and refresh
 * copies the recorded state into the box, the hint and the Save button. Buttons, Escape and
 * destruction all end in finishWith, where the first outcome wins and completes the answer on a
 * later turn of the event loop. showHotkeyDialog puts suspend before the dialog and resume after
 * it, also when the dialog throws.
 */
#include "ui/quickpanel/hotkey_dialog.h"

#include "kit/async/completer.h"
#include "l10n/l.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/theme/theme_style.h"
#include "ui/widgets/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velumo {

namespace {

// Meta and both Super keys count as one modifier. For a key outside this list the result is
// NoModifier, and setting or clearing that in onKey leaves the held modifiers unchanged.
Qt::KeyboardModifier modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

enum class Outcome { cancel, reset, save };

// The dialog window; its key filter is installed on the application while it exists.
class HotkeyDialog : public QDialog {
public:
    // The parent must not be null: the strings are looked up through it.
    HotkeyDialog(QWidget* parent, Hotkey current) : QDialog(parent), m_current(std::move(current))
    {
        setObjectName(QStringLiteral("hotkeyDialog"));
        giveDialogFrame(this);
        setAttribute(Qt::WA_DeleteOnClose);
        if (const Theme* theme = Theme::of(parent))
            applyTheme(this, *theme);
        const L& l = L::of(*parent);
        setWindowTitle(l.hotkeyDialogTitle());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 16);
        layout->setSpacing(12);
        auto* content = new QWidget(this);
        content->setFixedWidth(360);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* instruction = new QLabel(l.hotkeyInstruction(), content);
        instruction->setAlignment(Qt::AlignHCenter);
        instruction->setWordWrap(true);
        column->addWidget(instruction);
        m_box = new QLabel(content);
        m_box->setObjectName(QStringLiteral("hotkeyBox"));
        m_box->setAlignment(Qt::AlignCenter);
        m_box->setMinimumHeight(64);
        column->addWidget(m_box);
        m_hint = new QLabel(content);
        m_hint->setObjectName(QStringLiteral("hotkeyHint"));
        m_hint->setAlignment(Qt::AlignHCenter);
        m_hint->setTextFormat(Qt::PlainText);
        column->addWidget(m_hint);
        auto* note = new QLabel(l.hotkeyMenuNote(), content);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignHCenter);
        note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(Palette::of(parent)->muted)));
        column->addWidget(note);
        layout->addWidget(content, 0, Qt::AlignHCenter);

        // Reset, Cancel and Save in this order whatever the desktop's button order.
        auto* buttons = new QHBoxLayout;
        auto* reset = new QPushButton(l.hotkeyReset(), this);
        reset->setObjectName(QStringLiteral("hotkeyReset"));
        auto* cancel = new QPushButton(l.hotkeyCancel(), this);
        cancel->setObjectName(QStringLiteral("hotkeyCancel"));
        m_save = new QPushButton(l.hotkeySave(), this);
        m_save->setObjectName(QStringLiteral("hotkeySave"));
        buttons->addWidget(reset);
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(m_save);
        // No button takes the focus or becomes the default, so Enter and Space remain keys to
        // record.
        for (QPushButton* button : {reset, cancel, m_save}) {
            button->setAutoDefault(false);
            button->setFocusPolicy(Qt::NoFocus);
        }
        connect(reset, &QPushButton::clicked, this, [this] { finishWith(Outcome::reset); });
        connect(cancel, &QPushButton::clicked, this, [this] { finishWith(Outcome::cancel); });
        connect(m_save, &QPushButton::clicked, this, [this] {
            if (m_recording.chosen())
                finishWith(Outcome::save);
        });
        // Covers Escape and the window's close button, which reach QDialog without passing the
        // buttons above.
        connect(this, &QDialog::rejected, this, [this] { finishWith(Outcome::cancel); });
        layout->addLayout(buttons);
        qApp->installEventFilter(this);
        refresh();
    }

    ~HotkeyDialog() override
    {
        qApp->removeEventFilter(this);
        // If the dialog is destroyed while open, for example along with its parent, the waiting
        // caller still gets an answer. No closing here, as the object is already being torn down.
        // After an earlier outcome this does nothing.
        finishWith(Outcome::cancel, false);
    }

    kit::Completer<HotkeyDialogResult>& result() { return m_result; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            // No shortcut of the application fires while recording; the key then arrives as a key press.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
                event->accept();
            return false;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QDialog::eventFilter(watched, event);
        // A consumed event stops at its first receiver, so each key is recorded once.
        auto* key = static_cast<QKeyEvent*>(event);
        // onKey declines nothing but the press of a bare Escape, which therefore travels on to
        // QDialog and rejects the dialog.
        const bool consumed = m_recording.onKey(event->type() == QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        if (consumed)
            refresh();
        return consumed;
    }

private:
    void finishWith(Outcome outcome, bool close = true)
    {
        // done can emit rejected, which is connected back to this method, and the destructor calls
        // it once more; the flag keeps the later calls from completing the answer again.
        if (m_finished)
            return;
        m_finished = true;
        // Cancel leaves this default value, reset assigns an empty optional hotkey and save a
        // filled one. The value and the completer are copied into the timer, whose context is the
        // application, so the answer arrives even if the dialog is deleted first.
        HotkeyDialogResult value;
        if (outcome == Outcome::reset)
            value = std::optional<Hotkey>();
        else if (outcome == Outcome::save)
            value = std::optional<Hotkey>(*m_recording.chosen());
        // The waiting caller resumes on a later turn of the event loop, never inside the dialog's handlers.
        QTimer::singleShot(0, qApp, [answer = m_result, value]() mutable { answer.complete(value); });
        // After Escape the dialog is already hidden when rejected arrives, so it is not closed a
        // second time.
        if (close && isVisible())
            done(outcome == Outcome::cancel ? QDialog::Rejected : QDialog::Accepted);
    }

    void refresh()
    {
        const PalettePtr palette = Palette::of(this);
        const bool chosen = m_recording.chosen().has_value();
        m_box->setText(m_recording.boxText(m_current));
        QFont font(Fonts::mono(this));
        font.setFamilies(QStringList{Fonts::mono(this)} + Fonts::monoFallback());
        font.setPixelSize(22);
        m_box->setFont(font);
        m_box->setStyleSheet(QStringLiteral("QLabel { border: %1px solid %2; border-radius: 8px; color: %3; }")
                                 .arg(chosen ? QStringLiteral("1.5") : QStringLiteral("1"),
                                      cssColor(chosen ? palette->accent : palette->line),
                                      cssColor(chosen ? palette->text : palette->muted)));
        m_hint->setText(m_recording.hintText(L::of(*this)));
        m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(m_recording.rejected() ? palette->accent : palette->muted)));
        // Save becomes available with the first valid combination, which is what lets finishWith
        // dereference the choice.
        m_save->setEnabled(chosen);
    }

    Hotkey m_current;
    HotkeyRecording m_recording;
    QLabel* m_box = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_save = nullptr;
    bool m_finished = false;
    kit::Completer<HotkeyDialogResult> m_result;
};

} // namespace

bool HotkeyRecording::onKey(bool press, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Tests the four modifiers by name, so other flags, such as the keypad's, do not turn Escape
    // into a combination to record.
    if (key == Qt::Key_Escape && press
        && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)))
        return false;
    if (isModifierKey(key)) {
        // The event's modifiers may or may not count the key itself; the key's own state decides.
        Qt::KeyboardModifiers held = modifiers;
        // Pressing Ctrl may report no modifiers yet, and Ctrl is added. Releasing Ctrl with Shift
        // held may still report both, and Ctrl is removed, leaving Shift.
        held.setFlag(modifierOfKey(key), press);
        m_modsLabel = modifiersLabel(modifierNames(held));
        return true;
    }
    // Releases of ordinary keys are consumed without touching the recording, so the choice made on
    // the press stays after the keys are let go.
    if (!press)
        return true;
    if (const std::optional<Hotkey> hotkey = hotkeyFromEvent(key, modifiers)) {
        m_chosen = hotkey;
        m_rejected.reset();
    } else {
        // An earlier valid choice is kept: the box still shows it and Save stays enabled while the
        // hint explains the refused key.
        m_rejected = keyLabelOfQtKey(key, text);
    }
    return true;
}

QString HotkeyRecording::boxText(const Hotkey& current) const
{
    // Held modifiers show while nothing is chosen yet; afterwards the choice stays in the box
    // until another valid combination replaces it.
    if (!m_modsLabel.isEmpty() && !m_chosen)
        return m_modsLabel + QLatin1Char('+') + QChar(0x2026);
    return hotkeyLabel(m_chosen ? *m_chosen : current);
}

QString HotkeyRecording::hintText(const L& l) const
{
    if (m_rejected)
        return l.hotkeyNeedsModifier(*m_rejected);
    if (!m_chosen)
        return l.hotkeyWaiting();
    return {};
}

QCoro::Task<HotkeyDialogResult> showHotkeyDialog(QWidget* context, Hotkey current, std::function<QCoro::Task<>()> resume,
                                                 std::function<QCoro::Task<>()> suspend)
{
    // The widget can be deleted while suspend runs. In that case resume is still awaited, to pair
    // with the finished suspend, and the caller gets the same result as on cancel.
    QPointer<QWidget> alive = context;
    co_await suspend();
    if (!alive) {
        co_await resume();
        co_return std::nullopt;
    }
    // A catch block cannot contain co_await, so the exception is stored, resume is awaited outside
    // the handler, and the exception is thrown on afterwards.
    HotkeyDialogResult result;
    std::exception_ptr failure;
    try {
        auto* dialog = new HotkeyDialog(PaletteZone::outer(alive), std::move(current));
        // Copied before the dialog opens, because the dialog deletes itself on closing. The copies
        // share one answer: the one completed in finishWith is the one awaited here.
        kit::Completer<HotkeyDialogResult> answer = dialog->result();
        dialog->open();
        result = co_await answer;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await resume();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

} // namespace velumo
