// The open page at the library's edges in a real session: the library's folder moved away under a page being
// typed in, and the page put in the trash right after typing.

#include "kit/json/json.h"
#include "support/real_session.h"
#include "support/test_files.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// The text of the visible control `key` in the session's tree, or none.
std::optional<QString> shownText(const kit::Json& nodes, const std::string& key)
{
    for (const kit::Json& node : nodes) {
        const auto found = node.find("key");
        if (found != node.end() && found->is_string() && found->get<std::string>() == key) {
            const auto text = node.find("text");
            return text != node.end() && text->is_string() ? QString::fromStdString(text->get<std::string>()) : QString();
        }
        if (node.contains("children"))
            if (auto found = shownText(node["children"], key))
                return found;
    }
    return std::nullopt;
}

} // namespace

// The library's parent folder is renamed (which the watcher cannot see) and the user types on: the save makes no
// folder at the old place, the library closes, and the welcome page says where the typed text is.
TEST(EditorPaneAtTheEdges, ALibraryMovedAwayWhileTypingKeepsTheTextAndTellsWhere)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("page.md"), "# Page\n\nText\n"}}, QStringLiteral("shelf/library"));
    session.launchOnPage(QStringLiteral("page.md"));
    session.key(QStringLiteral("ctrl+End"));
    ASSERT_TRUE(QDir(session.home()).rename(QStringLiteral("shelf"), QStringLiteral("moved")));
    session.type(QStringLiteral(" typed on"));

    session.waitForShown(QStringLiteral("welcomeError"));
    EXPECT_FALSE(QFileInfo::exists(root)) << "a folder was made at the library's old place";
    EXPECT_EQ(readFile(session.home() + QStringLiteral("/moved/library/page.md")), "# Page\n\nText\n");
    const QFileInfoList copies = QDir(session.appData() + QStringLiteral("/recovery")).entryInfoList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(readFile(copies.first().filePath()).contains("Text typed on"));
    const std::optional<QString> told = shownText(session.tree(), "welcomeError");
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->contains(QStringLiteral("is no longer at ") + root)) << told->toStdString();
    EXPECT_TRUE(told->contains(QStringLiteral("your last changes are kept in ") + copies.first().filePath())) << told->toStdString();
    session.quit();
}

// The page goes to the trash through its menu right after typing, and comes back with the last words.
TEST(EditorPaneAtTheEdges, ThePagePutInTheTrashRightAfterTypingComesBackWithItsLastWords)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("page.md"), "# Page\n\nText\n"}});
    session.launchOnPage(QStringLiteral("page.md"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" last words"));
    session.rightClick(QStringLiteral("page:page.md"));
    session.click(QStringLiteral("delete"));
    session.click(QStringLiteral("dialog:confirm"));
    session.waitUntil(QStringLiteral("the page in the trash"), [&] { return !QFileInfo::exists(root + QStringLiteral("/page.md")); });

    session.click(QStringLiteral("trashRow"));
    session.click(QStringLiteral("trashItem:page.md"));
    session.click(QStringLiteral("trash:restore:page.md"));
    session.click(QStringLiteral("dialog:confirm"));
    session.waitForFile(root + QStringLiteral("/page.md"), [](const QByteArray& bytes) { return bytes.contains("Text last words"); });
    EXPECT_FALSE(QDir(session.appData() + QStringLiteral("/recovery")).exists());
    session.quit();
}
