#pragma once
// QuestionDialog: the frame of the shared modal dialogs — a title at 15 px, the content, and a row of a
// text button "Cancel" and a filled confirm button at the bottom right. Opened with QDialog::open() by the
// DialogService; Escape and closing the window answer none. FieldDialog: the frame with a text field that
// takes the focus, Enter confirming, answered by typing over the field. Private to the shared dialogs and the
// tag bar's prompt.

#include "ui/widgets/dialog_service.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velumo {

class QuestionDialog : public QDialog, public Question {
public:
    // `parent` is the context outside every palette zone (PaletteZone::outer).
    QuestionDialog(QWidget* parent, const QString& title, const QString& confirmLabel);

    QVBoxLayout* body() const { return m_body; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    const QString& title() const { return m_title; }

    void present() override;

protected:
    // The confirm button was pressed (or Enter): end with finishWith() or leave the dialog open.
    virtual void confirm() = 0;
    // Ends the dialog with `answer` (none closes it as cancelled).
    void finishWith(const DialogAnswer& answer);
    // Keeps the dialog at the size its content asks for: for questions of a few lines.
    void keepSize();

private:
    QString m_title;
    QVBoxLayout* m_body;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

class FieldDialog : public QuestionDialog {
public:
    // The field, 320 px wide and holding `text` (selected), is the body's first widget.
    FieldDialog(QWidget* parent, const QString& title, const QString& confirmLabel, const QString& fieldName,
                const QString& text = QString());

    QLineEdit* field() const { return m_field; }

    // Types the answer over the field and confirms, as the user would.
    void respond(const DialogAnswer& answer) override;
    void present() override;

private:
    QLineEdit* m_field;
};

} // namespace velumo
