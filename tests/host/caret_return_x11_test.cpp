// Where the keys go after a step that takes the focus away from the editor for a moment, met with real X
// input (tests/support/real_session.h): a dialog answered or cancelled, the quick panel shown and dismissed
// or opening a page at a match. Each case puts the caret at the end of a page in one of the editors, takes
// its step and types on as soon as the step has visibly ended; the typed text must reach the page file where
// the caret was (or, after the panel opened a page at a match, in place of the match).

#include "support/real_session.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velumo::test;

namespace {

const QByteArray kShortPage = "# Short\n\nA short page.\n";
const QByteArray kOtherPage = "# Other\n\nA haystack here.\n";

struct CaretCase {
    const char* name;
    bool source;   // the caret is in the source editor (else in the rich-text editor)
    std::function<void(RealSession&)> step;
    QString file;  // the page file the typing reaches
    QList<QByteArray> wanted;   // what that file holds afterwards, in this order
};

void PrintTo(const CaretCase& c, std::ostream* out) { *out << c.name; }

void answerPrompt(RealSession& session, const QString& text)
{
    session.waitForFocus(QStringLiteral("promptName:field"));
    session.key(QStringLiteral("ctrl+a"));
    session.type(text);
    session.key(QStringLiteral("Return"));
    session.waitForGone(QStringLiteral("promptName"));
}

void cancelPrompt(RealSession& session)
{
    session.waitForFocus(QStringLiteral("promptName:field"));
    session.key(QStringLiteral("Escape"));
    session.waitForGone(QStringLiteral("promptName"));
}

void showPanel(RealSession& session)
{
    session.key(QStringLiteral("ctrl+alt+space"));
    session.waitUntil(QStringLiteral("the quick panel to be active"), [&] { return session.status()["window"] != "mainWindow"; });
    session.waitForFocus(QStringLiteral("panelSearch"));
}

void waitForMainWindow(RealSession& session)
{
    session.waitUntil(QStringLiteral("the main window to be active"), [&] { return session.status()["window"] == "mainWindow"; });
}

const QList<CaretCase>& cases()
{
    static const QList<CaretCase> all{
        {"LinkFromTheRichToolbar", false,
         [](RealSession& s) {
             s.clickToolbarItem(QStringLiteral("fmt:link"));
             answerPrompt(s, QStringLiteral("Target"));
         },
         QStringLiteral("short.md"), {"A short page.[[Target]] next"}},
        {"TagAddedInTheRichEditor", false,
         [](RealSession& s) {
             s.click(QStringLiteral("addTag"));
             s.waitForFocus(QStringLiteral("tagField"));
             s.type(QStringLiteral("alpha"));
             s.key(QStringLiteral("Return"));
             s.waitForShown(QStringLiteral("tag:alpha"));
         },
         QStringLiteral("short.md"), {"alpha", "A short page. next"}},
        {"RenameFromThePageCardsMenu", false,
         [](RealSession& s) {
             s.rightClick(QStringLiteral("page:short.md"));
             s.click(QStringLiteral("rename"));
             answerPrompt(s, QStringLiteral("Renamed"));
             s.waitForShown(QStringLiteral("page:Renamed.md"));
         },
         QStringLiteral("Renamed.md"), {"A short page. next"}},
        {"RenameFromThePageCardsMenuInSource", true,
         [](RealSession& s) {
             s.rightClick(QStringLiteral("page:short.md"));
             s.click(QStringLiteral("rename"));
             answerPrompt(s, QStringLiteral("Renamed"));
             s.waitForShown(QStringLiteral("page:Renamed.md"));
         },
         QStringLiteral("Renamed.md"), {"A short page.\n next"}},
        {"NewPageCancelled", false, [](RealSession& s) { s.key(QStringLiteral("ctrl+n")); cancelPrompt(s); },
         QStringLiteral("short.md"), {"A short page. next"}},
        {"NewPageCancelledInSource", true, [](RealSession& s) { s.key(QStringLiteral("ctrl+n")); cancelPrompt(s); },
         QStringLiteral("short.md"), {"A short page.\n next"}},
        {"NewFolderCancelled", false, [](RealSession& s) { s.key(QStringLiteral("ctrl+shift+n")); cancelPrompt(s); },
         QStringLiteral("short.md"), {"A short page. next"}},
        {"NewLibraryCancelled", false,
         [](RealSession& s) {
             s.click(QStringLiteral("libraryHeader"));
             s.click(QStringLiteral("new"));
             s.waitUntil(QStringLiteral("the folder dialog"), [&] { return s.status()["window"] != "mainWindow"; });
             s.key(QStringLiteral("Escape"));
             waitForMainWindow(s);
         },
         QStringLiteral("short.md"), {"A short page. next"}},
        {"QuickPanelOpensAPageAtAMatch", false,
         [](RealSession& s) {
             showPanel(s);
             s.type(QStringLiteral("haystack"));
             s.waitForShown(QStringLiteral("panelMatch:0"));
             s.key(QStringLiteral("Return"));
             waitForMainWindow(s);
         },
         QStringLiteral("other.md"), {"A  next here."}},
        {"QuickPanelOpensAPageAtAMatchInSource", true,
         [](RealSession& s) {
             showPanel(s);
             s.type(QStringLiteral("haystack"));
             s.waitForShown(QStringLiteral("panelMatch:0"));
             s.key(QStringLiteral("Return"));
             waitForMainWindow(s);
         },
         QStringLiteral("other.md"), {"A  next here."}},
        {"QuickPanelDismissedWithEscape", false,
         [](RealSession& s) {
             showPanel(s);
             s.key(QStringLiteral("Escape"));
             waitForMainWindow(s);
         },
         QStringLiteral("short.md"), {"A short page. next"}},
        {"QuickPanelDismissedWithTheHotkeyInSource", true,
         [](RealSession& s) {
             showPanel(s);
             s.key(QStringLiteral("ctrl+alt+space"));
             waitForMainWindow(s);
         },
         QStringLiteral("short.md"), {"A short page.\n next"}},
    };
    return all;
}

class CaretReturns : public testing::TestWithParam<CaretCase> {};

} // namespace

TEST_P(CaretReturns, TypingGoesOnWhereTheCaretWas)
{
    const CaretCase& c = GetParam();
    RealSession session;
    const QString root = session.library({{QStringLiteral("short.md"), kShortPage}, {QStringLiteral("other.md"), kOtherPage}});
    session.launch();
    session.click(QStringLiteral("page:short.md"));
    if (c.source)
        session.key(QStringLiteral("ctrl+e"));
    const QString editor = c.source ? QStringLiteral("sourceEditor") : QStringLiteral("wysiwyg:editor");
    session.click(editor);
    session.key(QStringLiteral("ctrl+End"));
    // The pointer rests over the editor, as a writer's does.
    session.hover(editor);

    c.step(session);
    session.type(QStringLiteral(" next"));
    session.waitForFile(root + QLatin1Char('/') + c.file, [&](const QByteArray& bytes) { return inOrder(bytes, c.wanted); });
    session.quit();
}

INSTANTIATE_TEST_SUITE_P(AfterEachStep, CaretReturns, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<CaretCase>& info) { return std::string(info.param.name); });
