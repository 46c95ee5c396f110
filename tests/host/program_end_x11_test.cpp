// What is left unsaved when the program ends, in a real session (tests/support/real_session.h): the program
// ends as Quit does and starts again.

#include "support/real_session.h"
#include "support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace velumo::test;

namespace {

// A Snipora export of `snippets` snippets, each with one small Markdown file.
QByteArray exportOf(int snippets)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<database>\n"
                     "<databaseInfo><version>134481920</version></databaseInfo>\n"
                     "<object type=\"FOLDER\" id=\"f\"><attribute name=\"name\" type=\"string\">Notes</attribute></object>\n";
    for (int i = 0; i < snippets; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "<object type=\"SNIPPET\" id=\"s" + n + "\"><attribute name=\"name\" type=\"string\">Note " + n
               + "</attribute><relationship name=\"list\" type=\"1/1\" destination=\"LIST\" idrefs=\"f\"></relationship>"
                 "<relationship name=\"assets\" type=\"0/0\" destination=\"ASSET\" idrefs=\"a" + n + "\"></relationship></object>\n"
                 "<object type=\"ASSET\" id=\"a" + n + "\"><attribute name=\"path\" type=\"string\">note.md</attribute>"
                 "<attribute name=\"content\" type=\"binary\">IyBOb3RlCg==</attribute></object>\n";
    }
    return xml + "</database>\n";
}

// The import's staging folders in `folder` and the files in them.
std::pair<int, int> stagingIn(const QString& folder)
{
    const QStringList stagings = QDir(folder).entryList({QStringLiteral(".velumo-import-*")}, QDir::Dirs | QDir::Hidden);
    int files = 0;
    for (const QString& staging : stagings) {
        QDirIterator it(folder + QLatin1Char('/') + staging, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        for (; it.hasNext(); it.next())
            ++files;
    }
    return {int(stagings.size()), files};
}

} // namespace

// A note typed in the quick panel and left there is back in the panel at the next start, and nothing of it
// reached the library.
TEST(ProgramEnd, TheQuickNoteLeftInThePanelIsBackAtTheNextStart)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("a.md"), "# A\n"}});
    session.launch();
    session.waitForFile(session.home() + QStringLiteral("/velumo.log"), [](const QByteArray& bytes) { return bytes.contains("Quick panel ready"); });
    session.key(QStringLiteral("ctrl+alt+space"));
    session.waitForFocus(QStringLiteral("panelSearch"));
    session.key(QStringLiteral("Tab"));
    session.waitForFocus(QStringLiteral("panelCapture"));
    session.type(QStringLiteral("Left in the panel 记一笔"));
    session.waitUntil(QStringLiteral("the note typed"), [&] { return session.text(QStringLiteral("panelCapture")).endsWith(QStringLiteral("记一笔")); });
    session.quit();

    session.launch();
    session.waitForFile(session.home() + QStringLiteral("/velumo.log"), [](const QByteArray& bytes) { return bytes.count("Quick panel ready") == 2; });
    session.key(QStringLiteral("ctrl+alt+space"));
    session.waitForFocus(QStringLiteral("panelCapture"));
    EXPECT_EQ(session.text(QStringLiteral("panelCapture")), QStringLiteral("Left in the panel 记一笔"));
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("a.md")});
    session.quit();
}

// The last save fails (the page's name leaves no room for the temporary file a save writes first) and the
// program ends: the next start names the copy that holds the typed words, in the library's window.
TEST(ProgramEnd, AFailingLastSaveIsNamedAtTheNextStart)
{
    RealSession session;
    const QString name = QString(250, QLatin1Char('n')) + QStringLiteral(".md");
    session.library({{name, "# Page\n\nText\n"}});
    session.launchOnPage(name);
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" typed last"));
    session.waitUntil(QStringLiteral("the save to fail"), [&] { return session.text(QStringLiteral("saveState")).startsWith(QStringLiteral("Save failed")); });
    // The reason, in the window's words, before the page's path.
    EXPECT_EQ(session.text(QStringLiteral("saveState")),
              QStringLiteral("Save failed: The file name is too long: ") + session.home() + QStringLiteral("/library/") + name);
    session.quit();

    const QFileInfoList copies = QDir(session.appData() + QStringLiteral("/recovery")).entryInfoList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(readFile(copies.first().filePath()).contains("Text typed last"));
    session.launch();
    session.waitForShown(QStringLiteral("errorBanner:text"));
    const QString told = session.text(QStringLiteral("errorBanner:text"));
    EXPECT_TRUE(told.contains(QStringLiteral("your last changes are kept in ") + copies.first().filePath())) << told.toStdString();
    session.quit();
}

// The program ends (as at a logout: SIGTERM) while an import as a new library writes its files: the next start
// removes the hidden staging folder it left in the chosen folder and says that the import did not finish.
TEST(ProgramEnd, AnImportCutShortIsClearedAndToldAtTheNextStart)
{
    RealSession session;
    const QString exported = session.home() + QStringLiteral("/notes.snxml");
    writeFile(exported, exportOf(20000));
    ASSERT_TRUE(QDir().mkpath(session.home() + QStringLiteral("/Imported")));
    const QString target = QFileInfo(session.home() + QStringLiteral("/Imported")).canonicalFilePath();
    session.launch();
    session.click(QStringLiteral("importSnipora"));
    session.click(QStringLiteral("importChooseFile"));
    session.waitUntil(QStringLiteral("the file dialog"), [&] { return session.focus().contains(QStringLiteral("fileNameEdit")); });
    session.type(exported);
    session.key(QStringLiteral("Return"));
    session.waitUntil(QStringLiteral("the file chosen"), [&] { return !session.focus().contains(QStringLiteral("fileNameEdit")); });
    session.click(QStringLiteral("importNext"));
    session.waitForShown(QStringLiteral("importStart"));
    session.click(QStringLiteral("importStart"));
    session.waitUntil(QStringLiteral("the folder dialog"), [&] { return session.focus().contains(QStringLiteral("fileNameEdit")); });
    session.type(target);
    session.key(QStringLiteral("Return"));
    session.waitUntil(QStringLiteral("the import to write"), [&] { return stagingIn(target).second > 0; }, 120000);
    session.quit();
    const auto [left, files] = stagingIn(target);
    ASSERT_EQ(left, 1) << "the import ended before the program did";
    ASSERT_GT(files, 0);

    session.launch();
    const QString told = session.text(QStringLiteral("welcomeError"));
    EXPECT_EQ(told, QStringLiteral("The import into %1 did not finish: the program ended during it. Its unfinished files "
                                   "were removed.").arg(target));
    EXPECT_EQ(stagingIn(target), std::make_pair(0, 0));
    session.quit();
}
