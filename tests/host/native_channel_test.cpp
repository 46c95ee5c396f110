/*
 * Calls the host's platform channel the way the application does, over two linked messengers, and
 * checks both the answer and the effect on the window, clipboard, trash or menu. Printing and
 * sharing end in functions that only record what they receive, so no print job or share menu is
 * started. Most tests go through the fixture's call, which turns a result or an exception into one
 * line of text. The trash tests change environment variables, and one also the working folder,
 * which belong to the whole process and so are put back at the end.
 */
#include "host/native_channel.h"

#include "host/status_menu.h"
#include "kit/async/spawn.h"
#include "kit/async/wait_for.h"
#include "support/test_files.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velumo;

namespace {

// The application's end and the host's end of the main engine's messenger, with a main window, a printer
// that keeps its jobs for the test to answer, and a share menu that records what it was asked to show.
struct ChannelFixture {
    // A job is held together with its callback, so a test decides when and in which order jobs
    // end; until the callback runs, the application's call stays unanswered.
    struct PendingPrint {
        host::HtmlPrintJob job;
        host::HtmlPrintDone done;
    };
    // The window is a plain pointer that is only compared and does not own the widget.
    struct Share {
        QWidget* window;
        QRectF anchor;
        QStringList paths;
    };

    // Members are built in this order and destroyed in reverse: the host and the application's
    // channel hold pointers to the messengers, and the host also takes the window's pointer, so
    // all of these must be declared before them.
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QList<PendingPrint> prints;
    QList<Share> shares;
    // The printer function captures this fixture's address, so a fixture must stay where it was
    // built and not be copied or moved.
    host::NativeChannel host{&hostEnd, window.get(),
                             [this](host::HtmlPrintJob job, host::HtmlPrintDone done) {
                                 prints.append({std::move(job), std::move(done)});
                             }};
    kit::MethodChannel app{QStringLiteral("velumo/platform"), &appEnd};

    ChannelFixture()
    {
        kit::BinaryMessenger::link(appEnd, hostEnd);
        host.setShareFunction([this](QWidget* window, const QRectF& anchor, const QStringList& paths) {
            shares.append({window, anchor, paths});
        });
    }

    // The answer as one line: "ok <value>", "<code>: <message>" or "not implemented".
    QString call(const QString& method, const QVariant& arguments = {})
    {
        // Waits until the answer is there, so a call whose answer depends on a later step of the
        // test, such as a print job, would block here; the print job test sends its calls with
        // spawn instead.
        try {
            const QVariant value = kit::waitFor(app.invokeMethod(method, arguments));
            return QStringLiteral("ok ") + (value.isNull() ? QStringLiteral("none") : value.toString());
        } catch (const kit::PlatformException& error) {
            // The message of a platform error is optional; an absent one reads "(none)", which
            // keeps it apart from an empty text.
            return error.code() + QStringLiteral(": ") + error.errorMessage().value_or(QStringLiteral("(none)"));
        } catch (const kit::MissingPluginException&) {
            return QStringLiteral("not implemented");
        }
    }
};

// Lets a test write a call's arguments inline. A key given twice keeps its last value, as QMap's
// insert replaces.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap result;
    for (const auto& [key, value] : entries)
        result.insert(key, value);
    return result;
}

} // namespace

TEST(NativeChannel, ChecksEveryMethodsArguments)
{
    struct Case {
        const char* method;
        QVariant arguments;
        const char* answer;
    };
    const QString html = QStringLiteral("<p>x</p>");
    // Values are not converted: the number 42 is no path although QVariant could turn it into
    // text, and one wrong entry in a list, such as 7 or the relative "a.md", refuses the whole
    // list. Methods that need no arguments ignore whatever they get.
    const Case cases[] = {
        {"trash", QVariant(), "bad_args: path required"},
        {"trash", map({{"path", "/tmp/x"}}), "bad_args: path required"},
        {"trash", 42, "bad_args: path required"},
        {"trash", QString(), "bad_args: path required"},
        {"trash", QStringLiteral("notes/a.md"), "bad_args: path required"},
        {"exportPdf", QVariant(), "bad_args: html required"},
        {"exportPdf", QStringLiteral("<p>x</p>"), "bad_args: html required"},
        {"exportPdf", map({{"path", "/tmp/a.pdf"}}), "bad_args: html required"},
        {"printHtml", map({{"html", 42}}), "bad_args: html required"},
        // A PDF is never written relative to wherever the host started.
        {"exportPdf", map({{"html", html}, {"path", "out.pdf"}}), "print_failed: PDF not written"},
        {"shareFiles", QVariant(), "bad_args: paths required"},
        {"shareFiles", map({{"x", 1}}), "bad_args: paths required"},
        {"shareFiles", map({{"paths", "/tmp/a.md"}}), "bad_args: paths required"},
        {"shareFiles", map({{"paths", QVariantList{"/tmp/a.md", 7}}}), "bad_args: paths required"},
        {"shareFiles", map({{"paths", QStringList{"a.md"}}}), "bad_args: paths required"},
        {"copyRich", QVariant(), "bad_args: html, text required"},
        {"copyRich", map({{"html", html}}), "bad_args: html, text required"},
        {"copyRich", map({{"html", html}, {"text", 3}}), "bad_args: html, text required"},
        {"startWindowDrag", 5, "ok none"},
        {"zoomWindow", QStringLiteral("x"), "ok none"},
        {"activate", map({{"a", 1}}), "ok none"},
        {"setStatusMenu", 17, "ok none"},
        {"openWindow", QVariant(), "not implemented"},
        {"", QVariant(), "not implemented"},
    };
    ChannelFixture fixture;
    for (const Case& c : cases)
        EXPECT_EQ(fixture.call(QString::fromLatin1(c.method), c.arguments), QString::fromUtf8(c.answer))
            << c.method << " " << c.arguments.toString().toStdString();
    // One fixture serves every case, so these checks cover the whole table: no refused call,
    // including the export to the relative "out.pdf", got as far as the printer or the share menu.
    EXPECT_TRUE(fixture.prints.isEmpty());
    EXPECT_TRUE(fixture.shares.isEmpty());
}

TEST(NativeChannel, WithoutTheMainWindowPrintingAndSharingAreRefusedAndTheRestDoNothing)
{
    ChannelFixture fixture;
    // The host was given a plain pointer to this window and must notice that it is gone. The
    // arguments below are complete, so the "bad_args" answers come from the missing window alone.
    fixture.window.reset();
    EXPECT_EQ(fixture.call(QStringLiteral("exportPdf"), map({{"html", "<p>x</p>"}, {"path", "/tmp/a.pdf"}})),
              QStringLiteral("bad_args: html required"));
    EXPECT_EQ(fixture.call(QStringLiteral("shareFiles"), map({{"paths", QStringList{"/tmp/a.md"}}})),
              QStringLiteral("bad_args: paths required"));
    for (const char* method : {"activate", "zoomWindow", "startWindowDrag"})
        EXPECT_EQ(fixture.call(QString::fromLatin1(method)), QStringLiteral("ok none")) << method;
    EXPECT_TRUE(fixture.prints.isEmpty());
}

TEST(NativeChannel, TrashMovesTheItemAndAnswersItsPlaceInTheTrash)
{
    QTemporaryDir home;
    // The home trash lies in the folder this variable names, so the test uses a trash of its own
    // under the temporary folder rather than the user's. It has to be set before the call.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QDir().mkpath(home.filePath(QStringLiteral("data")));
    test::writeFile(home.filePath(QStringLiteral("library/old/a.md")), "a");
    ChannelFixture fixture;

    // The trailing "/" names the folder itself.
    const QString answer = fixture.call(QStringLiteral("trash"), home.filePath(QStringLiteral("library/old/")));
    EXPECT_EQ(answer, QStringLiteral("ok ") + home.filePath(QStringLiteral("data/Trash/files/old")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("library/old"))));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("data/Trash/files/old/a.md"))));

    // A missing item is an error, not a silent success, and the message carries the full path in
    // typographic quotes.
    const QString missing = home.filePath(QStringLiteral("library/missing.md"));
    EXPECT_EQ(fixture.call(QStringLiteral("trash"), missing),
              QStringLiteral("trash_failed: The file “%1” doesn’t exist.").arg(missing));
    qunsetenv("XDG_DATA_HOME");
}

TEST(NativeChannel, TrashMakesTheMissingHomeTrashOrFailsLeavingTheWorkingFolderAlone)
{
    QTemporaryDir home;
    const QString started = home.filePath(QStringLiteral("started-here"));
    QDir().mkpath(started);
    const QString previousFolder = QDir::currentPath();
    // The working folder is made an empty one, so that a trash wrongly created from the relative
    // "relative/data" would show up in it.
    QDir::setCurrent(started);
    // A plain file where a folder would be needed: creating "blocker/data" below it fails with
    // "Not a directory", whatever the user's rights are.
    test::writeFile(home.filePath(QStringLiteral("blocker")), "x");
    const QString item = home.filePath(QStringLiteral("library/a.md"));
    ChannelFixture fixture;

    const struct {
        QString dataHome;
        QString answer;
    } cases[] = {
        {home.filePath(QStringLiteral("no/data")), QStringLiteral("ok ") + home.filePath(QStringLiteral("no/data/Trash/files/a.md"))},
        {home.filePath(QStringLiteral("blocker/data")),
         QStringLiteral("trash_failed: Cannot create the trash folder “%1”: Not a directory")
             .arg(home.filePath(QStringLiteral("blocker/data")))},
        {QStringLiteral("relative/data"),
         QStringLiteral("trash_failed: The data folder “relative/data” is not an absolute path.")},
    };
    for (const auto& c : cases) {
        // Written anew for each case, because a successful one has moved the item away.
        test::writeFile(item, "a");
        qputenv("XDG_DATA_HOME", QFile::encodeName(c.dataHome));
        EXPECT_EQ(fixture.call(QStringLiteral("trash"), item), c.answer);
        // The item must be gone exactly when the answer starts with "ok"; a failed call leaves it
        // in place.
        EXPECT_EQ(QFileInfo::exists(item), !c.answer.startsWith(QStringLiteral("ok"))) << qPrintable(c.dataHome);
        EXPECT_TRUE(QDir(started).isEmpty()) << qPrintable(c.dataHome);
    }
    // Every folder made for the trash is private to the user.
    for (const char* folder : {"no", "no/data", "no/data/Trash", "no/data/Trash/files", "no/data/Trash/info"}) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(home.filePath(QString::fromLatin1(folder))).constData(), &status), 0) << folder;
        // The mask 07777 drops the file type and keeps the permission and special bits, so 0700
        // means full access for the owner, none for others and no special bit set.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
    }
    // Goes back before the temporary folder, which holds the current one, is removed at the end of
    // the test.
    QDir::setCurrent(previousFolder);
    qunsetenv("XDG_DATA_HOME");
}

TEST(NativeChannel, PrintJobsCarryTheirArgumentsAndAreAnsweredWhenTheyEnd)
{
    ChannelFixture fixture;
    QStringList answers;
    const auto send = [&](const QString& method, const QVariantMap& arguments) {
        // The coroutine takes what it needs as parameters, which live in its own frame. Captures
        // would belong to the temporary lambda, which is gone while the coroutine still waits for
        // its answer. The fixture and the list are references and must outlive all three calls.
        kit::spawn([](ChannelFixture& fixture, QStringList& answers, QString method, QVariantMap arguments) -> QCoro::Task<> {
            try {
                const QVariant argument = arguments;
                co_await fixture.app.invokeMethod(method, argument);
                answers.append(arguments.value(QStringLiteral("title")).toString() + QStringLiteral(" ok"));
            } catch (const kit::PlatformException& error) {
                answers.append(arguments.value(QStringLiteral("title")).toString() + QStringLiteral(" ")
                               + error.code() + QStringLiteral(": ") + error.message());
            }
        }(fixture, answers, method, arguments));
    };
    send(QStringLiteral("exportPdf"), map({{"html", "<p>1</p>"}, {"path", "/tmp/one.pdf"}, {"title", "one"}}));
    // The path 12 is not text, so it counts as absent: the job gets no file to save to, and the
    // call is not refused.
    send(QStringLiteral("printHtml"), map({{"html", "<p>2</p>"}, {"path", 12}, {"title", "two"}}));
    send(QStringLiteral("printHtml"), map({{"html", "<p>3</p>"}, {"path", "/tmp/three.pdf"}, {"title", "three"}}));
    // All three jobs are now waiting at once and none has been answered, which lets the test end
    // them out of order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.prints.size() == 3; }, 30000));

    // Either method saves when a text path is given and shows the print dialog otherwise.
    const auto& jobs = fixture.prints;
    EXPECT_EQ(jobs[0].job.html, QStringLiteral("<p>1</p>"));
    EXPECT_EQ(jobs[0].job.saveTo, QStringLiteral("/tmp/one.pdf"));
    EXPECT_EQ(jobs[1].job.saveTo, std::nullopt);
    EXPECT_EQ(jobs[1].job.title, QStringLiteral("two"));
    EXPECT_EQ(jobs[2].job.saveTo, QStringLiteral("/tmp/three.pdf"));
    EXPECT_EQ(jobs[2].job.window, fixture.window.get());

    // Each call is answered once, in the order the jobs end.
    jobs[2].done(QStringLiteral("PDF not written"));
    jobs[0].done(std::nullopt);
    jobs[1].done(std::nullopt);
    // The second end of the same job must have no effect: "two" already has its answer, so "too
    // late" appears nowhere in the list below.
    jobs[1].done(QStringLiteral("too late"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 3; }, 30000));
    EXPECT_EQ(answers, (QStringList{"three print_failed: PDF not written", "one ok", "two ok"}));
}

TEST(NativeChannel, WithoutAPrinterPrintingFails)
{
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    kit::BinaryMessenger::link(appEnd, hostEnd);
    QWidget window;
    // Built without a printer function, unlike the fixture's host. The call must still be answered
    // with an error rather than left waiting.
    host::NativeChannel host(&hostEnd, &window);
    try {
        kit::waitFor(kit::MethodChannel(QStringLiteral("velumo/platform"), &appEnd)
                         .invokeMethod(QStringLiteral("exportPdf"), map({{"html", "<p>x</p>"}, {"path", "/tmp/x.pdf"}})));
        // Reached only if the call returned a result instead of throwing.
        FAIL();
    } catch (const kit::PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("print_failed"));
    }
}

TEST(NativeChannel, CopyRichPutsExactlyTheTwoFormsOnTheClipboard)
{
    ChannelFixture fixture;
    // A known text to start from shows that the refused call below, which lacks "text", neither
    // changed nor cleared the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    fixture.call(QStringLiteral("copyRich"), map({{"html", "<b>bold</b>"}}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    EXPECT_EQ(fixture.call(QStringLiteral("copyRich"), map({{"html", "<b>bold</b>"}, {"text", "bold"}})),
              QStringLiteral("ok none"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Compares the full list of formats, so any extra form offered beside the two would fail the
    // test.
    EXPECT_EQ(data->formats(), (QStringList{"text/html", "text/plain"}));
    EXPECT_EQ(data->html(), QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(data->text(), QStringLiteral("bold"));
}

TEST(NativeChannel, ShareFilesShowsTheMenuAtTheAnchorAndAnswersAtOnce)
{
    ChannelFixture fixture;
    EXPECT_EQ(fixture.call(QStringLiteral("shareFiles"),
                           map({{"paths", QStringList{"/lib/a.md", "/lib/b.pdf"}}, {"x", 10.0}, {"y", 20.0}, {"w", 100.0}, {"h", 40.0}})),
              QStringLiteral("ok none"));
    // An empty list of paths is valid and still reaches the share menu, unlike a missing one. No
    // anchor is given either, so the default of 1 by 1 at the origin is used.
    EXPECT_EQ(fixture.call(QStringLiteral("shareFiles"), map({{"paths", QVariantList{}}})), QStringLiteral("ok none"));
    ASSERT_EQ(fixture.shares.size(), 2);
    EXPECT_EQ(fixture.shares[0].window, fixture.window.get());
    EXPECT_EQ(fixture.shares[0].anchor, QRectF(10, 20, 100, 40));
    EXPECT_EQ(fixture.shares[0].paths, (QStringList{"/lib/a.md", "/lib/b.pdf"}));
    EXPECT_EQ(fixture.shares[1].anchor, QRectF(0, 0, 1, 1));
    EXPECT_TRUE(fixture.shares[1].paths.isEmpty());
}

TEST(NativeChannel, ShareAnchorReadsAnyNumberAndKeepsTheSizeAtLeastOne)
{
    struct Case {
        QVariantMap arguments;
        QRectF anchor;
    };
    // Text and booleans are not numbers, so "7" and true both give 0. Sizes below one are raised,
    // so 0, -20 and 0.5 all give 1, while a position may be negative, as -10 is. NaN and infinity
    // count as missing: x becomes 0 and the width 1.
    const Case cases[] = {
        {{}, QRectF(0, 0, 1, 1)},
        {map({{"x", 3}, {"y", qint64(4)}, {"w", 5.5}, {"h", 6.0f}}), QRectF(3, 4, 5.5, 6)},
        {map({{"x", "7"}, {"y", true}, {"w", 0}, {"h", -20}}), QRectF(0, 0, 1, 1)},
        {map({{"x", qQNaN()}, {"w", qInf()}, {"h", 0.5}}), QRectF(0, 0, 1, 1)},
        {map({{"x", -10.0}, {"y", 700.0}, {"w", 1.0}, {"h", 2.5}}), QRectF(-10, 700, 1, 2.5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::shareAnchor(c.arguments), c.anchor) << QVariant(c.arguments).toString().toStdString();
}

TEST(NativeChannel, StatusMenuLabelsTakeOnlyAMapOfTexts)
{
    using Labels = QMap<QString, QString>;
    EXPECT_EQ(host::statusMenuLabels(map({{"open", "Open"}, {"panel", ""}})), (Labels{{"open", "Open"}, {"panel", ""}}));
    // One value that is not text discards the whole map, so the valid "open" is dropped with it;
    // an empty text, as above, is kept.
    EXPECT_EQ(host::statusMenuLabels(map({{"open", "Open"}, {"panelKey", 3}})), Labels());
    EXPECT_EQ(host::statusMenuLabels(QStringList{"open"}), Labels());
    EXPECT_EQ(host::statusMenuLabels(QVariant()), Labels());

    ChannelFixture fixture;
    EXPECT_EQ(fixture.call(QStringLiteral("setStatusMenu"), map({{"open", "打开 Velumo"}, {"quit", "退出 Velumo"}})),
              QStringLiteral("ok none"));
    // The status menu is one object shared by the whole process, so the labels set here outlast
    // this fixture.
    ASSERT_NE(host::StatusMenu::shared().menu(), nullptr);
    const QList<QAction*> actions = host::StatusMenu::shared().menu()->actions();
    // The menu has three actions, with "open" first and "quit" last; the one between them is not
    // checked.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("打开 Velumo"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("退出 Velumo"));
}

TEST(NativeChannel, ActivateShowsAndRestoresTheMainWindowAndZoomTogglesMaximised)
{
    ChannelFixture fixture;
    QWidget& window = *fixture.window;
    // The fixture never shows its window, so it is this call that makes it visible.
    EXPECT_EQ(fixture.call(QStringLiteral("activate")), QStringLiteral("ok none"));
    EXPECT_TRUE(window.isVisible());

    window.showMinimized();
    fixture.call(QStringLiteral("activate"));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    // The same call goes both ways: it maximises a normal window and brings a maximised one back.
    fixture.call(QStringLiteral("zoomWindow"));
    EXPECT_TRUE(window.isMaximized());
    fixture.call(QStringLiteral("zoomWindow"));
    EXPECT_FALSE(window.isMaximized());

    // Full screen is left alone.
    window.showFullScreen();
    // The window must be neither taken out of full screen nor marked as maximised.
    fixture.call(QStringLiteral("zoomWindow"));
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_FALSE(window.isMaximized());
}
