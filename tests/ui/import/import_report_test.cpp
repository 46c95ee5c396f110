/*
 * Checks how an import report becomes text at three levels: noteText words one note,
 * reportSections groups notes under headings, and reportText joins the summary and the sections.
 * The report tests build their input through reportWith, which fixes the plan and the target
 * folder so that only the notes vary. Expected strings are compared whole, so wording, group
 * order, spacing and line ends are all part of what is pinned down.
 */
#include "ui/import/import_report.h"

#include "l10n/l.h"
#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

const LEn en;
const LZh zh;

ImportReport reportWith(QList<ImportNote> notes)
{
    ImportPlan plan;
    plan.folders = QStringList{"Work", "Work/Project"};
    // Four files are planned, yet a report without notes expects 3 pages, so one of them does not
    // count as a page. Work/a.notes.md is the only entry whose last field is true. Changing this
    // list shifts the page counts in the tests below.
    plan.files = {PlannedFile{"Work/a.md", "a", false, {}, {}, false}, PlannedFile{"Work/a.notes.md", "n", false, {}, {}, true},
                  PlannedFile{"Work/b.py", "b", false, {}, {}, false}, PlannedFile{"logo.png", "p", false, {}, {}, false}};
    return ImportReport{plan, "/home/me/Snippets", notes};
}

TEST(ImportReport, NoteTexts)
{
    // The path never appears in the expected text, because the report puts it in front of the
    // note. The extension arrives without its dot ("foo") and is shown as ".foo". The writeFailed
    // detail holds %1 and %2 on purpose: they must come out untouched, which chained QString::arg
    // calls could break by filling placeholders inside text already inserted.
    const struct {
        ImportNote note;
        QString english;
        QString chinese;
    } cases[] = {
        {{ImportNoteKind::renamedDuplicate, "a 2.txt", "a"}, q("Name taken; was “a”"), q("同名，原名“a”")},
        {{ImportNoteKind::renamedInvalid, "a-b.py", "a/b"}, q("Contained characters not allowed in file names; was “a/b”"),
         q("含不能用于文件名的字符，原名“a/b”")},
        {{ImportNoteKind::renamedTooLong, "xxx.md", "xxxxxx"}, q("Name too long for a file name; shortened, was “xxxxxx”"),
         q("名称过长，已缩短，原名“xxxxxx”")},
        {{ImportNoteKind::unknownExtension, "q.txt", "foo"}, "Extension .foo is not recognized; saved in a supported format",
         q("扩展名 .foo 无法识别，存为可识别的格式")},
        {{ImportNoteKind::savedRaw, "x.png", ""}, "Not UTF-8 text; saved as-is", q("不是 UTF-8 文本，已原样保存")},
        {{ImportNoteKind::emptySnippet, "e.txt", ""}, "Snippet had no files; created an empty page", q("片段没有文件，建了空页")},
        {{ImportNoteKind::missingAsset, "Gone", "a-7"}, "Its file (a-7) is missing from the library", q("旧库中找不到它的文件（a-7）")},
        {{ImportNoteKind::writeFailed, "w.md", "Cannot write file: %1 and %2"}, "Could not write: Cannot write file: %1 and %2",
         q("写入失败：Cannot write file: %1 and %2")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(noteText(en, c.note), c.english);
        EXPECT_EQ(noteText(zh, c.note), c.chinese);
    }
}

TEST(ImportReport, TextInBothLanguages)
{
    // The notes are given in mixed order to show the grouping: failures come first, then renames,
    // then the rest. Inside a group the given order stays, so "Gone" precedes Work/a.md.
    const ImportReport report = reportWith({
        {ImportNoteKind::savedRaw, "logo.png", ""},
        {ImportNoteKind::renamedDuplicate, "Work/b.py", "B"},
        {ImportNoteKind::renamedTooLong, "Work/a.notes.md", "a long name.notes"},
        {ImportNoteKind::missingAsset, "Gone", "a-9"},
        {ImportNoteKind::emptySnippet, "Work/e.txt", ""},
        {ImportNoteKind::writeFailed, "Work/a.md", "Cannot write file: No space left on device"},
    });
    // The failed write of Work/a.md lowers the count from 3 pages to 2. The missing asset "Gone"
    // is listed under Failed too but lowers nothing, as it is not in the plan. Sections are parted
    // by one blank line, and the text ends without a newline.
    EXPECT_EQ(reportText(en, report), q("Import complete\n"
                                        "2 pages and 2 folders in /home/me/Snippets\n"
                                        "\n"
                                        "Failed (2)\n"
                                        "- Gone  Its file (a-9) is missing from the library\n"
                                        "- Work/a.md  Could not write: Cannot write file: No space left on device\n"
                                        "\n"
                                        "Renamed (2)\n"
                                        "- Work/b.py  Name taken; was “B”\n"
                                        "- Work/a.notes.md  Name too long for a file name; shortened, was “a long name.notes”\n"
                                        "\n"
                                        "Other notes (2)\n"
                                        "- logo.png  Not UTF-8 text; saved as-is\n"
                                        "- Work/e.txt  Snippet had no files; created an empty page"));
    EXPECT_EQ(reportText(zh, report), q("导入完成\n"
                                        "2 页、2 个文件夹，位于 /home/me/Snippets\n"
                                        "\n"
                                        "失败（2）\n"
                                        "- Gone  旧库中找不到它的文件（a-9）\n"
                                        "- Work/a.md  写入失败：Cannot write file: No space left on device\n"
                                        "\n"
                                        "改名（2）\n"
                                        "- Work/b.py  同名，原名“B”\n"
                                        "- Work/a.notes.md  名称过长，已缩短，原名“a long name.notes”\n"
                                        "\n"
                                        "其他说明（2）\n"
                                        "- logo.png  不是 UTF-8 文本，已原样保存\n"
                                        "- Work/e.txt  片段没有文件，建了空页"));
    // The first section here is Failed, which is the one to stand out; a report with only other
    // notes has no accent.
    EXPECT_TRUE(reportSections(en, report).first().accent);
}

TEST(ImportReport, SectionsOnlyWhenTheyHaveNotes)
{
    const QList<ReportSection> onlyRaw = reportSections(en, reportWith({{ImportNoteKind::savedRaw, "logo.png", ""}}));
    // This must stop the test on a wrong size, since first() on an empty list is not allowed.
    ASSERT_EQ(onlyRaw.size(), 1);
    EXPECT_EQ(onlyRaw.first().heading, QStringLiteral("Other notes (1)"));
    EXPECT_FALSE(onlyRaw.first().accent);
    EXPECT_EQ(onlyRaw.first().lines, QStringList({"logo.png  Not UTF-8 text; saved as-is"}));

    // Without notes there are no headings at all, and the text ends after the summary line with no
    // blank line behind it.
    const ImportReport clean = reportWith({});
    EXPECT_TRUE(reportSections(en, clean).isEmpty());
    EXPECT_EQ(reportText(en, clean), QStringLiteral("Import complete\n3 pages and 2 folders in /home/me/Snippets"));
}

} // namespace
