/*
 * Checks how saved views are read from JSON, written back, and kept as one file each in a
 * library's .velumo/views folder. The first two tests work on SmartView and ViewQuery in memory;
 * the last two go through a ViewStore built on a LibraryStore in a temporary folder. There, files
 * are also written and read directly, past the store, to check the exact bytes it leaves and how
 * it treats files it did not write.
 */
#include "library/views.h"

#include "domain/ids.h"
#include "kit/fs/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using kit::Json;

namespace {

// The JSON literals below spell out the same id by hand, so both must change together: otherwise
// remove(kId) would no longer name the view inside other-name.json.
const QString kId = QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-0123456789ab");

SmartView viewFrom(const char* json)
{
    return SmartView::fromJson(Json::parse(json));
}

// A file that cannot be opened reads as empty, so a comparison with expected bytes fails instead
// of stopping the run.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SmartView, ReadingRules)
{
    const SmartView view = viewFrom(R"({"id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"N","sort":{"by":"title","order":"ASC"},
        "query":{"tagsAll":["a",1,"b"],"folder":"Work","folders":["Work","Home",""],"modifiedWithinDays":7.0}})");
    // "title" is no sort key and "ASC" is not the lower-case "asc", so both fall back to the
    // defaults. In the query, the number 1 is dropped from the tags, "folder" and "folders" merge
    // with Work kept once and the empty name left out, and 7.0 does not count as a whole number of
    // days.
    EXPECT_EQ(view.sortBy(), ViewSortBy::modifiedAt);
    EXPECT_TRUE(view.descending());
    EXPECT_EQ(view.query().tagsAll, (QStringList{"a", "b"}));
    EXPECT_EQ(view.query().folders, (QStringList{"Work", "Home"}));
    EXPECT_FALSE(view.query().modifiedWithinDays);

    // A query that is an array instead of an object reads as an empty query.
    const SmartView ascending = viewFrom(R"({"id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"N","sort":{"by":"name","order":"asc"},"query":[]})");
    EXPECT_EQ(ascending.sortBy(), ViewSortBy::name);
    EXPECT_FALSE(ascending.descending());
    EXPECT_EQ(ascending.query().toJson(), Json::object());

    // The number is 2^64 - 1: it is capped at the largest signed value and must not wrap round to
    // -1.
    const SmartView huge = viewFrom(R"({"id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"N","query":{"modifiedWithinDays":18446744073709551615}})");
    EXPECT_EQ(huge.query().modifiedWithinDays, INT64_MAX);

    // A missing id, a malformed id and a missing name give the same message. FAIL() leaves the
    // test at once when nothing is thrown.
    for (const char* bad : {R"({"name":"N"})", R"({"id":"nope","name":"N"})", R"({"id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab"})"}) {
        try {
            viewFrom(bad);
            FAIL() << bad;
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("视图缺少 id 或 name"));
        }
    }
}

TEST(SmartView, WritesUnknownKeysFirstAndOnlyValuesThatAreSet)
{
    const SmartView view = viewFrom(R"({"icon":"star","id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"N",
        "query":{"color":[1],"folder":"Work","text":"x"}})");
    // Comparing the dumped text makes key order part of the check. A single folder is written as
    // "folder", and the sort is written out even though the input had none.
    EXPECT_EQ(view.toJson().dump(),
              R"({"icon":"star","id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"N","query":{"color":[1],"text":"x","folder":"Work"},"sort":{"by":"modifiedAt","order":"desc"}})");

    ViewQuery two;
    two.folders = QStringList{"a", "b"};
    two.modifiedWithinDays = 3;
    EXPECT_EQ(two.toJson().dump(), R"({"folders":["a","b"],"modifiedWithinDays":3})");
    const SmartView created = SmartView::create(QStringLiteral("New"), ViewQuery());
    EXPECT_TRUE(isValidId(created.id()));
    EXPECT_EQ(created.toJson()["sort"].dump(), R"({"by":"modifiedAt","order":"desc"})");
}

TEST(ViewStore, ReadsWritesAndDeletesViewFiles)
{
    QTemporaryDir dir;
    const ViewStore views(LibraryStore::create(dir.path(), QStringLiteral("L")));
    const QString folder = dir.path() + QStringLiteral("/.velumo/views/");
    // Written in the order "b 10", "b 9", and listed the other way round below: digits in names
    // compare as numbers, where plain text order would put "b 10" first.
    const SmartView b = SmartView::create(QStringLiteral("b 10"), ViewQuery());
    const SmartView a = SmartView::create(QStringLiteral("b 9"), ViewQuery());
    views.write(b);
    views.write(a);
    EXPECT_EQ(readFile(folder + b.id() + QStringLiteral(".json")), kit::encodeJson(b.toJson(), kit::FinalNewline::no));

    // Neither x.json, whose id is invalid, nor notes.txt may stop readAll or show up in its
    // result. A valid view is listed even if its file is not named after its id.
    kit::writeFileAtomic(folder + QStringLiteral("x.json"), R"({"id":"bad","name":"x"})");
    kit::writeFileAtomic(folder + QStringLiteral("notes.txt"), "ignored");
    kit::writeFileAtomic(folder + QStringLiteral("other-name.json"),
                         R"({"id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"a"})");
    QStringList names;
    for (const SmartView& view : views.readAll())
        names << view.name();
    EXPECT_EQ(names, (QStringList{"a", "b 9", "b 10"}));

    views.remove(kId); // its file is named otherwise: stays
    views.remove(QStringLiteral("../../library"));
    views.remove(b.id());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("other-name.json")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/.velumo/library.json")));
    EXPECT_FALSE(QFile::exists(folder + b.id() + QStringLiteral(".json")));
}

TEST(ViewStore, NewerLibraryFormatIsReadOnly)
{
    QTemporaryDir dir;
    // Opening a library of this format succeeds; only changes are refused.
    kit::writeFileAtomic(dir.path() + QStringLiteral("/.velumo/library.json"),
                         R"({"formatVersion":2,"libraryId":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"L","createdAt":"2024-01-01T00:00:00.000Z"})");
    const ViewStore views(LibraryStore::open(dir.path()));
    EXPECT_THROW(views.write(SmartView::create(QStringLiteral("v"), ViewQuery())), LibraryException);
    EXPECT_THROW(views.remove(kId), LibraryException);
    // The refusal has to come before the store creates its folder, so a failed write leaves no
    // trace.
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/.velumo/views")).exists());
}
