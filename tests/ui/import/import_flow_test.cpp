/*
 * Tests the import flow without any widgets, as it moves from choosing a file through the preview
 * and the running import to the report. setFile() and read() lead to the preview, start() runs the
 * import, and a failure or cancellation leaves the flow in an earlier step with a text in error().
 * The tests wait for each task, then check the step, the error and what is really on disk. Apart
 * from one test that makes a single file fail to write, they run the import unaltered.
 */
#include "ui/import/import_flow.h"

#include "kit/fs/fs_error.h"
#include "l10n/l.h"
#include "support/qt_print.h"
#include "support/utf8.h"
#include "ui/import/import_preview.h"
#include "ui/import/import_report.h"
#include "workspace/controller_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

using namespace velumo;
using namespace velumo::test;

namespace {

const LEn en;

// Builds flows on the fixture's controller. Empty seams give the real import, so the library tests
// write into temporary folders.
struct ImportFlowTest : ControllerFixture {
    QTemporaryDir files;
    QString sample = QStringLiteral(VELUMO_FIXTURES "/import/sample.snxml");

    std::unique_ptr<ImportFlow> flow(ImportFlow::Seams seams = {})
    {
        return std::make_unique<ImportFlow>(*controller, en, std::move(seams));
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.path() + '/' + name;
        writeFile(path, bytes);
        return path;
    }

    // A failed ASSERT ends only this helper, not the test that called it. The flow's own error is
    // streamed to tell why the preview was not reached.
    void readSample(ImportFlow& flow)
    {
        flow.setFile(sample);
        kit::waitFor(flow.read());
        ASSERT_EQ(flow.step(), ImportFlow::Step::preview) << flow.error().value_or("").toStdString();
    }
};

TEST_F(ImportFlowTest, ChoosingTheFile)
{
    auto f = flow();
    // Without an open library only a new library can take the import.
    EXPECT_FALSE(f->canIntoCurrent());
    EXPECT_FALSE(f->intoCurrent());
    // With no library open the request is ignored, not remembered.
    f->setIntoCurrent(true);
    EXPECT_FALSE(f->intoCurrent());
    EXPECT_EQ(f->folderName(), QStringLiteral("Snipora"));
    EXPECT_FALSE(f->canRead());

    f->dropFiles({"/x/notes.txt", "/x/image.png"});
    EXPECT_EQ(f->error(), QStringLiteral("Only .snxml files can be imported"));
    // The first file with a fitting suffix wins, whatever its case, so Library.SNXML is taken
    // ahead of other.snxml. Taking it clears the error and replaces the default folder name with
    // the file's base name.
    f->dropFiles({"/x/notes.txt", "/x/Library.SNXML", "/x/other.snxml"});
    EXPECT_EQ(f->file(), QStringLiteral("/x/Library.SNXML"));
    EXPECT_FALSE(f->error());
    EXPECT_EQ(f->folderName(), QStringLiteral("Library"));
    EXPECT_TRUE(f->canRead());

    // A typed name stays when another file is chosen.
    f->editFolderName("Mine");
    f->setFile("/x/Other.snxml");
    EXPECT_EQ(f->folderName(), QStringLiteral("Mine"));
    EXPECT_EQ(f->baseName(), QStringLiteral("Other"));
}

TEST_F(ImportFlowTest, ReadFailuresStayInTheFirstStep)
{
    // The rows cover reading at different depths: a file that cannot be opened, bytes that do not
    // decode, text that is not XML, and XML with the wrong root element. The bytes C0 AF can never
    // occur in valid UTF-8, so that file fails before its XML matters.
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {write("bad.snxml", "<database>\xC0\xAF</database>"), "Could not read the file: Cannot decode file as UTF-8"},
        // The reader's own Chinese words, in the flow's language.
        {write("plist.snxml", "<plist/>"), "Could not read the file: Not a Snipora library (its root element is <plist>)"},
        {write("empty.snxml", ""), "Could not read the file: Not valid XML: Premature end of document."},
        {files.path() + "/missing.snxml", "Could not read the file: Cannot open file: No such file or directory"},
    };
    for (const auto& c : cases) {
        auto f = flow();
        f->setFile(c.path);
        kit::waitFor(f->read());
        EXPECT_EQ(f->step(), ImportFlow::Step::choose);
        // The reading flag must drop after a failure as well as after a success.
        EXPECT_FALSE(f->reading());
        EXPECT_EQ(f->error().value_or("(none)"), c.error);
    }
}

TEST_F(ImportFlowTest, PreviewFollowsTheOptions)
{
    auto f = flow();
    readSample(*f);
    // The middle column counts what the export holds and the right one what will be written: 8
    // folders and lists become 7 folders, and 12 snippets become 11 pages.
    EXPECT_EQ(previewRows(en, *f->plan(), assetsWithNotes(*f->library()), f->options()),
              (QList<PreviewRow>{{"Folders and lists", "8", "7 folders"},
                                 {"Snippets (10 files)", "12", "11 pages"},
                                 {"Notes", "2", "2 .notes.md pages"},
                                 {"Tags", "3", "Tags (same names merged)"},
                                 {"Smart searches", "2", "Not imported"}}));
    EXPECT_EQ(keptAsIsLine(en, *f->plan()), QStringLiteral("Plus 2 files kept as-is"));

    // The options are applied to the plan already read, with no second read. Switching the notes
    // off changes only their row; the folder and page counts stay as they were.
    f->setOptions({.keepModified = true, .notesAsFiles = false});
    const QList<PreviewRow> rows = previewRows(en, *f->plan(), assetsWithNotes(*f->library()), f->options());
    EXPECT_EQ(rows[2], (PreviewRow{"Notes", "2", "Not imported"}));
    EXPECT_EQ(rows[0].target, QStringLiteral("7 folders"));
    EXPECT_EQ(rows[1].target, QStringLiteral("11 pages"));

    f->back();
    EXPECT_EQ(f->step(), ImportFlow::Step::choose);
}

TEST_F(ImportFlowTest, NewLibraryOpensAfterwards)
{
    auto f = flow();
    readSample(*f);
    // No folder chosen: nothing happens.
    kit::waitFor(f->start(std::nullopt));
    EXPECT_EQ(f->step(), ImportFlow::Step::preview);

    const QString full = folder("full");
    writeFile(full + "/keep.txt", "keep");
    kit::waitFor(f->start(full));
    EXPECT_EQ(f->step(), ImportFlow::Step::preview);
    EXPECT_EQ(f->error(), QStringLiteral("Choose an empty folder (you can create one in the dialog)"));
    // Hidden entries are listed as well, because the library's own ".velumo" folder would
    // otherwise escape the check that nothing was added.
    EXPECT_EQ(QDir(full).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList({"keep.txt"}));

    // A folder whose ".velumo" is a file cannot become a library: refused before anything is written.
    const QString blocked = folder("blocked");
    writeFile(blocked + "/.velumo", "not a folder");
    kit::waitFor(f->start(blocked));
    EXPECT_EQ(f->step(), ImportFlow::Step::preview);
    EXPECT_EQ(f->error(), QStringLiteral("Not a folder (a link or a file): ") + blocked + "/.velumo");
    EXPECT_EQ(QDir(blocked).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList({".velumo"}));

    // Each refusal above left the flow in the preview with its plan, so the same flow can still
    // run the import to its end.
    const QString target = folder("empty") + "/Snippets";
    kit::waitFor(f->start(target));
    ASSERT_EQ(f->step(), ImportFlow::Step::report) << f->error().value_or("").toStdString();
    EXPECT_EQ(f->report()->location, target);
    // The 15 steps agree with the preview: 11 pages, 2 note pages and 2 files kept as-is.
    EXPECT_EQ(f->done(), 15);
    EXPECT_EQ(f->total(), 15);
    ASSERT_TRUE(controller->session());
    EXPECT_EQ(root(), target);
    settle();
    EXPECT_TRUE(library().pageByPath("Work/Hello.py"));

    // The saved report is the plain-text report; a save that fails shows in the error line.
    const QString saved = files.path() + "/sample-import.txt";
    EXPECT_TRUE(f->saveReport(saved));
    EXPECT_EQ(QString::fromUtf8(readFile(saved)), reportText(en, *f->report()));
    // The path leads through the report saved above, which is a file, so the folder it asks for
    // cannot be created.
    EXPECT_FALSE(f->saveReport(files.path() + "/sample-import.txt/inside.txt"));
    EXPECT_TRUE(f->error().value_or("").startsWith("Cannot create folder")) << f->error().value_or("").toStdString();
}

TEST_F(ImportFlowTest, CancelReturnsToThePreviewAndTheNextRunStartsAfresh)
{
    auto f = flow();
    readSample(*f);
    // Cancels from inside the progress signal, once the first step has been reported, so the run
    // is stopped midway and not before it began.
    QObject::connect(f.get(), &ImportFlow::progressed, [&] {
        if (f->step() == ImportFlow::Step::running && f->done() == 1)
            f->cancel();
    });
    const QString target = folder("target");
    kit::waitFor(f->start(target));
    EXPECT_EQ(f->step(), ImportFlow::Step::preview);
    EXPECT_EQ(f->error(), QStringLiteral("Cancelled. Nothing was written."));
    // One step had already been reported, yet nothing may remain in the target.
    EXPECT_EQ(QDir(target).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    EXPECT_FALSE(controller->session());

    // Without this the second run would cancel itself at its first step too. That run can use the
    // same folder only because the cancelled one left it empty.
    QObject::disconnect(f.get(), &ImportFlow::progressed, nullptr, nullptr);
    kit::waitFor(f->start(target));
    EXPECT_EQ(f->step(), ImportFlow::Step::report);
    EXPECT_FALSE(f->error());
}

TEST_F(ImportFlowTest, IntoTheOpenLibrary)
{
    // The existing "Sample" folder is there to clash with the name "sample" that the import will
    // want.
    openWith("lib", {{"Sample/old.md", "old"}});
    ImportFlow::Seams seams;
    // One file fails to write; the import goes on and reports it.
    seams.importInto = [](ImportPlan plan, Library& library, QString name, ImportProgress progress,
                          std::shared_ptr<const ImportToken> token) {
        ImportWriterOptions options;
        // Replaces only the writing of a single file: Hello.py throws, every other file is written
        // as usual, and the real import handles the rest.
        options.writeFile = [](const QString& path, const QByteArray& bytes) {
            if (path.endsWith("/Hello.py"))
                throw kit::FileSystemException("Cannot create file: Permission denied", path, EACCES);
            writeFile(path, bytes);
        };
        return importIntoLibrary(std::move(plan), library, std::move(name), std::move(progress), std::move(token), options);
    };
    auto f = flow(seams);
    EXPECT_TRUE(f->canIntoCurrent());
    EXPECT_TRUE(f->intoCurrent());
    readSample(*f);
    // An emptied name falls back to the file's base name, which is taken in another case.
    f->editFolderName("  ");
    // An import into the open library needs no folder, so nullopt starts it here, while for a new
    // library it means that none was chosen.
    kit::waitFor(f->start(std::nullopt));
    ASSERT_EQ(f->step(), ImportFlow::Step::report) << f->error().value_or("").toStdString();
    // "sample" and "Sample" count as the same name, so the import moves on to "sample 2" and
    // leaves the existing folder alone.
    EXPECT_EQ(f->report()->location, root() + "/sample 2");
    EXPECT_EQ(controller->folder(), QStringLiteral("sample 2"));
    EXPECT_TRUE(library().pageByPath("sample 2/Work/misc 2.md"));
    EXPECT_FALSE(QFileInfo::exists(root() + "/sample 2/Work/Hello.py"));
    const QList<ReportSection> sections = reportSections(en, *f->report());
    ASSERT_FALSE(sections.isEmpty());
    // The sample fails twice on its own, and the refused Hello.py makes it three.
    EXPECT_EQ(sections.first().heading, QStringLiteral("Failed (3)"));
    EXPECT_TRUE(sections.first().lines.contains("Work/Hello.py  Could not write: Cannot create file: Permission denied"));
}

// The library goes away while the dialog is open: Import says so instead of doing nothing. Closed (the watcher
// saw its folder move): the choice falls back to a new library. Its parent folder renamed (which the watcher
// cannot see): the import fails as a library gone, which the controller then closes.
TEST_F(ImportFlowTest, ALibraryGoneWhileTheDialogIsOpenIsTold)
{
    openWith("shelf/lib");
    auto f = flow();
    readSample(*f);
    ASSERT_TRUE(f->intoCurrent());
    // Kept from before the rename because the expected error and the later check on disk both need
    // the old path, and the session is gone by then.
    const QString oldRoot = root();
    ASSERT_TRUE(QDir(libraries.path()).rename("shelf", "renamed"));
    kit::waitFor(f->start(std::nullopt));
    EXPECT_EQ(f->step(), ImportFlow::Step::preview);
    EXPECT_EQ(f->error(), en.libraryGone("lib", oldRoot));
    ASSERT_TRUE(waitUntil([&] { return controller->session() == nullptr; }));
    EXPECT_FALSE(QFileInfo::exists(oldRoot)) << "nothing was made at the library's old place";

    EXPECT_FALSE(f->canIntoCurrent());

    openWith("other");
    auto g = flow();
    readSample(*g);
    ASSERT_TRUE(g->intoCurrent());
    // Closing the library must make the flow signal a change by itself, before start() is called.
    QSignalSpy changed(g.get(), &ImportFlow::changed);
    kit::waitFor(controller->closeLibrary());
    EXPECT_FALSE(changed.isEmpty()) << "the dialog shows the choice disabled";
    // The nullopt must not pass for a dismissed folder choice, which would end without a word: the
    // flow has to say that the library was closed.
    kit::waitFor(g->start(std::nullopt));
    EXPECT_EQ(g->step(), ImportFlow::Step::preview);
    EXPECT_EQ(g->error(), en.importLibraryClosed());
    EXPECT_FALSE(g->intoCurrent());
}

TEST_F(ImportFlowTest, WorkFinishingAfterCloseChangesNothing)
{
    auto f = flow();
    f->setFile(sample);
    // The read is started but not awaited, so close() comes while its result is still outstanding.
    // Waiting for the task afterwards lets it finish, and the checks show that its result was
    // dropped and the step did not move.
    auto reading = f->read();
    f->close();
    kit::waitFor(std::move(reading));
    EXPECT_EQ(f->step(), ImportFlow::Step::choose);
    EXPECT_FALSE(f->library());
}

} // namespace
