// Ending the program as a Linux user does, under openbox (no tray; tests/support/real_session.h): the window
// manager's close (Alt+F4) and File › Quit chosen by its mnemonics, in English and Chinese. Each types into
// a page just before, so the text reaches the disk only if the program writes pending edits as it ends.

#include "support/real_session.h"

#include <gtest/gtest.h>

using namespace velumo::test;

namespace {

const QByteArray kPage = "# Notes\n\nFirst line.\n";

// Opens notes.md in the rich-text editor and types `text` at its end (not yet saved: autosave waits).
QString typeIntoThePage(RealSession& session, const QString& text)
{
    const QString page = session.library({{QStringLiteral("notes.md"), kPage}}) + QStringLiteral("/notes.md");
    session.launchOnPage(QStringLiteral("notes.md"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(text);
    return page;
}

} // namespace

TEST(Closing, WithoutATrayClosingTheWindowEndsTheProgramWithTheTypedTextOnDisk)
{
    RealSession session;
    const QString page = typeIntoThePage(session, QStringLiteral(" closed 关闭"));
    session.key(QStringLiteral("alt+F4"));
    session.waitForExit();
    EXPECT_TRUE(inOrder(session.waitForFile(page, [](const QByteArray&) { return true; }), {"First line. closed 关闭"}));
}

TEST(Closing, AltFThenQQuitsInEitherLanguage)
{
    for (const char* language : {"en", "zh"}) {
        RealSession::Options options;
        options.language = QString::fromLatin1(language);
        RealSession session(options);
        const QString page = typeIntoThePage(session, QStringLiteral(" quit"));
        session.key(QStringLiteral("alt+f"));
        session.waitUntil(QStringLiteral("the File menu to open"), [&] { return session.status()["popup"] == "menu:file"; });
        session.key(QStringLiteral("q"));
        session.waitForExit();
        EXPECT_TRUE(inOrder(session.waitForFile(page, [](const QByteArray&) { return true; }), {"First line. quit"})) << language;
    }
}
