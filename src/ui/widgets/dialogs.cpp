/*
 * Builds the confirmation, message and name dialogs on one frame and asks them through
 * DialogService. Each asking function creates its dialog and passes it to ask() as both widget and
 * question; the service deletes it when it has ended. The confirm button and a given answer both
 * lead to confirm(), so a scripted name is checked like a typed one.
 */
#include "ui/widgets/dialogs.h"

#include "kit/text/text.h"
#include "l10n/l.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/theme/theme_style.h"
#include "ui/widgets/dialog_frame_p.h"
#include "ui/widgets/mnemonics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velumo {

// Builds the heading, an empty body for subclasses to fill, and the button row. Texts and colours
// are read from the parent.
QuestionDialog::QuestionDialog(QWidget* parent, const QString& title, const QString& confirmLabel)
    : QDialog(parent), m_title(title)
{
    giveDialogFrame(this);
    // Qt stops palette and font inheritance at a window unless this is set.
    setAttribute(Qt::WA_WindowPropagation);
    // The heading carries the title; the window frame shows the application's name rather than repeat it.
    setWindowTitle(L::of(*parent).appName());
    setMinimumWidth(300);
    const Palette& palette = *Palette::of(parent);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialog:title"));
    // QLabel would otherwise guess the format, and a title holding markup would be rendered
    // instead of shown as written.
    heading->setTextFormat(Qt::PlainText);
    QFont titleFont = heading->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    heading->setFont(titleFont);
    layout->addWidget(heading);

    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    layout->addLayout(m_body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    const L& l = L::of(*parent);
    m_cancel = new QPushButton(l.cancel(), this);
    m_cancel->setObjectName(QStringLiteral("dialog:cancel"));
    // Push buttons in a dialog are auto-default, and one with the focus takes Enter. With this
    // off, Enter stays with the confirm button.
    m_cancel->setAutoDefault(false);
    m_cancel->setStyleSheet(textButtonStyle(palette));
    // The label may hold a name ("Create “R&D” Here"): its "&" is shown, not taken for a mnemonic.
    m_confirm = new QPushButton(literalMnemonicText(confirmLabel), this);
    m_confirm->setObjectName(QStringLiteral("dialog:confirm"));
    m_confirm->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { finishWith(std::nullopt); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    // Escape, the window's close button and anything else that ends the dialog answer none.
    connect(this, &QDialog::finished, this, [this] { finish(std::nullopt); });
}

void QuestionDialog::present()
{
    open();
}

void QuestionDialog::keepSize()
{
    // A question of a few lines has nothing to gain from being resized or maximised; window managers that
    // offer maximise on every dialog (openbox) leave it out for a window of fixed size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void QuestionDialog::finishWith(const DialogAnswer& answer)
{
    // The answer is recorded before accept() or reject(), because both emit finished, whose
    // handler calls finish() with none. The first call wins; in the other order a confirmation
    // would come back as cancelled.
    finish(answer);
    // Tests whether there is an answer, not what it says: an empty text still accepts.
    if (answer)
        accept();
    else
        reject();
}

FieldDialog::FieldDialog(QWidget* parent, const QString& title, const QString& confirmLabel, const QString& fieldName,
                         const QString& text)
    : QuestionDialog(parent, title, confirmLabel)
{
    m_field = new QLineEdit(text, this);
    m_field->setObjectName(fieldName);
    m_field->setFixedWidth(320);
    m_field->selectAll();
    body()->addWidget(m_field);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { confirm(); });
    // Focus given to the dialog itself goes on to the field.
    setFocusProxy(m_field);
}

// Runs the subclass's confirm() on the given text, so its rules apply: a blank answer to a
// NameDialog ends as none. A none answer skips the field and cancels.
void FieldDialog::respond(const DialogAnswer& answer)
{
    if (!answer) {
        finishWith(std::nullopt);
        return;
    }
    m_field->setText(*answer);
    confirm();
}

void FieldDialog::present()
{
    QuestionDialog::present();
    // Set once the dialog is open, so that the first key typed replaces the initial text.
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
}

namespace {

class ConfirmDialog : public QuestionDialog {
public:
    ConfirmDialog(QWidget* parent, const QString& title, const QString& message, const QString& label)
        : QuestionDialog(parent, title, label), m_message(message)
    {
        setObjectName(QStringLiteral("confirmDialog"));
        auto* text = new QLabel(message, this);
        text->setObjectName(QStringLiteral("dialog:message"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // Longer messages wrap at this width; keepSize() then holds the dialog to the size that
        // results.
        text->setMaximumWidth(420);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body()->addWidget(text);
        keepSize();
    }

    QuestionInfo info() const override { return {QuestionKind::confirm, title(), m_message, {}}; }
    // Any text confirms.
    void respond(const DialogAnswer& answer) override { answer ? confirm() : finishWith(std::nullopt); }

protected:
    // The word is only a marker, since confirmDialog() looks at whether an answer exists.
    void confirm() override { finishWith(QStringLiteral("confirm")); }

private:
    QString m_message;
};

// A confirmation without Cancel, for messages.
class MessageDialog : public ConfirmDialog {
public:
    MessageDialog(QWidget* parent, const QString& title, const QString& message)
        : ConfirmDialog(parent, title, message, L::of(*parent).ok())
    {
        // Replaces the name given by the ConfirmDialog constructor, which has already run.
        setObjectName(QStringLiteral("messageDialog"));
        // Hidden rather than deleted, because the frame keeps a pointer to it. Escape and the
        // close button still end the dialog.
        cancelButton()->hide();
    }
};

class NameDialog : public FieldDialog {
public:
    NameDialog(QWidget* parent, const QString& initial, const QString& title, const QString& confirmLabel)
        : FieldDialog(parent, title, confirmLabel, QStringLiteral("promptName:field"), initial), m_initial(initial)
    {
        setObjectName(QStringLiteral("promptName"));
        keepSize();
    }

    QuestionInfo info() const override { return {QuestionKind::prompt, title(), m_initial, {}}; }

protected:
    // A name that is empty after trimming ends the dialog as cancelled instead of keeping it open,
    // so callers of promptName() never receive an empty name.
    void confirm() override
    {
        const QString name = kit::trimBlank(field()->text());
        finishWith(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    }

private:
    QString m_initial;
};

} // namespace

// The texts are taken by value so that the coroutine owns them while it is suspended. Cancel,
// Escape and a destroyed window all give false.
QCoro::Task<bool> confirmDialog(QWidget* context, QString title, QString message, QString confirmLabel)
{
    auto* dialog = new ConfirmDialog(PaletteZone::outer(context), title, message, confirmLabel);
    DialogService& dialogs = DialogService::of(context);
    const DialogAnswer answer = co_await dialogs.ask(dialog, dialog);
    co_return answer.has_value();
}

// The answer is dropped, as pressing OK and closing the window mean the same here; the caller just
// continues once the message has ended.
QCoro::Task<> messageDialog(QWidget* context, QString title, QString message)
{
    auto* dialog = new MessageDialog(PaletteZone::outer(context), title, message);
    DialogService& dialogs = DialogService::of(context);
    co_await dialogs.ask(dialog, dialog);
}

QCoro::Task<std::optional<QString>> promptName(QWidget* context, QString initial, QString title,
                                               std::optional<QString> confirm)
{
    QWidget* outer = PaletteZone::outer(context);
    // Without a label from the caller, the button reads OK in the language of the dialog's parent.
    auto* dialog = new NameDialog(outer, initial, title, confirm.value_or(L::of(*outer).ok()));
    DialogService& dialogs = DialogService::of(context);
    co_return co_await dialogs.ask(dialog, dialog);
}

// With CustomizeWindowHint Qt adds no default hints, so only the title and close button are asked
// for, not minimise or maximise. Call it before the dialog is shown, since setWindowFlags() hides
// a visible widget.
void giveDialogFrame(QWidget* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

} // namespace velumo
