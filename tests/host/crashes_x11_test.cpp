// Faults that ended the program in real use, met again with real X input (tests/support/real_session.h).

#include "support/real_session.h"

#include <gtest/gtest.h>

using namespace velumo::test;

namespace {

const QByteArray kShortPage = "# Short\n\nA short page.\n";

} // namespace

// The rich-text editor is rebuilt while the pointer rests on it (Edit and Source, the lock): the pointer
// leaving the dying editor must not reach its copy buttons, which are already gone. Each switch is known
// handled when the next one shows its editor: X delivers the keys in order.
TEST(Crashes, TheRichTextEditorGoesAwayUnderThePointer)
{
    RealSession session;
    session.library({{QStringLiteral("short.md"), kShortPage}});
    session.launch();
    session.click(QStringLiteral("page:short.md"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+e"));
    session.waitForShown(QStringLiteral("sourceEditor"));
    session.key(QStringLiteral("ctrl+e"));
    session.hover(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+shift+l"));
    session.key(QStringLiteral("ctrl+e"));
    session.waitForShown(QStringLiteral("sourceEditor"));
    session.quit();
}

// File › Close Library right after typing, within the autosave delay, in either mode: the typed text
// reaches the file and the welcome page shows.
TEST(Crashes, CloseLibraryRightAfterTyping)
{
    RealSession session;
    const QString page = session.library({{QStringLiteral("short.md"), kShortPage}}) + QStringLiteral("/short.md");
    session.launch();
    const auto closeLibrary = [&] {
        session.click(QStringLiteral("menu:file"));
        session.click(QStringLiteral("menu:closeLibrary"));
        session.waitForShown(QStringLiteral("welcomePage"));
    };

    session.click(QStringLiteral("page:short.md"));
    session.click(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" One"));
    closeLibrary();
    session.waitForFile(page, "# Short\n\nA short page. One\n");

    session.click(QStringLiteral("recent:library"));
    session.key(QStringLiteral("ctrl+e"));
    session.click(QStringLiteral("page:short.md"));
    session.click(QStringLiteral("sourceEditor"));
    session.key(QStringLiteral("ctrl+End Up End"));
    session.type(QStringLiteral(" two"));
    closeLibrary();
    session.waitForFile(page, "# Short\n\nA short page. One two\n");
    session.quit();
}
