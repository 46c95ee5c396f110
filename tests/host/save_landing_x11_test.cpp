// Keys typed at once after a step while the autosave (600 ms after the last key) lands, with real X input
// (tests/support/real_session.h). The page has been shown in Source once, so the first save after the switch
// also changes what the editors offer (the undo across the two view modes). Each case types a word, takes its
// step at once, waits with the step still up until the word is on disk, ends the step and types the next word
// at once: both words must reach the page file where the caret was, and nothing else may have happened.

#include "support/real_session.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

using namespace velumo::test;

namespace {

const QByteArray kPage = "# Alpha\n\nStart.\n";

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString editorKey(bool source)
{
    return source ? QStringLiteral("sourceEditor") : QStringLiteral("wysiwyg:editor");
}

// A session on alpha.md, whose last line the writer extends word by word.
class Writer {
public:
    explicit Writer(RealSession& session) : m_session(session)
    {
        m_root = session.library({{QStringLiteral("alpha.md"), kPage}, {QStringLiteral("notes/beta.md"), "# Beta\n"}});
        session.launchOnPage(QStringLiteral("alpha.md"));
        session.waitForFocus(editorKey(false));
    }

    QString page() const { return m_root + QStringLiteral("/alpha.md"); }

    // Types a word in Edit, switches to Source and stays there or types a word there too and switches back:
    // the editor shown has nothing to undo yet and offers the undo across to the other mode until its first
    // save. The caret is at the end of the last line.
    void arm(bool source)
    {
        toEnd();
        type(QStringLiteral(" e"));
        waitForSaved();
        switchMode();
        if (!source) {
            type(QStringLiteral(" s"));
            waitForSaved();
            switchMode();
        }
    }

    // Back in Edit for the next case.
    void disarm()
    {
        if (m_source)
            switchMode();
    }

    // Types `text` at the caret, which stands at the end of the last line.
    void type(const QString& text)
    {
        m_session.type(text);
        m_typed += text.toUtf8();
    }

    QByteArray expected() const { return m_above + "# Alpha\n\nStart." + m_typed + "\n"; }

    // Another program puts `lines` at the top of the page file; waits until the editor shows them.
    void addAbove(const QByteArray& lines)
    {
        m_above = lines + m_above;
        QFile file(page());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(expected()) != expected().size())
            throw SessionFailure("cannot write the page");
        file.close();
        // The status bar counts the characters without white space.
        const QString count = QStringLiteral("%1 characters").arg(QString::fromUtf8(expected()).remove(QRegularExpression(QStringLiteral("\\s"))).size());
        m_session.waitUntil(QStringLiteral("the editor showing the change"), [&] {
            return QString::fromStdString(m_session.tree().dump()).contains(count);
        });
    }

    // Waits until the typed words are on disk and the program has taken in the save.
    void waitForSaved()
    {
        m_session.waitForFile(page(), expected());
        m_session.waitForIdle();
    }

private:
    void switchMode()
    {
        m_source = !m_source;
        m_session.key(QStringLiteral("ctrl+e"));
        m_session.waitForFocus(editorKey(m_source));
        toEnd();
    }

    // The source editor's last line is the empty one after the page's final line break.
    void toEnd() { m_session.key(m_source ? QStringLiteral("ctrl+End Left") : QStringLiteral("ctrl+End")); }

    RealSession& m_session;
    QString m_root;
    QByteArray m_typed;
    QByteArray m_above;
    bool m_source = false;
};

struct StepCase {
    const char* name;
    bool source;   // the step is taken in Source (else in Edit, once Source has been used)
    std::function<void(RealSession&, Writer&)> open;   // opens the menu or popup at once after typing
    std::function<void(RealSession&)> close;            // closes it
};

void waitForPopup(RealSession& session, const char* key)
{
    session.waitUntil(QString::fromLatin1(key) + QStringLiteral(" to open"), [&] { return session.status()["popup"] == key; });
}

void waitForAnyPopup(RealSession& session)
{
    session.waitUntil(QStringLiteral("a popup to open"), [&] { return !session.status()["popup"].is_null(); });
}

void waitForNoPopup(RealSession& session)
{
    session.waitUntil(QStringLiteral("the popup to close"), [&] { return session.status()["popup"].is_null(); });
}

void escapes(RealSession& session, int count)
{
    for (int i = 0; i < count; ++i)
        session.key(QStringLiteral("Escape"));
}

// Plays each case in one session: type, step, the save lands, close, type on.
void playSteps(const QList<StepCase>& cases, bool checkSettings)
{
    RealSession session;
    Writer writer(session);
    const QString settings = session.appData() + QStringLiteral("/settings.json");
    int n = 0;
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        writer.arm(c.source);
        const QByteArray settingsBefore = readBytes(settings);
        writer.type(QStringLiteral(" w%1").arg(++n));
        c.open(session, writer);
        writer.waitForSaved();
        c.close(session);
        // Letters that would choose menu items if the keys went to the menu bar: File › Close library.
        writer.type(QStringLiteral(" a fact w%1").arg(++n));
        writer.waitForSaved();
        session.waitForFocus(editorKey(c.source));
        EXPECT_EQ(session.status()["window"], "mainWindow");
        EXPECT_TRUE(session.status()["popup"].is_null());
        if (checkSettings) {
            EXPECT_EQ(readBytes(settings), settingsBefore);
        }
        writer.disarm();
    }
    session.quit();
}

} // namespace

// A menu of the menu bar open while the save lands: closing it gives the keys back to the editor, and none of
// them chooses a menu item.
TEST(SaveLanding, AMenuOpenWhileTheSaveLandsGivesTheKeysBackToTheEditor)
{
    const auto altF = [](RealSession& s, Writer&) {
        s.key(QStringLiteral("alt+f"));
        waitForPopup(s, "menu:file");
    };
    // Meanwhile another program changes the page: the reload builds the rich-text editor anew.
    const auto altFThenOutside = [](RealSession& s, Writer& writer) {
        s.key(QStringLiteral("alt+f"));
        waitForPopup(s, "menu:file");
        writer.waitForSaved();
        writer.addAbove("Outside.\n\n");
    };
    const auto themeMenu = [](RealSession& s, Writer&) {
        s.key(QStringLiteral("alt+v"));
        waitForPopup(s, "menu:view");
        s.key(QStringLiteral("t"));
        waitForPopup(s, "menu:theme");
    };
    const auto clickFile = [](RealSession& s, Writer&) {
        s.click(QStringLiteral("menu:file"));
        waitForPopup(s, "menu:file");
    };
    const auto twoEscapes = [](RealSession& s) {
        escapes(s, 2);
        waitForNoPopup(s);
    };
    const auto threeEscapes = [](RealSession& s) {
        escapes(s, 3);
        waitForNoPopup(s);
    };
    const auto clickIntoText = [](RealSession& s) {
        const QRect editor = s.waitForShown(editorKey(true));
        // Below the page's last line: a click there would put the caret at the end, where it is.
        s.clickAt({editor.center().x(), editor.bottom() - 20});
        waitForNoPopup(s);
    };
    playSteps({
                  {"File by Alt+F in Source", true, altF, twoEscapes},
                  {"View › Theme in Source", true, themeMenu, threeEscapes},
                  {"File by a click in Source", true, clickFile, twoEscapes},
                  {"File by Alt+F in Edit", false, altF, twoEscapes},
                  {"File closed by a click into the text", true, altF, clickIntoText},
                  {"File by Alt+F while the page is reloaded", false, altFThenOutside, twoEscapes},
                  {"File by a click while the page is reloaded", false, [&](RealSession& s, Writer& writer) {
                       clickFile(s, writer);
                       writer.waitForSaved();
                       writer.addAbove("Outside again.\n\n");
                   }, twoEscapes},
              },
              true);
}

// A popup outside the editor (a picker, the share menu, a page's or a folder's menu) open while the save lands:
// Esc gives the caret back.
TEST(SaveLanding, APopupOpenWhileTheSaveLandsGivesTheCaretBack)
{
    const auto clickOn = [](const char* key) {
        return [key](RealSession& s, Writer&) {
            s.click(QString::fromLatin1(key));
            waitForAnyPopup(s);
        };
    };
    const auto rightClickOn = [](const char* key) {
        return [key](RealSession& s, Writer&) {
            s.rightClick(QString::fromLatin1(key));
            waitForAnyPopup(s);
        };
    };
    const auto escape = [](RealSession& s) {
        escapes(s, 1);
        waitForNoPopup(s);
    };
    playSteps({
                  {"theme picker", true, clickOn("themeButton"), escape},
                  {"font picker", true, clickOn("bodyFontButton"), escape},
                  {"language picker", true, clickOn("languageButton"), escape},
                  {"share menu", true, clickOn("shareButton"), escape},
                  {"page card menu", true, rightClickOn("page:alpha.md"), escape},
                  {"folder menu", true, rightClickOn("folder:notes"), escape},
                  {"theme picker in Edit", false, clickOn("themeButton"), escape},
                  {"page card menu while the page is reloaded", false, [&](RealSession& s, Writer& writer) {
                       rightClickOn("page:alpha.md")(s, writer);
                       writer.waitForSaved();
                       writer.addAbove("Outside.\n\n");
                   }, escape},
              },
              false);
}

// Ctrl+F at once after typing: the find box has the keys, also once the save has landed; Esc twice gives them
// back to the editor.
TEST(SaveLanding, CtrlFRightAfterTypingMovesTheKeysToTheFindBox)
{
    RealSession session;
    Writer writer(session);
    int n = 0;
    for (const bool source : {true, false}) {
        SCOPED_TRACE(source ? "Source" : "Edit");
        writer.arm(source);
        writer.type(QStringLiteral(" w%1").arg(++n));
        session.key(QStringLiteral("ctrl+f"));
        writer.waitForSaved();
        // A text the page does not hold: leaving the find selects no match, the caret stays where it was.
        session.type(QStringLiteral("zq"));
        session.waitForFocus(QStringLiteral("findField"));
        session.waitUntil(QStringLiteral("the search run"), [&] { return session.text(QStringLiteral("findCount")) == QLatin1String("No results"); });
        escapes(session, 2);
        session.waitForFocus(editorKey(source));
        writer.type(QStringLiteral(" w%1").arg(++n));
        writer.waitForSaved();
        writer.disarm();
    }
    session.quit();
}

// Another program adds lines above the caret: the next words go on where the writer was typing.
TEST(SaveLanding, AChangeFromOutsideAboveTheCaretKeepsTheCaretWithItsText)
{
    RealSession session;
    Writer writer(session);
    int n = 0;
    for (const bool source : {true, false}) {
        SCOPED_TRACE(source ? "Source" : "Edit");
        writer.arm(source);
        writer.type(QStringLiteral(" w%1").arg(++n));
        writer.waitForSaved();
        writer.addAbove(source ? "Outside in Source.\n\n" : "Outside in Edit.\n\n");
        writer.type(QStringLiteral(" w%1").arg(++n));
        writer.waitForSaved();
        writer.disarm();
    }
    session.quit();
}
