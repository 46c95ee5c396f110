/*
 * Covers opening a library, creating one, and what happens to an error that an action does not
 * catch. Each dialog test starts the action, answers its questions in the order they appear, and
 * finishes it before looking at the controller's session and root.
 */
#include "ui/actions/actions.h"

#include "actions_fixture.h"
#include "library/library_store.h"

namespace velumo {
namespace {

using test::readFile;
using test::writeFile;

struct LibraryActions : test::ActionsFixture {};

TEST_F(LibraryActions, OpenLibraryOpensTheChosenFolder)
{
    const QString dir = folder(QStringLiteral("Plain"));
    writeFile(QDir(dir).filePath(QStringLiteral("a.md")), "a");
    auto action = openLibraryDialog(page, *controller);
    const QuestionInfo info = reply(dir);
    EXPECT_EQ(info.kind, QuestionKind::openFolder);
    EXPECT_EQ(info.title, QStringLiteral("Open as Library"));
    finish(std::move(action));
    ASSERT_TRUE(controller->session());
    EXPECT_EQ(root(), dir);
}

TEST_F(LibraryActions, NewLibraryAsksTheNameThenTheParent)
{
    const QString parent = folder(QStringLiteral("Parent"));
    auto action = newLibraryDialog(page, *controller);
    // The spaces around the name are trimmed: " Diary " becomes "Diary" in the next title and in
    // the folder on disk.
    const QuestionInfo name = reply(QStringLiteral(" Diary "));
    EXPECT_EQ(name.text, QStringLiteral("My Library"));
    const QuestionInfo where = reply(parent);
    EXPECT_EQ(where.title, QStringLiteral("Create “Diary” Here"));
    finish(std::move(action));
    ASSERT_TRUE(controller->session());
    EXPECT_EQ(root(), QDir(parent).filePath(QStringLiteral("Diary")));
    EXPECT_TRUE(QFileInfo::exists(QDir(root()).filePath(QStringLiteral(".velumo/library.json"))));

    auto cancelled = newLibraryDialog(page, *controller);
    // Declining the name ends the action, so no question about the parent follows.
    reply(std::nullopt);
    finish(std::move(cancelled));
    EXPECT_TRUE(dialogs().openQuestions().isEmpty());
}

TEST_F(LibraryActions, AFailureAnActionLetsThroughBecomesTheLastError)
{
    // The co_return is never reached, but it makes the lambda a coroutine, so the exception is
    // held in the task and not thrown at the call.
    auto failing = []() -> QCoro::Task<> {
        throw LibraryException(Message::verbatim(QStringLiteral("库已被另一个实例打开")));
        co_return;
    };
    startAction(*controller, failing());
    // Spins the event loop, as the error need not be stored by the time startAction returns.
    EXPECT_TRUE(test::spinUntil([&] { return controller->error() != nullptr; }));
    EXPECT_EQ(errorText(), QStringLiteral("LibraryException: 库已被另一个实例打开"));
}

} // namespace
} // namespace velumo
