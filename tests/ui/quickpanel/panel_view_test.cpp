/*
 * Drives the quick panel's view and engine against a scripted main end joined to them by a pair of
 * linked messengers. Typing, key presses and taps go in at the view; the requests they cause cross
 * the channel, are logged as strings and are answered from tables that the tests fill. Time passes
 * only when a test advances the manual clock, and replies arrive only when the event loop is run,
 * so each step has to settle before its result is checked. Two small groups at the end check
 * highlight ranges and the choice of theme without the fixture.
 */
#include "ui/quickpanel/panel_view.h"

#include "kit/async/manual_scheduler.h"
#include "kit/async/spawn.h"
#include "kit/async/wait_for.h"
#include "support/fake_window_service.h"
#include "support/qt_print.h"
#include "support/test_files.h"
#include "ui/quickpanel/panel_engine.h"
#include "ui/quickpanel/panel_root.h"
#include "ui/quickpanel/panel_rows.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

PanelHit page(const QString& id, bool byName = true)
{
    return PanelHit{id, QStringLiteral("title ") + id, QString(), byName, false};
}

// A row without a page id; choosing it sends "create" with the title instead of "open".
PanelHit newPageRow(const QString& title)
{
    return PanelHit{std::nullopt, title, QString(), false, false};
}

// The main engine as the view sees it: every call is recorded; "search" and "matches" are answered from
// tables, or held until the test releases them.
struct PanelView_ : ::testing::Test {
    // Both ends are declared ahead of the channel and the engine, which are given their addresses.
    // Members are destroyed in reverse order, so the ends outlive their users.
    kit::BinaryMessenger mainEnd;
    kit::BinaryMessenger panelEnd;
    kit::MethodChannel main{kPanelChannel, &mainEnd};
    test::FakeWindowService windows;
    kit::ManualScheduler clock;
    std::unique_ptr<PanelEngine> engine;
    std::unique_ptr<PanelView> view;
    QStringList calls;
    QHash<QString, QList<PanelHit>> searchAnswers;
    QHash<QString, QList<PanelMatch>> matchAnswers;
    // One entry for each search that is waiting, in the order they were sent; completing an entry
    // lets that answer go out.
    QList<kit::Completer<bool>> held;
    bool holdSearches = false;
    // When empty, "capture" is answered with a null value, which the view takes as a note that was
    // not saved.
    std::optional<QString> captureAnswer = QStringLiteral("Inbox/note.md");
    qint64 window = 0;

    PanelView_()
    {
        kit::BinaryMessenger::link(mainEnd, panelEnd);
        main.setMethodCallHandler([this](kit::MethodCall call) -> QCoro::Task<QVariant> {
            const QVariantMap map = call.arguments.toMap();
            // A map is logged as method, pageId, then query or text, and a plain argument as
            // method and argument. That explains the odd spaces in the expectations: "open p1 "
            // was a map without a query, "open p2" a plain string, and "capture  draft" a map
            // without a pageId.
            calls << call.method + QLatin1Char(' ')
                    + (call.arguments.userType() == QMetaType::QVariantMap
                           ? map.value(QStringLiteral("pageId")).toString() + QLatin1Char(' ')
                                 + map.value(QStringLiteral("query"), map.value(QStringLiteral("text"))).toString()
                           : call.arguments.toString());
            if (call.method == QLatin1String("search")) {
                const QString query = call.arguments.toString();
                // The call is already logged at this point, so a test can count the searches under
                // way before it releases one. The answer is looked up after the wait, from the
                // table as it is then.
                if (holdSearches) {
                    kit::Completer<bool> gate;
                    // The list keeps a copy of the completer; completing that copy resumes the
                    // wait on the next line.
                    held.append(gate);
                    co_await gate;
                }
                QVariantList list;
                for (const PanelHit& hit : searchAnswers.value(query))
                    list << hit.toMap();
                co_return list;
            }
            if (call.method == QLatin1String("matches")) {
                QVariantList list;
                for (const PanelMatch& match : matchAnswers.value(map.value(QStringLiteral("pageId")).toString()))
                    list << match.toMap();
                co_return list;
            }
            if (call.method == QLatin1String("capture"))
                co_return captureAnswer ? QVariant(*captureAnswer) : QVariant();
            if (call.method == QLatin1String("folders")) {
                QVariantMap answer;
                // The first folder is the empty string, and the view must pass it on rather than
                // drop it.
                answer.insert(QStringLiteral("folders"), QStringList{QString(), QStringLiteral("Inbox"), QStringLiteral("work")});
                answer.insert(QStringLiteral("inbox"), QStringLiteral("Inbox"));
                co_return answer;
            }
            co_return {};
        });
        window = windows.addWindow(QStringLiteral("velumo.subwindow"));
        windows.setDisplays({{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000), true}});
        engine = std::make_unique<PanelEngine>(&panelEnd, &windows, &clock);
        view = std::make_unique<PanelView>(*engine, &clock);
        // The view is attached before "init" delivers the window id, so both are in place by the
        // time the constructor returns.
        engine->start(view.get());
        kit::waitFor(main.invokeMethod(QStringLiteral("init"), window));
        view->resize(680, 600);
        view->setHasLibrary(true);
        settle();
        // Drops the requests made during start-up, so a test's log holds only what the test itself
        // caused.
        calls.clear();
    }

    ~PanelView_() override
    {
        // The view was built on a reference to the engine and therefore has to go first.
        view.reset();
        engine.reset();
    }

    void settle()
    {
        // Handling one event can queue another, for example a reply that leads to the next
        // request, so a single pass is not enough. Six is a fixed limit: a longer chain of calls
        // would need more passes.
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }

    QLineEdit* query() const { return view->findChild<QLineEdit*>(QStringLiteral("panelSearch")); }
    QPlainTextEdit* note() const { return view->findChild<QPlainTextEdit*>(QStringLiteral("panelCapture")); }

    void type(const QString& text)
    {
        query()->setText(text);
        // Without this step the search would stay pending, because the manual clock does not move
        // by itself.
        clock.advanceBy(PanelView::kDebounceMs);
        settle();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* target = nullptr)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        // Delivered directly to the widget, so neither focus nor a visible window is needed. The
        // search field is the default target; note tests have to pass the note editor.
        QCoreApplication::sendEvent(target ? target : query(), &press);
        settle();
    }

    void show()
    {
        // This is a toggle, so call it only while the panel is hidden; on a visible panel it would
        // hide it.
        engine->toggle();
        settle();
    }
};

} // namespace

TEST_F(PanelView_, TypingWithinTheDebounceSendsOneSearchAndStaleAnswersAreDropped)
{
    searchAnswers[QStringLiteral("abc")] = {page(QStringLiteral("p1")), newPageRow(QStringLiteral("abc"))};
    // Each change restarts the wait, so the two pauses of 30 ms send nothing for "a" or "ab" and
    // only "abc" goes out.
    query()->setText(QStringLiteral("a"));
    clock.advanceBy(30);
    query()->setText(QStringLiteral("ab"));
    clock.advanceBy(30);
    query()->setText(QStringLiteral("abc"));
    clock.advanceBy(PanelView::kDebounceMs);
    settle();
    // The second request follows from the first: the first hit is selected as soon as the list
    // arrives, and its matching lines are fetched.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("search abc"), QStringLiteral("matches p1 abc")}));
    EXPECT_EQ(view->hits().size(), 2);

    // An answer that arrives after a newer search started is dropped.
    holdSearches = true;
    searchAnswers[QStringLiteral("old")] = {page(QStringLiteral("old"))};
    searchAnswers[QStringLiteral("new")] = {page(QStringLiteral("new"))};
    type(QStringLiteral("old"));
    type(QStringLiteral("new"));
    ASSERT_EQ(held.size(), 2);
    // The newer search is answered first and the older one after it. If the late answer were
    // accepted, the list would end up showing "old".
    held[1].complete(true);
    settle();
    held[0].complete(true);
    settle();
    ASSERT_EQ(view->hits().size(), 1);
    EXPECT_EQ(view->hits().first().pageId, QStringLiteral("new"));

    // A blank query sends nothing and empties the list.
    calls.clear();
    type(QStringLiteral("   "));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(view->hits().isEmpty());
}

TEST_F(PanelView_, ArrowsWrapThroughHitsAndMatchesAndEnterOpensAtTheSelectedLine)
{
    // Three rows have the indexes 0 to 2, so Up from 0 must land on 2 and Down from 2 on 0.
    searchAnswers[QStringLiteral("q")] = {page(QStringLiteral("p1")), page(QStringLiteral("p2")), newPageRow(QStringLiteral("q"))};
    // The last field gives the places of the query in the text as start and end, the end excluded:
    // in "a q" the q is at 2 to 3.
    matchAnswers[QStringLiteral("p1")] = {PanelMatch{0, 1, 1, QStringLiteral("a q"), {{2, 3}}},
                                          PanelMatch{4, 0, 1, QStringLiteral("q b"), {{0, 1}}}};
    show();
    type(QStringLiteral("q"));
    ASSERT_TRUE(view->matches());
    EXPECT_EQ(view->matches()->size(), 2);

    key(Qt::Key_Up);
    EXPECT_EQ(view->selected(), 2) << "up on the first selects the last";
    key(Qt::Key_Down);
    EXPECT_EQ(view->selected(), 0);
    // With Alt the arrows move through the lines of the selected page, while the selected row
    // stays where it is.
    key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(view->matchIndex(), 1) << "up on the first match selects the last";
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(view->matchIndex(), 0);
    // Leaves the second line selected, so Enter opens the page from a line other than the first.
    key(Qt::Key_Down, Qt::AltModifier);
    calls.clear();
    key(Qt::Key_Return);
    // The trailing space shows that the arguments came as a map, as for a page opened at a line.
    // The log leaves out the line itself, so this checks the page only.
    EXPECT_EQ(calls, QStringList{QStringLiteral("open p1 ")});
    EXPECT_FALSE(windows.isVisible(window));

    // Command-Enter creates a page titled with the query from any row; with an empty query nothing happens.
    show();
    calls.clear();
    key(Qt::Key_Return, Qt::ControlModifier);
    // The query was typed before the panel was hidden, so this also needs the text to survive
    // hiding and showing.
    EXPECT_EQ(calls, QStringList{QStringLiteral("create q")});
    calls.clear();
    type(QString());
    calls.clear();
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(PanelView_, ClicksShowLinesFirstAndOpenPagesWithoutLinesAtOnce)
{
    searchAnswers[QStringLiteral("q")] = {page(QStringLiteral("p1")), page(QStringLiteral("p2")), newPageRow(QStringLiteral("q"))};
    matchAnswers[QStringLiteral("p1")] = {PanelMatch{3, 0, 1, QStringLiteral("q"), {{0, 1}}}};
    show();
    type(QStringLiteral("q"));
    calls.clear();
    // p2 has no matching lines: one click opens it.
    view->tapHit(1);
    // The tap first asks for the lines of p2. The table has none, so the empty answer is what
    // triggers the open, and that needs the event loop to run.
    settle();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("matches p2 q"), QStringLiteral("open p2")}));
    show();
    calls.clear();
    view->tapHit(0);
    settle();
    // The first tap on p1 only selects it and shows its line, and the panel stays visible. The
    // second tap on the same row opens the page.
    EXPECT_EQ(calls, QStringList{QStringLiteral("matches p1 q")});
    EXPECT_TRUE(windows.isVisible(window));
    view->tapHit(0);
    settle();
    EXPECT_EQ(calls.last(), QStringLiteral("open p1 "));
    show();
    calls.clear();
    // The row without a page id opens nothing and asks for no lines; one tap creates the page.
    view->tapHit(2);
    settle();
    EXPECT_EQ(calls, QStringList{QStringLiteral("create q")});
}

TEST_F(PanelView_, EscapeClearsThenHidesTabSwitchesModesAndNotesAreSaved)
{
    show();
    type(QStringLiteral("q"));
    // The first Escape only empties the field. With the field already empty, the second one hides
    // the panel.
    key(Qt::Key_Escape);
    EXPECT_TRUE(query()->text().isEmpty());
    EXPECT_TRUE(windows.isVisible(window));
    key(Qt::Key_Escape);
    EXPECT_FALSE(windows.isVisible(window));

    show();
    key(Qt::Key_Tab);
    ASSERT_TRUE(view->noteMode());
    // The current tab is semi-bold.
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("panelTab:note"))->font().weight(), QFont::DemiBold);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("panelTab:search"))->font().weight(), QFont::Normal);
    note()->setPlainText(QStringLiteral("draft"));
    // setPlainText leaves the cursor at the start. It has to be at the end for Enter to give
    // "draft\n" further down rather than a line break before the text.
    note()->moveCursor(QTextCursor::End);
    // A note differs from a query here: one Escape hides the panel and the text is kept.
    key(Qt::Key_Escape, Qt::NoModifier, note());
    EXPECT_FALSE(windows.isVisible(window));
    show();
    EXPECT_TRUE(view->noteMode());
    EXPECT_EQ(note()->toPlainText(), QStringLiteral("draft")) << "hiding keeps the draft";

    // Enter inserts a line break; Command-Enter saves.
    key(Qt::Key_Return, Qt::NoModifier, note());
    EXPECT_EQ(note()->toPlainText(), QStringLiteral("draft\n"));
    // Makes the main end report failure. The note must then stay in the editor and the panel on
    // the screen, or the text would be lost.
    captureAnswer.reset();
    calls.clear();
    key(Qt::Key_Return, Qt::ControlModifier, note());
    EXPECT_EQ(calls, QStringList{QStringLiteral("capture  draft\n")});
    EXPECT_EQ(note()->toPlainText(), QStringLiteral("draft\n")) << "an unsaved note stays";
    EXPECT_TRUE(windows.isVisible(window));
    // A path as the answer means the note was saved, so the same keys now clear the editor and
    // hide the panel.
    captureAnswer = QStringLiteral("Inbox/draft.md");
    key(Qt::Key_Return, Qt::ControlModifier, note());
    EXPECT_TRUE(note()->toPlainText().isEmpty());
    EXPECT_FALSE(windows.isVisible(window));
    key(Qt::Key_Tab, Qt::NoModifier, note());
    EXPECT_FALSE(view->noteMode());
}

// A note left in the panel is kept on disk while it is typed: the panel of the next start shows it in quick-note
// mode, nothing of it having been sent to the library; saving it lets the draft go.
TEST_F(PanelView_, ANoteLeftInThePanelIsBackAtTheNextStartUntilItIsSaved)
{
    QTemporaryDir appData;
    const QString draftFile = appData.filePath(QStringLiteral("quick-note-draft.txt"));
    // Stands in for a restart: the old view is destroyed before the new one is built, so a draft
    // has to outlive the view that it was typed in. The engine and its data folder stay the same.
    const auto start = [&] {
        view.reset();
        view = std::make_unique<PanelView>(*engine, &clock);
        view->setHasLibrary(true);
        settle();
    };
    // The folder must be set before the view is built, since a new view looks there for a draft.
    engine->setAppDataDir(appData.path());
    start();
    EXPECT_FALSE(view->noteMode());
    key(Qt::Key_Tab);
    note()->setPlainText(QStringLiteral("first line\n第二行"));
    // Neither the clock nor the event loop runs between the edit and this check, so the draft has
    // to be written as part of the edit itself. The second line is there to check that non-ASCII
    // text is stored as UTF-8.
    EXPECT_EQ(test::readFile(draftFile), "first line\n第二行");

    start();
    EXPECT_TRUE(view->noteMode());
    EXPECT_EQ(note()->toPlainText(), QStringLiteral("first line\n第二行"));
    EXPECT_FALSE(calls.join(QLatin1Char('|')).contains(QStringLiteral("capture")));

    key(Qt::Key_Return, Qt::ControlModifier, note());
    EXPECT_EQ(calls.last(), QStringLiteral("capture  first line\n第二行"));
    EXPECT_TRUE(note()->toPlainText().isEmpty());
    // The file has to go with the saved note. If it stayed, the next start would open in note mode
    // with text that is already in the library.
    EXPECT_FALSE(QFileInfo::exists(draftFile));
    start();
    EXPECT_FALSE(view->noteMode());
}

TEST_F(PanelView_, WithoutALibraryOnlyTabAndEscapeAct)
{
    view->setHasLibrary(false);
    show();
    calls.clear();
    type(QStringLiteral("q"));
    EXPECT_TRUE(calls.isEmpty()) << "no search is sent";
    // Sent to the view itself rather than to the search field, so the view has to handle these
    // keys on its own.
    key(Qt::Key_Down, Qt::NoModifier, view.get());
    key(Qt::Key_Tab, Qt::NoModifier, view.get());
    EXPECT_TRUE(view->noteMode());
    key(Qt::Key_Escape, Qt::NoModifier, view.get());
    EXPECT_FALSE(windows.isVisible(window));
}

TEST_F(PanelView_, ShowingPlacesTheWindowAndMakesItOpaqueAfterAFrame)
{
    windows.setCursor(QPoint(10, 10));
    show();
    // The left edge centres the panel on the display: (1600 - 680) / 2 = 460. The cursor in the
    // corner does not pull the window towards it.
    EXPECT_EQ(windows.bounds(window), QRect(460, 200, 680, 672));
    EXPECT_EQ(engine->shown(), 1);
    EXPECT_EQ(windows.opacity(window), 0.0) << "transparent until its first frame is on the screen";
    clock.advanceBy(16);
    EXPECT_EQ(windows.opacity(window), 1.0);
    // Hidden within those 16 ms, it stays transparent until the next show.
    engine->hide();
    show();
    engine->hide();
    // The step to full opacity was due within this time. It must not take effect on a window
    // hidden in the meantime, or the next show would start opaque.
    clock.advanceBy(16);
    EXPECT_EQ(windows.opacity(window), 0.0);
    show();
    windows.blur(window);
    EXPECT_FALSE(windows.isVisible(window)) << "focus loss hides the panel";
    // These values come from the "folders" answer of the main end, which the view has taken over
    // by now.
    EXPECT_EQ(view->folders(), (QStringList{QString(), QStringLiteral("Inbox"), QStringLiteral("work")}));
    EXPECT_EQ(view->inbox(), QStringLiteral("Inbox"));
}

TEST(PanelRows, HighlightRunsSkipOverlappingOutOfRangeAndEmptyRanges)
{
    const QString text = QStringLiteral("abcdefghij");
    // The text has 10 characters. {0,2} is kept, {1,4} starts before 2 and is dropped, {5,5} is
    // empty, {6,8} is kept and {9,12} ends past 10. The gaps 2 to 6 and 8 to 10 become plain runs,
    // so the runs together cover the whole text once and in order.
    const QList<HighlightRun> runs = highlightRuns(text, {{0, 2}, {1, 4}, {5, 5}, {6, 8}, {9, 12}});
    EXPECT_EQ(runs, (QList<HighlightRun>{{0, 2, true}, {2, 6, false}, {6, 8, true}, {8, 10, false}}));
    // Without ranges the whole text is still returned, as one plain run.
    EXPECT_EQ(highlightRuns(text, {}), (QList<HighlightRun>{HighlightRun{0, 10, false}}));
}

TEST(PanelRoot, LookFollowsAFixedThemeOrThePlatform)
{
    PanelAppearance appearance;
    // With no theme set, the second argument decides: false gives the light palette and true the
    // dark one.
    EXPECT_EQ(resolvePanelLook(appearance, false).paletteId, QStringLiteral("xuan"));
    EXPECT_EQ(resolvePanelLook(appearance, true).paletteId, QStringLiteral("moye"));
    EXPECT_TRUE(resolvePanelLook(appearance, true).dark);
    appearance.theme = QStringLiteral("moye");
    EXPECT_TRUE(resolvePanelLook(appearance, false).dark) << "a dark fixed theme is dark whatever the platform";
    appearance.language = QStringLiteral("zh");
    EXPECT_EQ(resolvePanelLook(appearance, false).language, QStringLiteral("zh"));
}
