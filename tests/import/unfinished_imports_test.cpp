#include "import/unfinished_imports.h"

#include "import/import_writer.h"
#include "kit/async/wait_for.h"
#include "kit/fs/fs_error.h"
#include "kit/json/json.h"
#include "library/temporary_sweep.h"
#include "support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <filesystem>

using namespace velumo;
using namespace velumo::test;

namespace {

ImportPlan planOf(int files)
{
    ImportPlan plan;
    plan.folders = QStringList{QStringLiteral("Notes")};
    for (int i = 0; i < files; ++i)
        plan.files.append(PlannedFile{QStringLiteral("Notes/%1.md").arg(i), "# Note\n", false, {}, {}, false});
    return plan;
}

QStringList stagingsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".velumo-import-*")}, QDir::AllEntries | QDir::Hidden);
}

struct UnfinishedImports : ::testing::Test {
    QTemporaryDir dir;
    QString base = canonicalPath(dir);
    QString appData = base + QStringLiteral("/appdata");
    QString list = appData + QStringLiteral("/unfinished-imports.json");
    std::shared_ptr<ImportToken> token = std::make_shared<ImportToken>();

    UnfinishedImports() { QDir().mkpath(appData); }

    // The staging folders the list names.
    QStringList listed() const
    {
        QStringList stagings;
        if (QFileInfo::exists(list))
            for (const kit::Json& item : kit::parseJson(readFile(list)))
                stagings << QString::fromStdString(item.get<std::string>());
        return stagings;
    }
};

} // namespace

// While an import as a new library writes its files, the list names its staging folder; once it has ended,
// whichever way, the list is gone.
TEST_F(UnfinishedImports, AnImportIsListedWhileItRunsAndForgottenWhenItEnds)
{
    enum class End { done, cancelled, failed };
    for (const End end : {End::done, End::cancelled, End::failed}) {
        const QString target = base + QStringLiteral("/target%1").arg(int(end));
        token = std::make_shared<ImportToken>();
        QStringList whileWriting;
        ImportWriterOptions options;
        options.appDataDir = appData;
        options.writeFile = [&](const QString& path, const QByteArray& bytes) {
            if (whileWriting.isEmpty())
                whileWriting = listed();
            if (end == End::cancelled)
                token->cancel();
            if (end == End::failed && path.endsWith(QStringLiteral("/1.md")))
                throw std::runtime_error("the disk went away");
            writeFile(path, bytes);
        };
        try {
            kit::waitFor(importAsNewLibrary(planOf(3), target, {}, token, options));
            EXPECT_EQ(end, End::done);
        } catch (const std::exception&) {
            EXPECT_NE(end, End::done);
        }
        ASSERT_EQ(whileWriting.size(), 1) << int(end);
        EXPECT_TRUE(whileWriting.first().startsWith(target + QStringLiteral("/.velumo-import-"))) << qPrintable(whileWriting.first());
        EXPECT_FALSE(QFileInfo::exists(list)) << int(end);
        EXPECT_EQ(stagingsIn(target), QStringList()) << int(end);
    }
}

// The program ends in the middle of an import as a new library: what it leaves on disk (a copy of the
// application data and of the staging folder taken at that moment, put back in place after the import went on
// here) is cleared by the next start, which names the folder the import was going into.
TEST_F(UnfinishedImports, TheNextStartClearsWhatAnImportCutShortLeftAndNamesItsFolder)
{
    const QString target = base + QStringLiteral("/Imported");
    const QString leftData = base + QStringLiteral("/appdata-at-the-end");
    const QString leftStaging = base + QStringLiteral("/staging-at-the-end");
    QString staging;
    int written = 0;
    ImportWriterOptions options;
    options.appDataDir = appData;
    options.writeFile = [&](const QString& path, const QByteArray& bytes) {
        writeFile(path, bytes);
        if (++written != 20)
            return;
        staging = listed().value(0);
        std::filesystem::copy(appData.toStdString(), leftData.toStdString(), std::filesystem::copy_options::recursive);
        std::filesystem::copy(staging.toStdString(), leftStaging.toStdString(), std::filesystem::copy_options::recursive);
    };
    kit::waitFor(importAsNewLibrary(planOf(40), target, {}, token, options));
    ASSERT_FALSE(staging.isEmpty());
    ASSERT_TRUE(QDir().rename(leftStaging, staging));
    ASSERT_EQ(QDir(staging + QStringLiteral("/Notes")).entryList(QDir::Files).size(), 20);

    const QString root = QFileInfo(target).canonicalFilePath();
    EXPECT_EQ(clearUnfinishedImports(leftData), QStringList{root});
    EXPECT_EQ(stagingsIn(root), QStringList());
    EXPECT_FALSE(QFileInfo::exists(leftData + QStringLiteral("/unfinished-imports.json")));
    // What the import put in place stays; told once.
    EXPECT_EQ(QDir(root + QStringLiteral("/Notes")).entryList(QDir::Files).size(), 40);
    EXPECT_EQ(clearUnfinishedImports(leftData), QStringList());
}

// Only staging folders are removed, never through a link: a listed folder that is not named like one, a staging
// folder that is gone (its import ended after its last move) and what a link in a staging folder points to stay;
// the first two are not told.
TEST_F(UnfinishedImports, OnlyStagingFoldersAreRemovedAndNothingThroughALink)
{
    const QString root = base + QStringLiteral("/root");
    const QString outside = base + QStringLiteral("/outside");
    writeFile(outside + QStringLiteral("/keep.md"), "keep");
    writeFile(root + QStringLiteral("/notes/a.md"), "a");
    const QString staging = root + QStringLiteral("/.velumo-import-1");
    writeFile(staging + QStringLiteral("/x.md"), "x");
    ASSERT_TRUE(QFile::link(outside, staging + QStringLiteral("/link")));
    noteUnfinishedImport(appData, root + QStringLiteral("/notes"));
    noteUnfinishedImport(appData, root + QStringLiteral("/.velumo-import-gone"));
    noteUnfinishedImport(appData, staging);

    EXPECT_EQ(clearUnfinishedImports(appData), QStringList{root});
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/notes/a.md")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.md")));
    EXPECT_FALSE(QFileInfo::exists(list));
}
