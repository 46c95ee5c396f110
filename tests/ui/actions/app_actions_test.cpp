/*
 * Exercises the status menu and the update check through what each sends or shows.
 * StatusMenuFixture links two messengers, so a call made by PlatformServices reaches a handler
 * that records setStatusMenu maps, and a call from the host end travels back to the app. The
 * status menu tests change the language or the hotkey, run the event loop, and compare what was
 * recorded. The update test uses no fixture: it serves a feed from a temporary folder and reads
 * the dialog that results.
 */
#include "ui/actions/app_actions.h"

#include "../widgets/widget_fixture.h"
#include "l10n/l.h"
#include "platform/app_version.h"
#include "platform/platform_services.h"
#include "support/loopback_http_server.h"
#include "support/test_files.h"
#include "workspace/controller_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace velumo {
namespace {

// A controller with status-menu texts sent to a host that records them.
struct StatusMenuFixture : test::ControllerFixture {
    // Both ends are declared before `host` and `platform`, which hold pointers to them. Members
    // are built in this order and destroyed in reverse, so the ends outlive their users.
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    kit::MethodChannel host{QStringLiteral("velumo/platform"), &hostEnd};
    PlatformServices platform{&appEnd};
    QList<QVariantMap> sent;
    // The panel callback reads this on every call, so a test starts or stops the "panel" by
    // assigning here. No value means that no panel runs.
    std::optional<QString> hotkey;
    int toggles = 0;

    StatusMenuFixture()
    {
        kit::BinaryMessenger::link(appEnd, hostEnd);
        // Every method is answered with null, and calls other than setStatusMenu leave `sent`
        // alone.
        host.setMethodCallHandler([this](kit::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == QLatin1String("setStatusMenu"))
                sent.append(call.arguments.toMap());
            co_return QVariant();
        });
    }

    StatusMenu::Panel panel()
    {
        // Both callbacks capture the fixture itself, so a hotkey assigned after the menu was built
        // is seen at the next call.
        return {[this] { return hotkey; }, [this] { ++toggles; }};
    }

    QList<QVariantMap> takeSent()
    {
        // Handling one event may post another, so a single pass could miss a delivery that is
        // still on its way.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        // The list is emptied as it is returned, so each call yields just the maps recorded since
        // the last one.
        return std::exchange(sent, {});
    }
};

TEST_F(StatusMenuFixture, SendsOnlyWhenTheTextsChange)
{
    // Building the menu is enough to send the first texts; nothing else is triggered before the
    // check.
    StatusMenu menu(*controller, platform, panel());
    const QList<QVariantMap> first = takeSent();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].value(QStringLiteral("open")).toString(), QStringLiteral("Open Velumo"));
    EXPECT_EQ(first[0].value(QStringLiteral("quit")).toString(), QStringLiteral("Quit Velumo"));
    EXPECT_EQ(first[0].value(QStringLiteral("panel")).toString(), QString());   // no quick panel runs
    EXPECT_EQ(first[0].value(QStringLiteral("panelKey")).toString(), QString());

    // An explicit send and a change signal both come before the drain, so one empty result covers
    // both.
    menu.send();
    Q_EMIT controller->changed();
    EXPECT_TRUE(takeSent().isEmpty());

    controller->setLanguage(QStringLiteral("zh"));
    const QList<QVariantMap> chinese = takeSent();
    ASSERT_EQ(chinese.size(), 1);
    EXPECT_EQ(chinese[0].value(QStringLiteral("open")).toString(), QStringLiteral("打开 Velumo"));

    // Assigning the field emits no signal, so `changed` is emitted by hand to make the menu read
    // the hotkey again.
    hotkey = QStringLiteral("Alt+Space");
    Q_EMIT controller->changed();
    const QList<QVariantMap> withPanel = takeSent();
    ASSERT_EQ(withPanel.size(), 1);
    EXPECT_EQ(withPanel[0].value(QStringLiteral("panel")).toString(), QStringLiteral("快速面板"));
    EXPECT_EQ(withPanel[0].value(QStringLiteral("panelKey")).toString(), QStringLiteral("Alt+Space"));
}

TEST_F(StatusMenuFixture, TheHostsQuickPanelItemTogglesOnlyARunningPanel)
{
    StatusMenu menu(*controller, platform, panel());
    // waitFor returns once the call is answered, so the counter can be checked directly
    // afterwards.
    const QVariant answer = kit::waitFor(host.invokeMethod(QStringLiteral("statusQuickPanel")));
    EXPECT_TRUE(answer.isNull());
    EXPECT_EQ(toggles, 0);
    hotkey = QStringLiteral("Alt+Space");
    kit::waitFor(host.invokeMethod(QStringLiteral("statusQuickPanel")));
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(kit::waitFor(host.invokeMethod(QStringLiteral("somethingElse"))).isNull());
}

// On quit the window, and the services attached to it, go before the controller and its status menu.
TEST_F(StatusMenuFixture, OutlivesTheWindowsServices)
{
    // Uses its own services instead of the fixture's `platform`, because they must be deleted
    // while the menu is still alive.
    auto* services = new PlatformServices(&appEnd);
    auto* menu = new StatusMenu(*controller, *services, panel(), controller.get());
    // Drops the texts sent at construction, so the empty result below speaks for the language
    // change alone.
    takeSent();
    delete services;
    // With live services this change sends new texts. Here the menu must send nothing and must not
    // reach for the deleted services.
    controller->setLanguage(QStringLiteral("zh"));
    EXPECT_TRUE(takeSent().isEmpty());
    delete menu;
}

// Check for Updates… against a feed on a loopback site: each outcome is told in its own dialog.
TEST(CheckForUpdates, TellsANewerVersionThatNoneIsNewerOrWhyItCouldNotCheck)
{
    // Declared before the server, so the folder is removed only after the server that reads from
    // it is gone.
    QTemporaryDir served;
    test::LoopbackHttpServer server(served.path());
    // The variable belongs to the whole process, so it is set before the first check and unset at
    // the end of the test.
    qputenv("VELUMO_WEB_SITE", server.origin().toUtf8());
    const auto feed = [&](const QString& version) {
        test::writeFile(QDir(served.path()).filePath(QStringLiteral("appcast.xml")),
                        "<rss><channel><item><title>" + version.toUtf8() + "</title><link>https://velumo.example/r</link>"
                        "<sparkle:shortVersionString xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                            + version.toUtf8() + "</sparkle:shortVersionString></item></channel></rss>");
    };
    const L& en = L::forLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        std::optional<QString> feedVersion;  // none: no feed on the site
        QString title;
    };
    // The middle case takes appVersion() itself, so it stays equal whichever version is built.
    const Case cases[] = {
        {"a newer version", QStringLiteral("999.0"), en.updateAvailableTitle()},
        {"the same version", appVersion(), en.upToDateTitle()},
        {"no feed", std::nullopt, en.updateCheckFailedTitle()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one served folder, so the last one must remove the feed that the case
        // before it wrote.
        if (c.feedVersion)
            feed(*c.feedVersion);
        else
            QFile::remove(QDir(served.path()).filePath(QStringLiteral("appcast.xml")));
        test::ThemedWindow window;
        // The window is passed as a parameter, not captured: the lambda is a temporary that dies
        // after this statement, while parameters live on in the coroutine's frame.
        test::Started<bool> check([](QWidget* context) -> QCoro::Task<bool> {
            co_await checkForUpdates(context);
            co_return true;
        }(window.get()));
        const QuestionInfo asked = test::waitForQuestion(window.dialogs());
        EXPECT_EQ(asked.title, c.title);
        if (c.feedVersion == QStringLiteral("999.0")) {
            EXPECT_EQ(asked.text, en.updateAvailable(QStringLiteral("999.0"), appVersion()));
        }
        if (!c.feedVersion) {
            EXPECT_FALSE(asked.text.isEmpty());
            EXPECT_FALSE(asked.text.contains(QLatin1String("UpdateCheckError"))) << "the client's words, not a type name";
        }
        // The check is still waiting on its dialog, so the answer has to come before wait().
        window.dialogs().answer(std::nullopt);
        check.wait();
    }
    qunsetenv("VELUMO_WEB_SITE");
}

} // namespace
} // namespace velumo
