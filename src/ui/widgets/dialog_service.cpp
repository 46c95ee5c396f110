/*
 * Brings questions and answers together, whichever comes first. ask() lists a question, shows it
 * and gives it the oldest waiting answer of its queue; answer() and pick() go through deliver(),
 * which feeds an open question or stores the text. finish() ends a question once and resumes ask()
 * from the event loop, which then removes the entry and deletes the widget.
 */
#include "ui/widgets/dialog_service.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace velumo {

QString questionKindName(QuestionKind kind)
{
    switch (kind) {
    case QuestionKind::confirm:
        return QStringLiteral("confirm");
    case QuestionKind::prompt:
        return QStringLiteral("prompt");
    case QuestionKind::menu:
        return QStringLiteral("menu");
    case QuestionKind::folderPicker:
        return QStringLiteral("folderPicker");
    case QuestionKind::openFolder:
        return QStringLiteral("openFolder");
    case QuestionKind::openFile:
        return QStringLiteral("openFile");
    case QuestionKind::saveFile:
        return QStringLiteral("saveFile");
    }
    return {};
}

bool isPickKind(QuestionKind kind)
{
    return kind == QuestionKind::folderPicker || kind == QuestionKind::openFolder || kind == QuestionKind::openFile
        || kind == QuestionKind::saveFile;
}

Question::~Question()
{
    // A widget destroyed unanswered (its window closed) answers none.
    finish(std::nullopt);
}

void Question::finish(const DialogAnswer& answer)
{
    if (m_finished)
        return;
    m_finished = true;
    // Resume the asker from the event loop, never inside the widget's own event handler or destructor.
    QTimer::singleShot(0, QCoreApplication::instance(), [done = m_done, answer]() mutable { done.complete(answer); });
}

DialogService::DialogService(QObject* parent) : QObject(parent) {}

DialogService& DialogService::of(const QWidget* context)
{
    Q_ASSERT(context);
    auto* top = const_cast<QWidget*>(context);
    // Parents are followed across window borders, so a dialog finds the same service as the window
    // it was opened from.
    while (top->parentWidget())
        top = top->parentWidget();
    if (auto* service = top->findChild<DialogService*>(QString(), Qt::FindDirectChildrenOnly))
        return *service;
    return *new DialogService(top);
}

void DialogService::answer(const DialogAnswer& answer)
{
    deliver(false, answer);
}

void DialogService::pick(const DialogAnswer& path)
{
    deliver(true, path);
}

void DialogService::clearPending()
{
    m_pendingAnswers.clear();
    m_pendingPicks.clear();
}

void DialogService::deliver(bool pickQueue, const DialogAnswer& answer)
{
    // The newest open question of the queue's kinds takes it.
    for (auto it = m_open.crbegin(); it != m_open.crend(); ++it) {
        // A finished question stays listed until ask() resumes, so it is passed over here. The
        // widget is tested first because question is a raw pointer that must not be followed once
        // the widget is gone.
        if (!it->widget || it->question->isFinished())
            continue;
        // With a menu open over a confirmation, answer() reaches the menu, while pick() matches
        // neither and its path is queued.
        if (isPickKind(it->question->info().kind) == pickQueue) {
            it->question->respond(answer);
            return;
        }
    }
    (pickQueue ? m_pendingPicks : m_pendingAnswers).append(answer);
}

QList<QuestionInfo> DialogService::openQuestions() const
{
    QList<QuestionInfo> infos;
    for (const Open& open : m_open) {
        if (open.widget && !open.question->isFinished())
            infos.append(open.question->info());
    }
    return infos;
}

QCoro::Task<DialogAnswer> DialogService::ask(QWidget* widget, Question* question)
{
    // Copied before the wait, since the question may be destroyed with its widget.
    kit::Completer<DialogAnswer> done = question->m_done;
    const bool pickKind = isPickKind(question->info().kind);
    // Listed before the signal goes out, so that a slot calling openQuestions() already sees it.
    m_open.append(Open{widget, question});
    question->present();
    Q_EMIT questionsChanged();
    QList<DialogAnswer>& pending = pickKind ? m_pendingPicks : m_pendingAnswers;
    if (!pending.isEmpty())
        question->respond(pending.takeFirst());

    QPointer<DialogService> self = this;
    QPointer<QWidget> shown = widget;
    const DialogAnswer answer = co_await done;
    if (!self)
        co_return answer;   // the window tree went away with its service

    // Entries whose widget has died are dropped as well. Stepping i back makes the loop look at
    // the entry that moved into the gap.
    for (qsizetype i = 0; i < m_open.size(); ++i) {
        if (m_open[i].question == question || !m_open[i].widget) {
            m_open.removeAt(i);
            --i;
        }
    }
    if (shown) {
        shown->hide();
        shown->deleteLater();
    }
    Q_EMIT questionsChanged();
    co_return answer;
}

} // namespace velumo
