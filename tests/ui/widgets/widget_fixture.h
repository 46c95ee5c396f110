#pragma once
// A themed window to open the shared dialogs and popups from, and helpers to run the event loop until an
// asked question is open or a task has finished.

#include "l10n/l.h"
#include "support/spin_until.h"
#include "ui/theme/apply_theme.h"
#include "ui/widgets/dialog_service.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace velumo::test {

struct ThemedWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    explicit ThemedWindow(const char* themeId = "xuan", const char* locale = "en")
    {
        applyTheme(window.get(), buildTheme(Palette::byId(QString::fromLatin1(themeId))));
        window->setLocale(QLocale(QString::fromLatin1(locale)));
        window->resize(800, 600);
        window->show();
    }

    QWidget* get() const { return window.get(); }
    DialogService& dialogs() const { return DialogService::of(window.get()); }
};

// Starts a task and keeps its result once it has finished.
template <typename T>
struct Started {
    std::optional<T> result;
    bool finished = false;

    explicit Started(QCoro::Task<T> task)
    {
        auto run = [](QCoro::Task<T> task, Started* self) -> QCoro::Task<> {
            T value = co_await std::move(task);
            self->result = std::move(value);
            self->finished = true;
        };
        m_runner.emplace(run(std::move(task), this));
    }

    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // Runs the event loop until the task has finished and answers its result.
    T wait()
    {
        EXPECT_TRUE(spinUntil([this] { return finished; }));
        return *result;
    }

private:
    std::optional<QCoro::Task<>> m_runner;
};

// Waits until `service` has a question open and answers its description.
inline QuestionInfo waitForQuestion(const DialogService& service)
{
    EXPECT_TRUE(spinUntil([&] { return !service.openQuestions().isEmpty(); }));
    return service.openQuestions().isEmpty() ? QuestionInfo{} : service.openQuestions().constLast();
}

} // namespace velumo::test
