// The program as a user meets it, driven by real X input (tests/support/real_session.h): what is typed
// reaches the page file, in order, across autosave pauses.

#include "support/real_session.h"

#include <gtest/gtest.h>

using namespace velumo::test;

TEST(RealSession, TypedTextReachesThePageAcrossAutosavePauses)
{
    RealSession session;
    const QString page = session.library({{QStringLiteral("short.md"), "# Short\n\nA short page.\n"}}) + QStringLiteral("/short.md");
    session.launch();
    session.click(QStringLiteral("page:short.md"));
    session.click(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" One"));
    session.waitForFile(page, "# Short\n\nA short page. One\n");
    session.type(QStringLiteral(" two, 世界"));
    session.waitForFile(page, "# Short\n\nA short page. One two, 世界\n");
    session.quit();
}
