// Markdown typed in Edit mode with real keys becomes headings, lists and marks, and the page file holds it
// as Markdown, not as escaped text.

#include "support/real_session.h"

#include <gtest/gtest.h>

using namespace velumo::test;

TEST(RealSession, MarkdownTypedInEditModeIsSavedAsMarkdown)
{
    RealSession session;
    const QString page = session.library({{QStringLiteral("new.md"), ""}}) + QStringLiteral("/new.md");
    session.launchOnPage(QStringLiteral("new.md"));
    session.type(QStringLiteral("# Title"));
    session.key(QStringLiteral("Return"));
    session.type(QStringLiteral("- item **b**"));
    session.waitForFile(page, "# Title\n\n- item **b**\n");
    // One undo gives back the characters as typed, which the file then holds escaped.
    session.key(QStringLiteral("ctrl+z"));
    session.waitForFile(page, "# Title\n\n- item \\*\\*b\\*\\*\n");
    session.quit();
}
