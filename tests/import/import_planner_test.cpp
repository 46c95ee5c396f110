/*
 * Pins down how planImport turns a parsed snippet export into folders, files and notes, without
 * writing a library to disk. The tests build a small export in memory, plan it and compare the
 * flattened result with exact lists, so the order of the plan is checked along with its content.
 * One test reads its export from a fixture instead and compares a full text dump with a golden
 * file. No state is shared between tests, so they can run in any order.
 */
#include "import/import_planner.h"

#include "kit/text/text.h"
#include "support/qt_print.h"
#include "support/test_files.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// Builds an export record by record.
struct Export {
    SnLibrary library;

    // The builder methods return the export itself, so calls can be chained. Ids are not checked
    // against each other, which lets a test refer to a folder, asset or tag that was never added.
    Export& folder(const QString& id, const QString& name, std::optional<QString> parent = {}, qint64 sort = 0)
    {
        // SnFolder takes the sort value before the parent, the reverse of this method's
        // parameters.
        library.folders.insert(id, SnFolder{id, name, sort, parent});
        return *this;
    }
    // With no assets given the snippet is an empty one, which the planner still turns into a .txt
    // file with an emptySnippet note.
    Export& snippet(const QString& id, const QString& name, std::optional<QString> folder = {},
                    const QStringList& assets = {}, const QStringList& tags = {}, bool locked = false,
                    std::optional<Timestamp> modified = {})
    {
        // The fields follow SnSnippet's order, not the parameters'. Inserting an id a second time
        // replaces the snippet; the Extensions test relies on this to give "s" a second asset.
        library.snippets.insert(id, SnSnippet{name, modified, locked, folder, assets, tags});
        return *this;
    }
    Export& asset(const QString& id, std::optional<QString> path, const QByteArray& content,
                  std::optional<QString> uti = {}, std::optional<QString> notes = {}, qint64 sort = 0)
    {
        library.assets.insert(id, SnAsset{path, uti, notes, sort, content});
        return *this;
    }
    Export& tag(const QString& id, const QString& name)
    {
        library.tags.insert(id, name);
        return *this;
    }
};

// Keeps the plan's order, so comparing the result with a list checks the order too.
QStringList paths(const ImportPlan& plan)
{
    QStringList result;
    for (const PlannedFile& file : plan.files)
        result.append(file.path);
    return result;
}

// Gives each note as "kind path | detail". The separator stays when the detail is empty, so
// expected strings end in " | " there, unlike the lines of dump().
QStringList notes(const ImportPlan& plan)
{
    QStringList result;
    for (const ImportNote& note : plan.notes)
        result.append(importNoteKindName(note.kind) + ' ' + note.path + " | " + note.detail);
    return result;
}

// One line per folder, file and note: the whole plan in a form that reads well in a golden file.
QString dump(const ImportPlan& plan)
{
    QStringList lines;
    // The arguments are numbers, so a substituted value cannot bring in a placeholder that a later
    // arg() would fill.
    lines << QStringLiteral("counts: folders %1, snippets %2, assets %3, tags %4, searches %5; pages %6, notes files %7, other files %8")
                 .arg(plan.sourceFolders).arg(plan.sourceSnippets).arg(plan.sourceAssets).arg(plan.sourceTags)
                 .arg(plan.skippedSearches).arg(plan.pages()).arg(plan.notesFiles()).arg(plan.otherFiles());
    for (const QString& folder : plan.folders)
        lines << "folder " + folder;
    for (const PlannedFile& file : plan.files) {
        QString line = "file " + file.path;
        // Marks appear only where they apply, in a fixed order: read-only, notes, tags, time.
        // Changing the order or wording changes the golden text.
        if (file.readOnly)
            line += " [read-only]";
        if (file.isNotes)
            line += " [notes]";
        if (!file.tags.isEmpty())
            line += " [tags " + file.tags.join(", ") + "]";
        if (file.modified)
            line += " [" + file.modified->toIso() + "]";
        // Strict decoding decides how the content is shown: text stays readable with its line
        // breaks escaped, so that a file takes one line, and other bytes appear as base64 without
        // loss.
        const auto text = kit::decodeUtf8Strict(file.bytes);
        // Tested before the decoded text, so that a file without bytes reads "(empty)" and not as
        // an equals sign followed by nothing.
        if (file.bytes.isEmpty())
            line += " (empty)";
        else if (text)
            line += " = " + QString(*text).replace("\n", "\\n");
        else
            line += " = base64:" + QString::fromLatin1(file.bytes.toBase64());
        lines << line;
    }
    for (const ImportNote& note : plan.notes)
        lines << "note " + importNoteKindName(note.kind) + ' ' + note.path + (note.detail.isEmpty() ? QString() : " | " + note.detail);
    return lines.join('\n') + '\n';
}

// A single asset takes the snippet's name and its own extension; several go into a folder named
// after the snippet and keep their own names.
TEST(ImportPlanner, OneAssetIsAFileSeveralAreAFolder)
{
    Export one;
    one.folder("f", "Work").snippet("s", "Hello", "f", {"a"}).asset("a", "main.py", "print(1)\n");
    const ImportPlan single = planImport(one.library, {});
    EXPECT_EQ(single.folders, QStringList({"Work"}));
    EXPECT_EQ(paths(single), QStringList({"Work/Hello.py"}));
    EXPECT_EQ(single.files.first().bytes, QByteArray("print(1)\n"));
    EXPECT_TRUE(notes(single).isEmpty());

    Export two;
    // The snippet lists b before a, yet a.py comes first: with equal sort values the name decides,
    // not the list. The slash in "lib/b.py" becomes a dash instead of making a subfolder, and the
    // note gives the old name without its extension.
    two.folder("f", "Work").snippet("s", "Hello", "f", {"b", "a"}).asset("a", "a.py", "a").asset("b", "lib/b.py", "b");
    const ImportPlan several = planImport(two.library, {});
    EXPECT_EQ(several.folders, QStringList({"Work", "Work/Hello"}));
    EXPECT_EQ(paths(several), QStringList({"Work/Hello/a.py", "Work/Hello/lib-b.py"}));
    EXPECT_EQ(notes(several), QStringList({"renamedInvalid Work/Hello/lib-b.py | lib/b"}));
    EXPECT_EQ(several.pages(), 2);
}

// Folders claim their names before the files beside them, and a file claims its name without the
// extension. So "misc.md" must give way to the folder "Misc", and "a-b.txt" to "a-b.py".
TEST(ImportPlanner, NamesAreClaimedPerFolderIgnoringCase)
{
    Export e;
    // The unnamed folder f0 and the unnamed snippet s5 both fall back to the same default name, so
    // the snippet gets number 2.
    e.snippet("s1", "Note").snippet("s2", "note")
        .folder("m", "Misc").snippet("s3", "misc", {}, {"md"}).asset("md", "x.md", "# m\n")
        .snippet("s4", "  padded  ").snippet("s5", "").folder("f0", "")
        .snippet("s6", "a:b", {}, {"py", "txt"}).asset("py", "a:b.py", "1").asset("txt", "a:b.txt", "2");
    const ImportPlan plan = planImport(e.library, {});
    EXPECT_EQ(plan.folders, QStringList({q("未命名"), "Misc", "a-b"}));
    EXPECT_EQ(paths(plan), QStringList({q("未命名 2.txt"), "padded.txt", "a-b/a-b.py", "a-b/a-b 2.txt", "misc 2.md",
                                        "Note.txt", "note 2.txt"}));
    // One file can have several notes. A name that was both cleaned and numbered, such as "a-b
    // 2.txt", is reported as renamedInvalid only.
    EXPECT_EQ(notes(plan), QStringList({
                               q("renamedInvalid 未命名 | "),
                               q("renamedInvalid 未命名 2.txt | "),
                               q("emptySnippet 未命名 2.txt | "),
                               "renamedInvalid padded.txt |   padded  ",
                               "emptySnippet padded.txt | ",
                               "renamedInvalid a-b | a:b",
                               "renamedInvalid a-b/a-b.py | a:b",
                               "renamedInvalid a-b/a-b 2.txt | a:b",
                               "renamedDuplicate misc 2.md | misc",
                               "emptySnippet Note.txt | ",
                               "renamedDuplicate note 2.txt | note",
                               "emptySnippet note 2.txt | ",
                           }));
}

// Numbering goes on where the same name stopped, and still skips a number another name has taken meanwhile.
TEST(ImportPlanner, ManySnippetsOfOneNameAreNumberedInTurn)
{
    Export e;
    e.snippet("s1", "A").snippet("s2", "A 2").snippet("s3", "a").snippet("s4", "A").snippet("s5", "A");
    for (int i = 6; i <= 105; ++i)
        e.snippet(QStringLiteral("s%1").arg(i), "Same", {}, {QStringLiteral("x%1").arg(i)}).asset(QStringLiteral("x%1").arg(i), "x.py", "1");
    const ImportPlan plan = planImport(e.library, {});
    // Snippets are taken by name ignoring case, so the four called "A" or "a" come before "A 2".
    // The second of them has already taken "a 2", which leaves "A 2 2" for s2.
    QStringList expected{"A.txt", "a 2.txt", "A 3.txt", "A 4.txt", "A 2 2.txt", "Same.py"};
    for (int n = 2; n <= 100; ++n)
        expected << QStringLiteral("Same %1.py").arg(n);
    EXPECT_EQ(paths(plan), expected);
}

TEST(ImportPlanner, NamesTooLongForAFileNameAreCutAtACharacterAndStayUnique)
{
    // A name keeps at most 242 bytes of UTF-8 with its extension (a page's temporary sibling adds 13 to 255).
    const QString cjk = QString(100, QChar(0x540D));              // 300 bytes
    const QString xs(300, QLatin1Char('x'));
    QString emoji = QStringLiteral("a");                          // 1 + 80 × 4 bytes
    // Each emoji is 4 bytes in UTF-8 but two QChars, which is why the expected cut below counts 60
    // * 2 characters for 240 bytes.
    for (int i = 0; i < 80; ++i)
        emoji += QStringLiteral("\U0001F600");
    // A cut at 242 bytes would end just after the space; the expected folder name has 241 bytes
    // because that trailing space is dropped.
    const QString blank = QString(241, QLatin1Char('b')) + QStringLiteral(" tail");
    Export e;
    e.folder("f1", xs).folder("f2", emoji).folder("f3", blank)
        .snippet("s1", cjk)
        .snippet("s2", xs, {}, {"a1"}).asset("a1", "a.md", "# one\n", {}, QStringLiteral("about one"))
        .snippet("s3", xs.toUpper(), {}, {"a2"}).asset("a2", "b.md", "# two\n")
        .snippet("s4", "S", {}, {"a3"}).asset("a3", "blob." + QString(100, QLatin1Char('e')), QByteArray("\xC0", 1));
    const ImportPlan plan = planImport(e.library, {});

    const QString cutEmoji = emoji.left(1 + 60 * 2);              // 241 bytes: one more would make 245
    EXPECT_EQ(plan.folders, QStringList({cutEmoji, QString(241, QLatin1Char('b')), QString(242, QLatin1Char('x'))}));
    // The limit covers the whole name: 239 + ".md", 233 + ".notes.md" and 237 + " 2.md" each make
    // 242 bytes. For the CJK name 79 * 3 + 4 = 241, as one more character would make 244. The
    // overlong extension is itself cut, to 64 characters, and "S" stays whole.
    const QStringList files = {"S." + QString(64, QLatin1Char('e')), QString(239, QLatin1Char('x')) + ".md",
                               QString(233, QLatin1Char('x')) + ".notes.md", QString(237, QLatin1Char('X')) + " 2.md",
                               QString(79, QChar(0x540D)) + ".txt"};
    EXPECT_EQ(paths(plan), files);
    EXPECT_EQ(notes(plan), QStringList({
                               "renamedTooLong " + cutEmoji + " | " + emoji,
                               "renamedTooLong " + plan.folders.at(1) + " | " + blank,
                               "renamedTooLong " + plan.folders.at(2) + " | " + xs,
                               "renamedTooLong " + files.at(0) + " | S." + QString(100, QLatin1Char('e')),
                               "savedRaw " + files.at(0) + " | ",
                               "renamedTooLong " + files.at(1) + " | " + xs,
                               "renamedTooLong " + files.at(2) + " | " + QString(239, QLatin1Char('x')) + ".notes",
                               "renamedTooLong " + files.at(3) + " | " + xs.toUpper(),
                               "renamedTooLong " + files.at(4) + " | " + cjk,
                               "emptySnippet " + files.at(4) + " | ",
                           }));
    // Content is kept whatever the name.
    EXPECT_EQ(plan.files.at(1).bytes, QByteArray("# one\n"));
    EXPECT_EQ(plan.files.at(2).bytes, QByteArray("about one\n"));
}

// A known extension is kept as written, even in capitals. An unknown one on text gives way to the
// type's extension, or to .txt, with a note; beside other assets the new extension is added after
// the old one. A missing extension is filled in without a note. Bytes that are not strict UTF-8,
// such as an encoded surrogate, are kept as they are and noted as savedRaw.
TEST(ImportPlanner, Extensions)
{
    const struct {
        QString path;
        QByteArray content;
        std::optional<QString> uti;
        QString single;         // the file of a one-asset snippet named S
        QString several;        // the file of the same asset beside another one
        QStringList singleNotes; // its notes as a single asset
    } cases[] = {
        {"x.xyz", "text", "public.python-script", "S.py", "S/x.xyz.py", {"unknownExtension S.py | xyz"}},
        {"x.xyz", "text", "com.example.nothing", "S.txt", "S/x.xyz.txt", {"unknownExtension S.txt | xyz"}},
        {"query.foo", "SELECT 1;", std::nullopt, "S.txt", "S/query.foo.txt", {"unknownExtension S.txt | foo"}},
        {"README", "read me", "public.markdown", "S.md", "S/README.md", {}},
        {"x.PY", "text", std::nullopt, "S.PY", "S/x.PY", {}},
        {"pic.png", QByteArray("\x89PNG\r\n\x1a\n", 8), "public.png", "S.png", "S/pic.png", {"savedRaw S.png | "}},
        {"pic.png", "<svg/>", std::nullopt, "S.png", "S/pic.png", {}},
        {"blob", QByteArray("\xC0\xAF", 2), std::nullopt, "S", "S/blob", {"savedRaw S | "}},
        {"surrogate.txt", QByteArray("\xED\xA0\x80", 3), std::nullopt, "S.txt", "S/surrogate.txt", {"savedRaw S.txt | "}},
        {"odd.a\\b", QByteArray("\xFF", 1), std::nullopt, "S.a-b", "S/odd.a-b",
         {"renamedInvalid S.a-b | S.a\\b", "savedRaw S.a-b | "}},
        {".env", "A=1", std::nullopt, "S.txt", "S/-env.txt", {}},
        {"", "x", "com.snipora.content.syntax.go", "S.go", "S/S.go", {}},
    };
    for (const auto& c : cases) {
        Export single;
        single.snippet("s", "S", {}, {"a"}).asset("a", c.path, c.content, c.uti);
        const ImportPlan one = planImport(single.library, {});
        EXPECT_EQ(paths(one), QStringList({c.single})) << qPrintable(c.path);
        EXPECT_EQ(notes(one), c.singleNotes) << qPrintable(c.path);

        Export pair = single;
        // Replaces snippet "s" in the copy. The sort value 1 puts the extra asset last, so first()
        // is the asset under test.
        pair.snippet("s", "S", {}, {"a", "z"}).asset("z", "zz.txt", "z", std::nullopt, std::nullopt, 1);
        EXPECT_EQ(paths(planImport(pair.library, {})).first(), c.several) << qPrintable(c.path);
    }
}

// The lookup ignores case and surrounding blanks. An unlisted language after the syntax prefix, or
// none at all, gives no extension rather than a guess.
TEST(ImportPlanner, ExtensionForUti)
{
    const struct {
        std::optional<QString> uti;
        std::optional<QString> extension;
    } cases[] = {
        {"public.plain-text", "txt"},
        {"  Public.Python-Script ", "py"},
        {"public.c-plus-plus-header", "hpp"},
        {"com.netscape.javascript-source", "js"},
        {"com.snipora.content.syntax.objective-c", "m"},
        {"com.snipora.content.syntax.CPlusPlus", "cpp"},
        {"com.snipora.content.syntax.go", "go"},
        {"com.snipora.content.syntax.rs", "rs"},
        {"com.snipora.content.syntax.cobol", std::nullopt},
        {"com.snipora.content.syntax.", std::nullopt},
        {"public.png", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extensionForUti(c.uti), c.extension) << qPrintable(c.uti.value_or("(none)"));
}

TEST(ImportPlanner, NotesTagsAndTimes)
{
    const Timestamp time = kCoreDataEpoch;
    Export e;
    // "#work" and " work" become the same tag once cleaned, so it is written once; the id
    // "missing" has no tag and is dropped.
    e.tag("t1", "#work").tag("t2", " work").tag("t3", "todo")
        .snippet("md", "Page", {}, {"a"}, {"t1", "t2", "t3", "missing"}, true, time)
        .asset("a", "page.md", "# Page\n", std::nullopt, "  first line  \n\n")
        .snippet("py", "Code", {}, {"b"}, {"t3"}, false, time)
        .asset("b", "code.py", "pass\n", std::nullopt, " \n ");
    const ImportPlan plan = planImport(e.library, {});
    ASSERT_EQ(paths(plan), QStringList({"Code.py", "Page.md", "Page.notes.md"}));
    // A code file has no place for tags in its text, so the plan carries them beside it. The
    // Markdown page has them in its front matter, and its own list stays empty so that they are
    // not held twice.
    EXPECT_EQ(plan.files[0].tags, QStringList({"todo"}));
    EXPECT_EQ(plan.files[0].bytes, QByteArray("pass\n"));
    EXPECT_TRUE(plan.files[1].tags.isEmpty());
    EXPECT_EQ(plan.files[1].bytes, QByteArray("---\ntags: [work, todo]\n---\n# Page\n"));
    EXPECT_TRUE(plan.files[1].readOnly);
    EXPECT_EQ(plan.files[1].modified, time);
    // Trailing blanks and empty lines are cut and one line break ends the text, but the
    // indentation stays. Notes made of blanks alone, as on "b", give no file and are not counted
    // by assetsWithNotes.
    EXPECT_EQ(plan.files[2].bytes, QByteArray("  first line\n"));
    EXPECT_TRUE(plan.files[2].isNotes);
    // The notes file is Markdown too, but it is counted apart from the pages.
    EXPECT_EQ(plan.pages(), 2);
    EXPECT_EQ(plan.notesFiles(), 1);
    EXPECT_EQ(assetsWithNotes(e.library), 1);

    const ImportPlan plain = planImport(e.library, {.keepModified = false, .notesAsFiles = false});
    EXPECT_EQ(paths(plain), QStringList({"Code.py", "Page.md"}));
    EXPECT_FALSE(plain.files[1].modified);
    EXPECT_EQ(plain.notesFiles(), 0);
}

// Folders that are their own ancestor cannot be reached from the top and are left out with their
// snippets, while a folder or snippet whose parent is unknown moves to the top level.
TEST(ImportPlanner, ReachabilityAndOrder)
{
    Export e;
    e.folder("ring-a", "Ring A", "ring-b").folder("ring-b", "Ring B", "ring-a").folder("self", "Self", "self")
        .folder("lost", "Lost", "nowhere").folder("b", "b", {}, 1).folder("A", "A", {}, 1).folder("z", "z", {}, 0)
        .folder("inner", "Inner", "A")
        .snippet("r", "In ring", "ring-a").snippet("l", "In lost", "lost").snippet("top", "Top", "no-folder")
        .snippet("i", "in inner", "inner").snippet("m", "Missing", "A", {"gone", "x"}).asset("x", "x.txt", "x")
        .snippet("o", "Ordered", "z", {"a3", "a1", "a2"})
        .asset("a1", "B.txt", "1", std::nullopt, std::nullopt, 5).asset("a2", "a.txt", "2", std::nullopt, std::nullopt, 5)
        .asset("a3", "z.txt", "3", std::nullopt, std::nullopt, -1);
    const ImportPlan plan = planImport(e.library, {});
    // Sort values come first, then names ignoring case: Lost and z have 0, A and b have 1. A
    // folder's content follows it directly, and files of the top level come last.
    EXPECT_EQ(plan.folders, QStringList({"Lost", "z", "z/Ordered", "A", "A/Inner", "b"}));
    EXPECT_EQ(paths(plan), QStringList({"Lost/In lost.txt", "z/Ordered/z.txt", "z/Ordered/a.txt", "z/Ordered/B.txt",
                                        "A/Inner/in inner.txt", "A/Missing.txt", "Top.txt"}));
    // With "gone" absent only one asset remains, so "Missing" becomes a file and not a folder. The
    // note names the snippet alone, without the folder "A".
    EXPECT_EQ(notes(plan).filter("missingAsset"), QStringList({"missingAsset Missing | gone"}));
    // Counts the folders of the export, including the three in rings that the plan leaves out.
    EXPECT_EQ(plan.sourceFolders, 8);
}

// The hand-made export covers the planner's rules together; its plan is kept as a golden file.
TEST(ImportPlanner, GoldenPlanOfTheSampleExport)
{
    // VELUMO_FIXTURES must be a string literal, as it is joined to the path at compile time.
    const QString fixtures = QStringLiteral(VELUMO_FIXTURES "/import/");
    const SnLibrary library = parseSnxmlFile(fixtures + "sample.snxml");
    const QString actual = dump(planImport(library, {}));
    const QString expected = QString::fromUtf8(readFile(fixtures + "sample.plan.txt"));
    // The whole actual plan is printed on a mismatch, so it can be compared with the golden file
    // after an intended change of the rules.
    EXPECT_EQ(actual, expected) << "actual plan:\n" << actual.toStdString();
    EXPECT_EQ(dump(planImport(library, {})), actual); // the same input gives the same plan
}

} // namespace
