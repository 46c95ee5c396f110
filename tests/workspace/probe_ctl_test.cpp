// velumo-probe ctl, run as a separate process over a script of controller operations.
#include "support/probe_run.h"
#include "support/test_files.h"

#include "kit/json/json.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

// The probe prints one JSON line for each script operation, waits included, so line(i) answers the
// i-th operation counted from 0: line(4) belongs to movePage.
TEST(ProbeCtl, RunsAScriptAndPrintsEachAnswerWithNotificationsAndState)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/lib";
    writeFile(root + "/a.md", "see [[sub/b]]\n");
    writeFile(root + "/sub/b.md", "bee\n");
    // An operation takes bare text, or a JSON array when it has several arguments. A page is
    // written as @ and its path.
    writeFile(dir.path() + "/script", ("openLibrary " + root + "\nwait\nselectFolder\n"
                                       "createFolder [\"\", \"dest\"]\nmovePage [\"@sub/b.md\", \"dest\"]\nwait\n"
                                       "setQuery bee\nopenLibrary " + dir.path() + "/missing/.x\n").toUtf8());

    const ProbeRun run = probe({"ctl", "--appdata", dir.path() + "/data", "--script", dir.path() + "/script"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QList<QByteArray> lines = run.lines();
    // Fatal on purpose: the checks below index into the list and would run past its end if an
    // answer were missing.
    ASSERT_EQ(lines.size(), 8);
    const auto line = [&](int i) { return kit::parseJson(lines[i]); };

    EXPECT_EQ(line(0)["answer"], true);
    EXPECT_GE(line(0)["notifications"], 2);
    EXPECT_EQ(line(2)["notifications"], 1);
    EXPECT_EQ(line(3)["answer"], "dest");
    EXPECT_EQ(line(3)["state"]["folders"], kit::Json::array({"dest", "sub"}));
    EXPECT_EQ(line(4)["answer"], true);
    // a.md holds the only link to the moved page, so both numbers are 1.
    EXPECT_EQ(line(4)["state"]["linkReport"], kit::Json::array({1, 1}));
    EXPECT_EQ(readFile(root + "/a.md"), "see [[dest/b]]\n");
    // Only b.md contains "bee", and the hit carries its new path, so the search has followed the
    // move.
    EXPECT_EQ(line(6)["state"]["hits"], kit::Json::array({"dest/b.md"}));
    // The failed open is an ordinary answer: the probe still ended with code 0, as asserted above.
    EXPECT_EQ(line(7)["answer"], false);
    EXPECT_TRUE(line(7)["state"]["error"].is_string());
}

TEST(ProbeCtl, OrdersAndPicksPagesAndChangesAppearance)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/lib";
    // Times are passed in microseconds, so this is one second.
    const qint64 second = 1000000;
    const char* names[] = {"a", "b", "c"};
    const qint64 times[] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        writeFile(root + "/n/" + names[i] + ".md", names[i]);
        setModified(root + "/n/" + names[i] + ".md", 1700000000 * second + times[i] * second);
    }
    writeFile(dir.path() + "/script", ("openLibrary " + root + "\nwait\nselectFolder n\norderedPages n\n"
                                       "clickPage @n/b.md\nclickPage [\"@n/a.md\", \"shift\"]\n"
                                       "setLanguage zh\nsetBodyFont system\n").toUtf8());

    const ProbeRun run = probe({"ctl", "--appdata", dir.path() + "/data", "--script", dir.path() + "/script"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QList<QByteArray> lines = run.lines();
    ASSERT_EQ(lines.size(), 8);
    const auto line = [&](int i) { return kit::parseJson(lines[i]); };

    // Newest first: b is at +3 s, c at +2 s and a at +1 s.
    EXPECT_EQ(line(3)["answer"], kit::Json::array({"n/b.md", "n/c.md", "n/a.md"}));
    EXPECT_EQ(line(4)["state"]["page"], "n/b.md");
    // The shift click picks the range in displayed order: from b over c to a is three pages, where
    // by name a and b would be neighbours.
    EXPECT_EQ(line(5)["state"]["picked"].size(), 3u);
    EXPECT_EQ(line(5)["notifications"], 1);
    EXPECT_EQ(line(6)["state"]["language"], "zh");
    // Appearance changes have a counter of their own and leave the ordinary one at 0.
    EXPECT_EQ(line(6)["appearanceNotifications"], 1);
    EXPECT_EQ(line(6)["notifications"], 0);
    EXPECT_EQ(line(7)["state"]["bodyFont"], "system");
}
