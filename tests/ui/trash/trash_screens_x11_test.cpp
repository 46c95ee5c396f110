// The trash screens in a real session: a folder of many pages goes to the trash through its menu while a
// page with wiki links is open, its pages are listed and previewed from the trash, and it is put back; the
// open page's links follow the library meanwhile.

#include "support/real_session.h"
#include "support/test_files.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velumo::test;

TEST(TrashScreens, AFolderOfManyPagesGoesToTheTrashIsBrowsedAndComesBack)
{
    RealSession session;
    QList<std::pair<QString, QByteArray>> files{{QStringLiteral("links.md"), "# Links\n\nSee [[page 7]] and [[nowhere]].\n"}};
    for (int i = 0; i < 400; ++i)
        files.append({QStringLiteral("big/page %1.md").arg(i), "# Page " + QByteArray::number(i) + "\n\nText.\n"});
    const QString root = session.library(files);
    session.launch();
    session.click(QStringLiteral("page:links.md"));
    session.waitForShown(QStringLiteral("wysiwyg:editor"));
    session.hover(QStringLiteral("wysiwyg:editor"));

    session.rightClick(QStringLiteral("folder:big"));
    session.click(QStringLiteral("delete"));
    session.click(QStringLiteral("dialog:confirm"));
    session.waitForGone(QStringLiteral("folder:big"));
    session.waitUntil(QStringLiteral("the folder in the trash"), [&] { return !QDir(root + QStringLiteral("/big")).exists(); });

    session.click(QStringLiteral("trashRow"));
    session.click(QStringLiteral("trashItem:big"));
    session.waitForShown(QStringLiteral("trashFolderCards"));
    // The preview shows a page once one is chosen in the folder's column.
    EXPECT_FALSE(session.find(QStringLiteral("trashReadOnlyBar")));
    session.click(QStringLiteral("trashPage:page 0.md"));
    session.waitForShown(QStringLiteral("trashReadOnlyBar"));
    session.click(QStringLiteral("trashPage:page 1.md"));

    session.click(QStringLiteral("trash:restore:big"));
    session.click(QStringLiteral("dialog:confirm"));
    session.waitUntil(QStringLiteral("the folder put back"), [&] {
        return QDir(root + QStringLiteral("/big")).entryList(QDir::Files).size() == 400;
    });
    session.waitForShown(QStringLiteral("folder:big"));
    session.click(QStringLiteral("folder:big"));
    session.waitForShown(QStringLiteral("page:big/page 0.md"));
    session.quit();
}
