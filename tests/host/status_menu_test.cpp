#include "host/status_menu.h"

#include "kit/async/spawn.h"
#include "kit/async/wait_for.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace velumo;
using host::StatusMenu;
using host::StatusMenuItem;
using Action = StatusMenuItem::Action;
using Labels = QMap<QString, QString>;

namespace {

// The menu as shown: each title with its mnemonic marks resolved, "-" for the separator.
QStringList shownTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->iconText());
    return titles;
}

// The warnings written while it lives.
class Warnings {
public:
    Warnings() { s_lines.clear(); m_previous = qInstallMessageHandler(&Warnings::handle); }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_lines << message;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

TEST(StatusMenu, ItemsFollowTheLabels)
{
    const StatusMenuItem separator{Action::separator, QString()};
    struct Case {
        Labels labels;
        QList<StatusMenuItem> items;
    };
    const Case cases[] = {
        {{}, {{Action::openMain, "Open Velumo"}, separator, {Action::quit, "Quit Velumo"}}},
        {{{"open", "打开 Velumo"}, {"quit", "退出 Velumo"}, {"panel", "快速面板"}, {"panelKey", "Ctrl+Alt+Space"}},
         {{Action::openMain, "打开 Velumo"}, {Action::togglePanel, "快速面板    Ctrl+Alt+Space"}, separator,
          {Action::quit, "退出 Velumo"}}},
        // A panel label without a key has no trailing blanks; a key without a label gives no panel item.
        {{{"panel", "Quick Panel"}, {"panelKey", ""}},
         {{Action::openMain, "Open Velumo"}, {Action::togglePanel, "Quick Panel"}, separator, {Action::quit, "Quit Velumo"}}},
        {{{"panel", ""}, {"panelKey", "F1"}}, {{Action::openMain, "Open Velumo"}, separator, {Action::quit, "Quit Velumo"}}},
        // Only the panel label is tested for emptiness: empty open and quit labels are used as they are.
        {{{"open", ""}, {"quit", ""}, {"other", "x"}}, {{Action::openMain, ""}, separator, {Action::quit, ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::statusMenuItems(c.labels), c.items) << QStringList(c.labels.values()).join(u'|').toStdString();
}

TEST(StatusMenu, RepeatedUpdatesKeepOneIconAndReplaceItsMenu)
{
    StatusMenu& status = StatusMenu::shared();
    status.update({});
    QSystemTrayIcon* item = status.item();
    ASSERT_NE(item, nullptr);
    QPointer<QMenu> first = status.menu();
    EXPECT_EQ(item->contextMenu(), first.data());
    EXPECT_EQ(item->toolTip(), QStringLiteral("Velumo"));
    EXPECT_EQ(shownTitles(*first), (QStringList{"Open Velumo", "-", "Quit Velumo"}));

    status.update({{"open", "Tom & Jerry"}, {"panel", "A&B"}, {"panelKey", "Ctrl+&"}});
    EXPECT_EQ(status.item(), item);
    EXPECT_EQ(item->contextMenu(), status.menu());
    EXPECT_NE(status.menu(), first.data());
    // "&" is shown as it is, not taken as a mnemonic mark.
    EXPECT_EQ(shownTitles(*status.menu()), (QStringList{"Tom & Jerry", "A&B    Ctrl+&", "-", "Quit Velumo"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(topLevels.begin(), topLevels.end(),
                            [](QWidget* widget) { return widget->objectName() == QLatin1String("statusMenu"); }),
              1);
}

TEST(StatusMenu, OpenShowsTheWindowAndThePanelItemCallsTheApplication)
{
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    kit::BinaryMessenger::link(appEnd, hostEnd);
    int panelCalls = 0;
    const kit::MethodChannel::CallHandler countPanelCalls = [&](kit::MethodCall call) -> QCoro::Task<QVariant> {
        EXPECT_EQ(call.method, QStringLiteral("statusQuickPanel"));
        EXPECT_TRUE(call.arguments.isNull());
        ++panelCalls;
        co_return QVariant();
    };
    const kit::MethodChannel answering(QStringLiteral("velumo/platform"), &appEnd);
    answering.setMethodCallHandler(countPanelCalls);
    const kit::MethodChannel hostChannel(QStringLiteral("velumo/platform"), &hostEnd);
    auto window = std::make_unique<QWidget>();

    StatusMenu& status = StatusMenu::shared();
    status.setWindow(window.get());
    status.update({{"panel", "Quick Panel"}});
    const QList<QAction*> actions = status.menu()->actions();
    ASSERT_EQ(actions.size(), 4);

    actions[0]->trigger();
    EXPECT_TRUE(window->isVisible());
    window->hide();
    Q_EMIT status.item()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isVisible());

    // Without a channel the panel item does nothing; with one it sends a call and does not wait.
    status.setChannel(nullptr);
    actions[1]->trigger();
    status.setChannel(&hostChannel);
    actions[1]->trigger();
    EXPECT_EQ(panelCalls, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelCalls == 1; }, 30000));

    // An application that does not answer the call ("not implemented") is no failure of the menu's: nothing
    // is reported, and the item calls again the next time.
    const Warnings warnings;
    int unanswered = 0;
    appEnd.setMessageHandler(QStringLiteral("velumo/platform"),
                             [&](QByteArray) -> QCoro::Task<kit::BinaryMessenger::Reply> {
                                 ++unanswered;
                                 co_return std::nullopt;
                             });
    actions[1]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unanswered == 1; }, 30000));
    answering.setMethodCallHandler(countPanelCalls);
    actions[1]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelCalls == 2; }, 30000));
    // The menu's call ends a turn after its answer; a message sent after it is answered after it has ended.
    bool later = false;
    kit::spawn([](kit::BinaryMessenger& end, bool& answered) -> QCoro::Task<> {
        const QString channel = QStringLiteral("velumo/none");
        const QByteArray message;
        co_await end.send(channel, message);
        answered = true;
    }(hostEnd, later));
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 30000));
    EXPECT_EQ(warnings.lines(), QStringList());

    // Gone windows are not brought back: no window shows.
    window.reset();
    const auto shownWindows = [] {
        QWidgetList shown = QApplication::topLevelWidgets();
        shown.erase(std::remove_if(shown.begin(), shown.end(), [](QWidget* widget) { return !widget->isVisible(); }), shown.end());
        return shown;
    };
    const QWidgetList shownBefore = shownWindows();
    actions[0]->trigger();
    EXPECT_EQ(shownWindows(), shownBefore);
    status.setChannel(nullptr);
}

TEST(StatusMenu, QuitEndsTheEventLoopThroughTheApplicationsQuitAndTakesTheIconDown)
{
    StatusMenu& status = StatusMenu::shared();
    status.update({});
    bool aboutToQuit = false;
    const auto connection = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { aboutToQuit = true; });
    QTimer::singleShot(0, [&] { status.menu()->actions().last()->trigger(); });
    EXPECT_EQ(QApplication::exec(), 0);
    QObject::disconnect(connection);
    EXPECT_TRUE(aboutToQuit);
    EXPECT_EQ(status.item(), nullptr);
    EXPECT_EQ(status.menu(), nullptr);
}

TEST(StatusMenu, IconIsARoundedSquareWithAnIInTheInkOfThePanel)
{
    for (const bool darkPanel : {false, true}) {
        const QImage image = host::statusIconImage(darkPanel, 36);
        ASSERT_EQ(image.size(), QSize(36, 36));
        const QRgb ink = darkPanel ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        // Points in the 18-unit design square, doubled.
        const auto at = [&](double x, double y) { return image.pixel(int(x * 2), int(y * 2)); };
        const auto isInk = [&](double x, double y) { return qAlpha(at(x, y)) == 255 && (at(x, y) & 0xffffff) == (ink & 0xffffff); };
        const auto isClear = [&](double x, double y) { return qAlpha(at(x, y)) == 0; };
        EXPECT_TRUE(isClear(0.5, 0.5));      // outside the square
        EXPECT_TRUE(isInk(2.25, 9));         // its left side
        EXPECT_TRUE(isInk(9, 15.75));        // its bottom side
        EXPECT_TRUE(isClear(5, 9));          // inside, left of the letter
        EXPECT_TRUE(isInk(9, 5.8));          // the dot, above
        EXPECT_TRUE(isClear(9, 7.6));        // the gap between dot and stem
        EXPECT_TRUE(isInk(9, 11));           // the stem, below
        EXPECT_TRUE(isClear(9, 14.2));       // below the stem
    }
}
