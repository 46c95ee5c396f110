#pragma once
// DialogService: the one place every question to the user goes through — the name prompt, the
// confirmation, the library folder picker, context menus and drop-down menus, and the platform's file and
// folder dialogs — so that tests and `velumo-probe ui` can answer them.
//
// One service belongs to each top-level window tree (an engine's main window with its dialogs and popups);
// DialogService::of finds it from any widget inside and creates it on first use. Every dialog function
// (dialogs.h, popup_menu.h, file_dialogs.h) builds its widget, hands it to ask() and co_awaits the answer;
// no function runs a nested event loop (exec()).
//
// Answers are texts: the typed name, a menu entry's value, a folder or file path, any text for "confirm";
// std::nullopt is cancel. An answer given while a question of its kind is open answers that question as
// the user would (the name prompt still trims and refuses blank names); given while none is open, it waits
// for the next question of its kind. answer() serves prompts, confirmations and menus; pick() serves the
// folder picker and the file and folder dialogs.
//
// UI thread only. The awaiting coroutine is resumed from the event loop, never inside the widget's own
// event handling; a question whose widget is destroyed unanswered (its window closed) answers none.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

// After the Qt headers: moc cannot parse the standard <coroutine> header when it comes first.
#include "kit/async/completer.h"

class QWidget;

namespace velumo {

using DialogAnswer = std::optional<QString>;

// What kind of question a widget asks, for the two answer queues and for tools that describe it.
enum class QuestionKind {
    confirm,       // confirmDialog: any text confirms
    prompt,        // promptName: the text typed
    menu,          // showContextMenu, SelectField: an entry's value (or label)
    folderPicker,  // pickFolder: a library-relative folder, "" for the root
    openFolder,    // the platform's folder dialog: an absolute folder path
    openFile,      // the platform's open-file dialog: an absolute file path
    saveFile,      // the platform's save dialog: an absolute file path
};

// "confirm", "prompt", "menu", "folderPicker", "openFolder", "openFile", "saveFile".
QString questionKindName(QuestionKind kind);
// Whether answers of this kind come from pick() (else from answer()).
bool isPickKind(QuestionKind kind);

// One question as tools see it.
struct QuestionInfo {
    QuestionKind kind = QuestionKind::confirm;
    QString title;        // dialog title ("" for menus)
    QString text;         // message, initial name or suggested file name
    QStringList choices;  // menu values or picker folders, in order
};

// The widget side of one question. The widgets of dialogs.h, popup_menu.h and file_dialogs.h implement it.
class Question {
public:
    virtual ~Question();

    // Describes the question (kind, title, choices) for tools.
    virtual QuestionInfo info() const = 0;
    // Shows the widget without blocking: QDialog::open(), a popup's show().
    virtual void present() = 0;
    // Acts as the user would with `answer` (fill in and confirm, choose, or cancel). Ends the question
    // unless the answer is refused (a blank name leaves the prompt as the user's "OK" would: it ends with
    // none).
    virtual void respond(const DialogAnswer& answer) = 0;

    // Ends the question with its answer; later calls are ignored. The awaiting coroutine resumes from the
    // event loop.
    void finish(const DialogAnswer& answer);
    bool isFinished() const { return m_finished; }

private:
    friend class DialogService;
    kit::Completer<DialogAnswer> m_done;
    bool m_finished = false;
};

class DialogService : public QObject {
    Q_OBJECT
public:
    // The service of the top-level window tree that `context` belongs to (created on first use, owned by
    // the top-most widget). `context` must not be null.
    static DialogService& of(const QWidget* context);

    // Answers the open prompt, confirmation or menu, or the next one to open.
    void answer(const DialogAnswer& answer);
    // Answers the open folder picker or file dialog, or the next one to open.
    void pick(const DialogAnswer& path);
    // Drops answers that no question has taken yet.
    void clearPending();

    // The questions open now, oldest first (a menu can open over a dialog).
    QList<QuestionInfo> openQuestions() const;
    // Answers given before their question opened and not taken yet.
    int pendingAnswers() const { return int(m_pendingAnswers.size() + m_pendingPicks.size()); }

    // Shows `question` (whose QWidget `widget` the service deletes when it ends) and answers what it ends
    // with. Used by the dialog functions only.
    QCoro::Task<DialogAnswer> ask(QWidget* widget, Question* question);

Q_SIGNALS:
    // A question was shown or ended.
    void questionsChanged();

private:
    explicit DialogService(QObject* parent);

    void deliver(bool pickQueue, const DialogAnswer& answer);

    struct Open {
        QPointer<QWidget> widget;
        Question* question;
    };
    QList<Open> m_open;
    QList<DialogAnswer> m_pendingAnswers;
    QList<DialogAnswer> m_pendingPicks;
};

} // namespace velumo
