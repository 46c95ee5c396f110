/*
 * Drives the panel's host directly, with no panel engine or channel, over a real controller and a
 * library on disk. Searches go through the typed call, the other requests as method calls with
 * loosely typed arguments, just as a channel would deliver them. Results are then checked in three
 * places: the answer, the controller's selection and jump, and the files in the library. The main
 * window is replaced by a list that records each activation. Most tests open a library first; one
 * leaves it out to pin the empty answers.
 */
#include "quickpanel/quick_panel_host.h"

#include "support/qt_print.h"
#include "support/utf8.h"
#include "workspace/controller_fixture.h"

#include <QDir>

using namespace velumo;
using namespace velumo::test;

namespace {

// The base class has made the controller before the host is built from it. The activation callback
// captures this and appends to the list, which is declared before the host and so outlives it.
struct QuickPanelHost_ : ControllerFixture {
    QStringList activated;
    QuickPanelHost host{PanelWorkspace(*controller), [this]() -> QCoro::Task<> {
                            activated << QStringLiteral("activate");
                            co_return;
                        }};

    QList<PanelHit> search(const QString& query) { return kit::waitFor(host.search(query)); }
    // Flattens hits to one string each, so that order, folder and kind are compared in a single
    // list: "a/note" is a name match, "body (content)" came from the index, and "+No" is the row
    // that offers a new page.
    QStringList titles(const QList<PanelHit>& hits)
    {
        QStringList list;
        for (const PanelHit& hit : hits)
            list << (hit.isNewPage() ? QStringLiteral("+") : QString()) + hit.folder
                        + (hit.folder.isEmpty() ? QString() : QStringLiteral("/")) + hit.title
                        + (hit.byName || hit.isNewPage() ? QString() : QStringLiteral(" (content)"));
        return list;
    }
    QVariant call(const QString& method, const QVariant& arguments)
    {
        // The call is a temporary that lives to the end of the full expression, hence until the
        // wait is over and the handler has finished with it.
        return kit::waitFor(host.handle(kit::MethodCall{method, arguments}));
    }
};

} // namespace

TEST_F(QuickPanelHost_, SearchListsNameMatchesPrefixFirstThenContentThenTheNewPageRow)
{
    // For "no" the three titles that begin with it come first, by path length: notes.md (8),
    // a/note.md (9), archive/note.md (15). "annotations" only contains it and follows, although
    // its path is shorter than the last of those. The body page has it in its text alone.
    QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("annotations.md"), "x\n"},
        {QStringLiteral("notes.md"), "x\n"},
        {QStringLiteral("archive/note.md"), "x\n"},
        {QStringLiteral("a/note.md"), "x\n"},
        {QStringLiteral("body.md"), "the word no appears here: no\n"},
    };
    openWith(QStringLiteral("lib"), files);
    EXPECT_EQ(titles(search(QStringLiteral("  No "))),
              (QStringList{QStringLiteral("notes"), QStringLiteral("a/note"), QStringLiteral("archive/note"),
                           QStringLiteral("annotations"), QStringLiteral("body (content)"), QStringLiteral("+No")}));
    // U+3000 is the ideographic space. It is trimmed like the ASCII ones, and an empty query gives
    // no rows, not even the one for a new page.
    EXPECT_TRUE(search(QStringLiteral(" \u3000 ")).isEmpty());
    const QList<PanelHit> none = search(QStringLiteral("zzz"));
    ASSERT_EQ(none.size(), 1);
    // The row for a new page has no page id and carries the query as its title.
    EXPECT_EQ(none.first(), (PanelHit{std::nullopt, QStringLiteral("zzz"), QString(), false, false}));
}

// Names are compared in lower case as QString::toLower makes it, ASCII titles and others alike: the extension
// and the folders never count, and a title whose letters are not ASCII may still match an ASCII query.
TEST_F(QuickPanelHost_, NameMatchesAreFoundInTheLowerCaseTitle)
{
    // "md" must find only the page titled md, although each file here ends in .md, and "notes"
    // must not find the page inside "Markdown notes". The Kelvin sign in the third title
    // lower-cases to an ASCII k.
    openWith(QStringLiteral("lib"), {{QStringLiteral("Plan.md"), "x\n"},
                                     {QStringLiteral("Markdown notes/x.md"), "x\n"},
                                     {QStringLiteral("\u212Aelvin.md"), "x\n"},
                                     {QStringLiteral("\u65E5\u8A18 PLAN.md"), "x\n"},
                                     {QStringLiteral("md.md"), "x\n"}});
    const struct {
        const char* query;
        QStringList names;
    } cases[] = {
        {"plan", {QStringLiteral("Plan"), QStringLiteral("\u65E5\u8A18 PLAN")}},
        {"md", {QStringLiteral("md")}},
        {"notes", {}},
        {"kel", {QStringLiteral("\u212Aelvin")}},
        {"\u8A18 p", {QStringLiteral("\u65E5\u8A18 PLAN")}},
    };
    for (const auto& c : cases) {
        QStringList names;
        // A search also returns content hits and the new-page row, so only the hits marked as
        // found by name are kept.
        for (const PanelHit& hit : search(QString::fromUtf8(c.query)))
            if (hit.byName)
                names << hit.title;
        EXPECT_EQ(names, c.names) << c.query;
    }
}

// The names are made ready once per change of the library's pages: a search after a page was created, renamed
// or moved finds it under its new name and folder, and no longer under the old one.
TEST_F(QuickPanelHost_, NameMatchesFollowTheLibraryAfterItsPagesChange)
{
    openWith(QStringLiteral("lib"), {{QStringLiteral("alpha.md"), "x\n"}});
    // A page at the root has an empty folder and comes out as "/alpha", so a wrong folder shows up
    // as well as a wrong title.
    const auto byName = [this](const char* query) {
        QStringList names;
        for (const PanelHit& hit : search(QString::fromUtf8(query)))
            if (hit.byName)
                names << hit.folder + QLatin1Char('/') + hit.title;
        return names;
    };
    // This search comes before the first change on purpose: names prepared here would be out of
    // date after the create below, so a table that is not renewed fails the next check.
    EXPECT_EQ(byName("alpha"), QStringList{QStringLiteral("/alpha")});
    const std::optional<PageMeta> created = kit::waitFor(controller->createPage(QString(), QStringLiteral("beta")));
    ASSERT_TRUE(created);
    EXPECT_EQ(byName("beta"), QStringList{QStringLiteral("/beta")});
    // The id handed out at creation still names the page after the rename, and the move below
    // relies on that.
    ASSERT_TRUE(kit::waitFor(controller->renamePage(created->id(), QStringLiteral("gamma"))));
    EXPECT_EQ(byName("beta"), QStringList());
    EXPECT_EQ(byName("gamma"), QStringList{QStringLiteral("/gamma")});
    // The target folder is made on disk first, so that the move has somewhere to go.
    QDir(root()).mkdir(QStringLiteral("sub"));
    ASSERT_TRUE(kit::waitFor(controller->movePage(created->id(), QStringLiteral("sub"))));
    EXPECT_EQ(byName("gamma"), QStringList{QStringLiteral("sub/gamma")});
}

// The index is asked one search at a time. Of the searches waiting for their turn only the newest asks: the one
// it overtook answers with its names alone, and the newest answers as it would alone.
TEST_F(QuickPanelHost_, ASearchOvertakenWhileWaitingForTheIndexAnswersWithItsNamesAlone)
{
    openWith(QStringLiteral("lib"), {{QStringLiteral("river notes.md"), "x\n"},
                                     {QStringLiteral("other.md"), "a river runs here\n"},
                                     {QStringLiteral("about.md"), "about\n"}});
    const QList<PanelHit> alone = search(QStringLiteral("river"));
    EXPECT_EQ(titles(alone), (QStringList{QStringLiteral("river notes"), QStringLiteral("other (content)"),
                                          QStringLiteral("+river")}));
    // The three searches are started without waiting in between. The first gets the index, the
    // second waits for its turn, and the third arrives while it waits and overtakes it. Waiting
    // after each start would let every search run alone and test nothing of this.
    auto asking = host.search(QStringLiteral("about"));
    auto overtaken = host.search(QStringLiteral("riv"));
    auto newest = host.search(QStringLiteral("river"));
    EXPECT_EQ(kit::waitFor(std::move(newest)), alone);
    // "other" has the word river in its text but is missing here, which shows that the overtaken
    // search gave up its content hits. The row for a new page is still there, with this search's
    // own query.
    EXPECT_EQ(titles(kit::waitFor(std::move(overtaken))), (QStringList{QStringLiteral("river notes"), QStringLiteral("+riv")}));
    EXPECT_EQ(titles(kit::waitFor(std::move(asking))), (QStringList{QStringLiteral("about"), QStringLiteral("+about")}));
}

TEST_F(QuickPanelHost_, SearchTakesEightByNameAndFillsToTwelveFromTheIndexOnce)
{
    // Twenty pages match by name and content, six more by content alone. Eight are taken by name,
    // four from the index to reach twelve, and the new-page row makes 13. The twenty all have the
    // word in their text, so the index can return pages that are already listed; those must be
    // dropped before the count.
    QList<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 20; ++i)
        files.append({QStringLiteral("topic %1.md").arg(i, 2, 10, QLatin1Char('0')), "topic body\n"});
    for (int i = 0; i < 6; ++i)
        files.append({QStringLiteral("other %1.md").arg(i), "about a topic\n"});
    openWith(QStringLiteral("lib"), files);
    const QList<PanelHit> hits = search(QStringLiteral("topic"));
    ASSERT_EQ(hits.size(), 13);
    QSet<QString> ids;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(hits[i].byName, i < 8) << i;
        EXPECT_TRUE(hits[i].rendered) << "Markdown pages in the rich-text mode";
        // Only the first twelve are dereferenced: the last row is the new-page row, whose page id
        // is empty.
        ids.insert(*hits[i].pageId);
    }
    EXPECT_EQ(ids.size(), 12) << "a page found by name and content is listed once";
    EXPECT_TRUE(hits.last().isNewPage());
    controller->setMode(ViewMode::source);
    EXPECT_FALSE(search(QStringLiteral("topic")).first().rendered);
}

TEST_F(QuickPanelHost_, WithoutALibraryEveryAnswerIsEmptyAndOpenStillActivates)
{
    EXPECT_TRUE(search(QStringLiteral("x")).isEmpty());
    EXPECT_EQ(call(QStringLiteral("matches"), QVariantMap{{QStringLiteral("pageId"), QStringLiteral("p")}}).toList().size(), 0);
    EXPECT_EQ(call(QStringLiteral("folders"), {}).toMap().value(QStringLiteral("folders")).toList().size(), 0);
    EXPECT_FALSE(call(QStringLiteral("capture"), QVariantMap{{QStringLiteral("text"), QStringLiteral("note")}}).isValid());
    // With no library there is nowhere to create a page, and the main window stays where it is.
    // The list must be checked before "open", which adds to it.
    call(QStringLiteral("create"), QStringLiteral("x"));
    EXPECT_TRUE(activated.isEmpty());
    call(QStringLiteral("open"), QStringLiteral("p"));
    EXPECT_EQ(activated, QStringList{QStringLiteral("activate")});
    EXPECT_FALSE(call(QStringLiteral("unknown"), 1).isValid());
    // Arguments of the wrong type are an error even without a library: a search needs a string and
    // a capture a map. An unknown method, by contrast, answers with an invalid value.
    EXPECT_THROW(call(QStringLiteral("search"), 5), kit::PlatformException);
    EXPECT_THROW(call(QStringLiteral("capture"), QStringLiteral("text")), kit::PlatformException);
}

TEST_F(QuickPanelHost_, OpenJumpsToTheMatchCountingFromTheBodyAndClampsPositions)
{
    openWith(QStringLiteral("lib"), {{QStringLiteral("page.md"), "---\ntitle: foo\n---\nfoo FOO\nfoo\n"},
                                     {QStringLiteral("code.txt"), "foo\nfoo\n"}});
    const QString page = idAt(QStringLiteral("page.md"));
    const QString code = idAt(QStringLiteral("code.txt"));
    const struct {
        QString id;
        QVariantMap args;
        int line, column, length;
        const char* text;
        int occurrence;
    } cases[] = {
        {page, {{"line", 4}, {"column", 0}, {"length", 3}}, 4, 0, 3, "foo", 2},
        {page, {{"line", 3}, {"column", 4}, {"length", 3}}, 3, 4, 3, "FOO", 1},
        {code, {{"line", 1}, {"column", 0}, {"length", 3}}, 1, 0, 3, "foo", 1},
        {page, {{"line", 3}, {"column", -5}, {"length", 99}}, 3, 0, 7, "foo FOO", 0},
        {page, {{"line", 3}, {"column", 50}, {"length", -2}}, 3, 7, 0, "", 0},
        {page, {{"line", 40}, {"column", 1}, {"length", 2}}, 40, 0, 0, "", 0},
        {page, {{"line", -3}}, 0, 0, 0, "", 0},
    };
    for (const auto& c : cases) {
        QVariantMap args = c.args;
        args[QStringLiteral("pageId")] = c.id;
        call(QStringLiteral("open"), args);
        ASSERT_EQ(controller->pageId(), c.id);
        const PageJump expected{c.id, c.line, c.column, c.length, q(c.text), c.occurrence};
        EXPECT_EQ(controller->jump(), expected) << c.args.value("line").toInt() << ":" << c.args.value("column").toInt();
    }
    call(QStringLiteral("open"), QVariantMap{{QStringLiteral("pageId"), code}});
    EXPECT_FALSE(controller->jump()) << "without a line there is no jump";
    // Each open activates the main window once, the one without a jump included.
    EXPECT_EQ(activated.size(), int(std::size(cases)) + 1);
}

TEST_F(QuickPanelHost_, CaptureWritesTheNoteToASafeFolderOnly)
{
    openWith(QStringLiteral("lib"), {{QStringLiteral("work/a.md"), "x\n"}, {QStringLiteral(".hidden/b.md"), "x\n"}});
    controller->setLanguage(QStringLiteral("en"));
    // A null folder means the inbox, an empty one the library's root. The file is named after the
    // first line that is not blank, with the heading or task mark removed; the number of "1.
    // first" stays. A missing folder is created. Paths that climb out, are absolute or have a part
    // starting with a dot are refused, and so is text of nothing but white space.
    const struct {
        QVariant folder;
        const char* text;
        const char* path; // nullptr: nothing written
    } cases[] = {
        {QVariant(), "# Title\nbody", "Inbox/Title.md"},
        {QString(), "- [x] done item", "done item.md"},
        {QStringLiteral("work"), "  \n\n1. first", "work/1. first.md"},
        {QStringLiteral("fresh"), "fresh note\n", "fresh/fresh note.md"},
        {QStringLiteral("../x"), "escape", nullptr},
        {QStringLiteral("/abs"), "absolute", nullptr},
        {QStringLiteral(".velumo/x"), "hidden", nullptr},
        {QStringLiteral("work/.git"), "hidden", nullptr},
        {QStringLiteral("work"), " \n\t\n", nullptr},
    };
    for (const auto& c : cases) {
        const QVariant answer =
            call(QStringLiteral("capture"), QVariantMap{{QStringLiteral("text"), q(c.text)}, {QStringLiteral("folder"), c.folder}});
        if (!c.path) {
            EXPECT_FALSE(answer.isValid()) << c.folder.toString().toStdString();
            continue;
        }
        ASSERT_EQ(answer.toString(), q(c.path));
        // The text is stored whole, marks and leading blank lines included; just a missing final
        // newline is added, and an existing one is not doubled.
        QString stored = q(c.text);
        if (!stored.endsWith(QLatin1Char('\n')))
            stored += QLatin1Char('\n');
        EXPECT_EQ(QString::fromUtf8(readFile(file(q(c.path)))), stored);
    }
    // "../x" taken from the library's root would end up here, beside the library.
    EXPECT_FALSE(QFileInfo::exists(QDir(libraries.path()).filePath(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs")));
    EXPECT_EQ(controller->pageId(), std::nullopt) << "a capture leaves the selection alone";
}

// In the program the arguments come decoded from the panel's channel, so the call is all that holds their
// texts: a capture into a chosen folder must release the folder's name exactly once (a temporary inside the
// awaited expression was destroyed twice, and the process aborted soon after).
TEST_F(QuickPanelHost_, CaptureIntoAChosenFolderReleasesItsArgumentsOnce)
{
    openWith(QStringLiteral("lib"), {{QStringLiteral("work/a.md"), "x\n"}});
    // fromUtf8 gives the string counted data of its own. A QStringLiteral points to static data
    // without a count, so isDetached could tell nothing about copies left behind.
    const QString folder = QString::fromUtf8("work");
    for (int i = 1; i <= 3; ++i) {
        const QVariant answer = call(QStringLiteral("capture"), QVariantMap{{QStringLiteral("text"), QStringLiteral("note %1").arg(i)},
                                                                            {QStringLiteral("folder"), folder}});
        EXPECT_EQ(answer.toString(), QStringLiteral("work/note %1.md").arg(i));
        // True only while this is the sole owner: a copy still held somewhere would fail here. A
        // release too many would free the text under this variable, which the later rounds and the
        // last comparison read again.
        ASSERT_TRUE(folder.isDetached()) << "the call let go of its copies of the folder name, once each";
    }
    EXPECT_EQ(folder, QStringLiteral("work"));
}

TEST_F(QuickPanelHost_, TheInboxIsAnExistingFolderElseByLanguage)
{
    openWith(QStringLiteral("lib"), {{QStringLiteral("Inbox/pic.png"), "png"}});
    controller->setLanguage(QStringLiteral("zh"));
    // A folder "Inbox" that holds only files of other kinds is not listed, but it is on disk: the note goes
    // into it instead of a new "Inbox 2".
    EXPECT_EQ(host.inbox(), q("收件箱"));
    controller->setLanguage(QStringLiteral("en"));
    EXPECT_EQ(host.inbox(), QStringLiteral("Inbox"));
    EXPECT_EQ(call(QStringLiteral("capture"), QVariantMap{{QStringLiteral("text"), QStringLiteral("note")}}).toString(),
              QStringLiteral("Inbox/note.md"));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("Inbox 2"))));
    settle();
    // Now both folders hold pages. The Chinese one wins although the language was last set to
    // English, so an existing folder comes before the language.
    openWith(QStringLiteral("both"), {{q("收件箱/a.md"), "x\n"}, {QStringLiteral("Inbox/b.md"), "x\n"}});
    EXPECT_EQ(host.inbox(), q("收件箱"));
    const QVariantMap folders = call(QStringLiteral("folders"), {}).toMap();
    EXPECT_EQ(folders.value(QStringLiteral("inbox")).toString(), q("收件箱"));
    // The empty string is the library's root, offered first.
    EXPECT_EQ(folders.value(QStringLiteral("folders")).toStringList().first(), QString());
    EXPECT_TRUE(folders.value(QStringLiteral("folders")).toStringList().contains(QStringLiteral("Inbox")));
}

TEST_F(QuickPanelHost_, CreateTrimsTheTitleAndActivatesEvenWhenItFails)
{
    openWith(QStringLiteral("lib"));
    call(QStringLiteral("create"), QStringLiteral("  Fresh page  "));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("Fresh page.md"))));
    // Without a title the page gets the untitled name of the language in use, here the Chinese
    // one.
    call(QStringLiteral("create"), QVariant());
    EXPECT_TRUE(QFileInfo::exists(file(q("未命名.md"))));
    EXPECT_EQ(activated.size(), 2);
    // The new page has no line with an x, so the answer is an empty list.
    const QString matches =
        call(QStringLiteral("matches"), QVariantMap{{QStringLiteral("pageId"), idAt(QStringLiteral("Fresh page.md"))},
                                                    {QStringLiteral("query"), QStringLiteral("x")}})
            .toList()
            .isEmpty()
        ? QStringLiteral("none")
        : QStringLiteral("some");
    EXPECT_EQ(matches, QStringLiteral("none"));
}
