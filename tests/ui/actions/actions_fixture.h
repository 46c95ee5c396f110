#pragma once
// A workspace controller over a temporary library and a themed window whose page sits in a place for
// transient messages; actions run from that page, and the test answers their questions. The messages stay
// until the test moves their clock, however long the machine takes to get to them.

#include "../widgets/widget_fixture.h"
#include "kit/async/manual_scheduler.h"
#include "ui/widgets/snack_bar.h"
#include "workspace/controller_fixture.h"

#include <QHBoxLayout>

namespace velumo::test {

struct ActionsFixture : ControllerFixture {
    kit::ManualScheduler messageClock;   // before the window, which outlives the messages' timer
    ThemedWindow window;
    SnackBarHost* messages;
    QWidget* page;

    ActionsFixture()
    {
        page = new QWidget;
        messages = new SnackBarHost(page);
        messages->setClock(&messageClock);
        (new QHBoxLayout(window.get()))->addWidget(messages);
        QApplication::processEvents();
    }

    DialogService& dialogs() const { return window.dialogs(); }

    // Waits for the next question and answers it (through answer() or pick() by its kind).
    QuestionInfo reply(const DialogAnswer& answer)
    {
        const QuestionInfo info = waitForQuestion(dialogs());
        if (isPickKind(info.kind))
            dialogs().pick(answer);
        else
            dialogs().answer(answer);
        return info;
    }

    // Runs an action to its end, then lets the controller settle.
    void finish(QCoro::Task<> action)
    {
        Started<bool> started([](QCoro::Task<> action) -> QCoro::Task<bool> {
            co_await std::move(action);
            co_return true;
        }(std::move(action)));
        started.wait();
        settle();
    }

    bool exists(const QString& relative) const { return QFileInfo::exists(file(relative)); }
};

} // namespace velumo::test
