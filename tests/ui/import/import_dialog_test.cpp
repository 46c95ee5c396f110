/*
 * Drives the import dialog through its named controls, from choosing a file to closing the report,
 * against a real workspace controller. Steps change asynchronously, so after a click the tests
 * spin the event loop until the flow reaches the expected step, and only then look at the
 * controls. File and folder pickers are answered in advance: pick() has to come before the click
 * that asks. The last two tests replace the import itself with a coroutine that waits on a
 * completer, which holds the dialog in its running step for as long as the test needs.
 */
#include "ui/import/import_dialog.h"

#include "kit/async/spawn.h"
#include "support/qt_print.h"
#include "support/utf8.h"
#include "ui/widgets/widget_fixture.h"
#include "workspace/controller_fixture.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

using namespace velumo;
using namespace velumo::test;

namespace {

// Adds lookups by object name, the shared sample export and a scratch folder to the controller
// fixture. The object names used as keys are therefore part of what these tests fix: renaming a
// control in the dialog breaks them.
struct ImportDialogTest : ControllerFixture {
    QString sample = QStringLiteral(VELUMO_FIXTURES "/import/sample.snxml");
    QTemporaryDir files;

    template <typename T = QWidget>
    static T* control(QWidget* dialog, const char* key)
    {
        // The function returns a value, so ASSERT cannot be used here; a missing control is
        // reported under its key and comes back as null.
        T* found = dialog->findChild<T*>(QLatin1String(key));
        EXPECT_TRUE(found) << key;
        return found;
    }

    static QString text(QWidget* dialog, const char* key) { return control<QLabel>(dialog, key)->text(); }

    // The texts of the preview table's rows below its header, one "label | source | target" line each.
    static QStringList previewTable(QWidget* dialog)
    {
        QStringList rows;
        // The casts are unchecked, so the preview must be laid out by a QGridLayout, and from row
        // 2 on each of the columns 0 to 2 must hold a QLabel.
        auto* grid = static_cast<QGridLayout*>(control(dialog, "importPreview")->layout());
        for (int row = 2; row < grid->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells << static_cast<QLabel*>(grid->itemAtPosition(row, column)->widget())->text();
            rows << cells.join(" | ");
        }
        return rows;
    }

    // Shows the dialog and starts importing the sample as a new library in the folder "target".
    void startAsNewLibrary(ImportDialog& dialog, ThemedWindow& window)
    {
        // Goes past the file picker and the Next button by setting the file on the flow and
        // waiting for the read, which leaves the dialog in the preview where importStart can be
        // clicked. It returns right after the click, so callers have to wait for the running step
        // themselves.
        dialog.show();
        dialog.flow().setFile(sample);
        kit::waitFor(dialog.flow().read());
        window.dialogs().pick(folder("target"));
        control<QPushButton>(&dialog, "importStart")->click();
    }

    static void drop(QWidget* zone, const QStringList& paths)
    {
        // Both events only point to this data. sendEvent delivers before it returns, so a local
        // object lives long enough.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &dropped);
    }
};

TEST_F(ImportDialogTest, NewLibraryEndToEnd)
{
    ThemedWindow window;
    // Opened from a page that goes when a library opens, as the welcome page does.
    QPointer<QWidget> page = new QWidget(window.get());
    // The page is deleted from inside the signal, so the dialog and the task showing it must
    // survive losing the widget they were opened from. The page is also the connection's context,
    // so the connection ends with it and the lambda cannot run a second time. The QPointer turns
    // null, which the test waits for further down.
    QObject::connect(controller.get(), &WorkspaceController::changed, page, [&] {
        if (controller->session())
            delete page;
    });
    bool closed = false;
    // Everything comes in as parameters because captures would die with the temporary lambda while
    // the coroutine is suspended. The flag is set only when the showing task has ended, so it
    // tells a closed dialog from one that is still open.
    kit::spawn([](QWidget* context, WorkspaceController& controller, bool& closed) -> QCoro::Task<> {
        auto showing = showImportDialog(context, controller);
        co_await std::move(showing);
        closed = true;
    }(page, *controller, closed));
    // There is no wait between the spawn and this lookup, so the dialog must already exist and be
    // visible when the spawn returns. The QPointer lets the later check notice if the dialog was
    // destroyed together with the page.
    QPointer<ImportDialog> dialog = window.get()->findChild<ImportDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import from Snipora"));

    // Without an open library only a new library can take the import.
    EXPECT_FALSE(control(dialog, "importIntoCurrent")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>(dialog, "importAsNew")->isChecked());
    EXPECT_FALSE(control(dialog, "importNext")->isEnabled());

    window.dialogs().pick(sample);
    control<QPushButton>(dialog, "importChooseFile")->click();
    ASSERT_TRUE(spinUntil([&] { return dialog->flow().file().has_value(); }));
    // The zone shows the file's name without its folder.
    EXPECT_EQ(control(dialog, "importDropZone")->findChild<QLabel*>()->text(), QStringLiteral("sample.snxml"));
    ASSERT_TRUE(control(dialog, "importNext")->isEnabled());
    control<QPushButton>(dialog, "importNext")->click();
    ASSERT_TRUE(spinUntil([&] { return dialog->flow().step() == ImportFlow::Step::preview; }));
    EXPECT_EQ(previewTable(dialog), QStringList({"Folders and lists | 8 | 7 folders", "Snippets (10 files) | 12 | 11 pages",
                                                 "Notes | 2 | 2 .notes.md pages", "Tags | 3 | Tags (same names merged)",
                                                 "Smart searches | 2 | Not imported"}));
    // Index 2 is the notes row. The option starts switched on, so the first click shows the notes
    // as left out and the second one restores them before the import runs.
    control<QCheckBox>(dialog, "importNotesAsFiles")->click();
    EXPECT_EQ(previewTable(dialog).at(2), QStringLiteral("Notes | 2 | Not imported"));
    control<QCheckBox>(dialog, "importNotesAsFiles")->click();

    // The last part of the path is not created by the test, so the import has to cope with a
    // target that does not exist yet.
    const QString target = folder("new") + "/Snippets";
    window.dialogs().pick(target);
    control<QPushButton>(dialog, "importStart")->click();
    ASSERT_TRUE(spinUntil([&] { return dialog->flow().step() == ImportFlow::Step::report; }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Import complete"));
    EXPECT_TRUE(control(dialog, "importReport")->isVisible());
    auto* list = control<QListWidget>(dialog, "importReportList");
    ASSERT_GT(list->count(), 0);
    // Failures head the report even though the import as a whole succeeded; these two come from
    // the sample itself.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Failed (2)"));
    // The page goes once the controller reports the opened library; the dialog stays.
    ASSERT_TRUE(spinUntil([&] { return !page; }));
    EXPECT_EQ(root(), target);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(closed);

    // "Save Report…" proposes the export's name and writes the report there.
    const QString saved = files.path() + "/sample-import.txt";
    window.dialogs().pick(saved);
    control<QPushButton>(dialog, "importSaveReport")->click();
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(saved); }));
    EXPECT_TRUE(readFile(saved).startsWith("Import complete\n"));

    control<QPushButton>(dialog, "importClose")->click();
    // The task resumes some time after the click, so the flag needs a spin too.
    EXPECT_TRUE(spinUntil([&] { return closed; }));
}

TEST_F(ImportDialogTest, DroppingFiles)
{
    ThemedWindow window;
    ImportDialog dialog(window.get(), *controller);
    dialog.show();
    QWidget* zone = control(&dialog, "importDropZone");
    // None of the dropped files is created on disk: the drop is judged by the name's suffix alone.
    drop(zone, {files.path() + "/notes.txt"});
    EXPECT_TRUE(control(&dialog, "importError")->isVisible());
    EXPECT_EQ(text(&dialog, "importError"), QStringLiteral("Only .snxml files can be imported"));
    // One usable file is enough. The text file is passed over, the upper-case suffix counts, and
    // the error from the first drop disappears.
    drop(zone, {files.path() + "/notes.txt", files.path() + "/Library.SNXML"});
    EXPECT_FALSE(control(&dialog, "importError")->isVisible());
    EXPECT_EQ(dialog.flow().file(), files.path() + "/Library.SNXML");
}

TEST_F(ImportDialogTest, IntoTheOpenLibraryInChinese)
{
    // The library has to be open before the dialog is built, since that is what makes importing
    // into it the preselected choice and shows the folder name field.
    openWith("lib", {{"a.md", "a"}});
    ThemedWindow window("xuan", "zh");
    ImportDialog dialog(window.get(), *controller);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), q("从 Snipora 导入"));
    EXPECT_TRUE(control<QRadioButton>(&dialog, "importIntoCurrent")->isChecked());
    EXPECT_TRUE(control(&dialog, "importFolderName")->isVisible());
    EXPECT_EQ(control<QLineEdit>(&dialog, "importFolderName")->text(), QStringLiteral("Snipora"));

    dialog.flow().setFile(sample);
    // Until the user types, the name follows the chosen file: "Snipora" gives way to "sample". The
    // key press then appends to it and marks the name as edited.
    EXPECT_EQ(control<QLineEdit>(&dialog, "importFolderName")->text(), QStringLiteral("sample"));
    QTest::keyClicks(control(&dialog, "importFolderName"), "X");
    EXPECT_TRUE(dialog.flow().folderNameEdited());
    EXPECT_EQ(dialog.flow().folderName(), QStringLiteral("sampleX"));

    control<QPushButton>(&dialog, "importNext")->click();
    ASSERT_TRUE(spinUntil([&] { return dialog.flow().step() == ImportFlow::Step::preview; }));
    control<QPushButton>(&dialog, "importStart")->click();
    ASSERT_TRUE(spinUntil([&] { return dialog.flow().step() == ImportFlow::Step::report; }));
    EXPECT_EQ(dialog.windowTitle(), q("导入完成"));
    // After the import the controller's current folder is the one the import created.
    EXPECT_EQ(controller->folder(), QStringLiteral("sampleX"));
    EXPECT_EQ(control<QListWidget>(&dialog, "importReportList")->item(0)->text(), q("失败（2）"));
}

// Escape while the import runs cancels it; the dialog stays and returns to the preview.
TEST_F(ImportDialogTest, EscapeWhileRunningCancels)
{
    ThemedWindow window;
    // The seam captures a copy, and completing this one wakes it, so the import stays in its
    // running step until the test lets go.
    kit::Completer<bool> release;
    ImportFlow::Seams seams;
    seams.importAsNew = [release](ImportPlan, QString, ImportProgress, std::shared_ptr<const ImportToken> token)
        -> QCoro::Task<ImportReport> {
        // The token is looked at only after the release, so an Escape pressed in the meantime is
        // certain to be seen.
        co_await release;
        if (token->cancelled())
            throw ImportCancelled();
        co_return ImportReport{};
    };
    ImportDialog dialog(window.get(), *controller, seams);
    startAsNewLibrary(dialog, window);
    ASSERT_TRUE(spinUntil([&] { return dialog.flow().step() == ImportFlow::Step::running; }));
    EXPECT_TRUE(control(&dialog, "importCancel")->isVisible());

    // The import is still held here, so the key must leave the dialog open. The flow goes back to
    // the preview only after the release lets the import see the cancelled token and throw.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    release.complete(true);
    ASSERT_TRUE(spinUntil([&] { return dialog.flow().step() == ImportFlow::Step::preview; }));
    EXPECT_EQ(text(&dialog, "importError"), QStringLiteral("Cancelled. Nothing was written."));
    EXPECT_TRUE(dialog.isVisible());
}

// A burst of progress steps (one per file written) shows its first step at once and its last once the event
// loop runs again: the dialog is not updated for every file.
TEST_F(ImportDialogTest, ProgressIsShownForTheFirstAndTheLastStepOfABurst)
{
    ThemedWindow window;
    kit::Completer<bool> release;
    ImportProgress progress;
    ImportFlow::Seams seams;
    seams.importAsNew = [release, &progress](ImportPlan, QString, ImportProgress given, std::shared_ptr<const ImportToken>)
        -> QCoro::Task<ImportReport> {
        // Hands the callback to the test, which then plays the part of the import and reports
        // progress itself.
        progress = given;
        co_await release;
        co_return ImportReport{};
    };
    ImportDialog dialog(window.get(), *controller, seams);
    startAsNewLibrary(dialog, window);
    ASSERT_TRUE(spinUntil([&] { return bool(progress); }));
    // All 5000 calls run without a turn of the event loop. The first one updates the line at once,
    // so it must still read 1 / 5000 right after the loop; the others are held back, and the next
    // turn shows only 5000 / 5000.
    for (qsizetype done = 1; done <= 5000; ++done)
        progress(done, 5000);
    EXPECT_EQ(text(&dialog, "importProgressLine"), QStringLiteral("Importing… 1 / 5000"));
    EXPECT_TRUE(spinUntil([&] { return text(&dialog, "importProgressLine") == QStringLiteral("Importing… 5000 / 5000"); }));
    // The release comes after the last progress text was seen, because it ends the running step.
    release.complete(true);
    ASSERT_TRUE(spinUntil([&] { return dialog.flow().step() == ImportFlow::Step::report; }));
}

} // namespace
