/*
 * Checks how an exported XML library becomes folders, snippets, tags and assets, and which inputs
 * are refused. Small documents are built as strings around a database root and handed to
 * parseSnxml, and failureOfParse turns a refusal into text that a table can compare. Broken XML, a
 * wrong root, bad base64, numeric but unusable dates and too deep folders refuse the whole
 * document, while unreadable scalars fall back to a default and unusable objects are dropped. The
 * last test sends files through parseSnxmlFile, where decoding failures are kept apart from XML
 * failures.
 */
#include "import/snxml_reader.h"

#include "kit/fs/fs_error.h"
#include "support/qt_print.h"
#include "support/test_files.h"
#include "support/utf8.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// A document with the given objects under the root.
QString database(const QString& objects)
{
    // The objects go in as raw markup without escaping, so a caller can pass entities, CDATA or
    // deliberately broken tags.
    return QStringLiteral("<?xml version=\"1.0\"?>\n<database>") + objects + QStringLiteral("</database>");
}

// Gives one snippet with id "s" and a single attribute. The tests look it up by that id, and
// refusal messages name it.
QString snippetWith(const QString& attribute, const QString& value)
{
    // Both texts go through one arg() call, which fills the placeholders in a single pass, so a
    // percent sign in the value is not taken for another placeholder.
    return database(QStringLiteral("<object type=\"SNIPPET\" id=\"s\"><attribute name=\"%1\">%2</attribute></object>")
                        .arg(attribute, value));
}

// The result starts with the exception's type name, so one comparison covers both the kind of
// failure and its exact message.
QString failureOfParse(const QString& text)
{
    return failureOf([&] { parseSnxml(text); });
}

// A refusal names what was found: the root element without its namespace prefix, the id of the
// asset, or the date text without the spaces around it.
TEST(SnxmlReader, RefusedDocuments)
{
    // The base64 cases each break one rule: "aGk=!" has a foreign character, "aGk" lacks its
    // padding and "aG==aGk=" has padding in the middle. The date cases are all numbers, but not
    // finite ones or too far from the epoch to be held as a time.
    const struct {
        QString text;
        QString failure;
    } cases[] = {
        {"<plist version=\"1.0\"><dict/></plist>", q("SnxmlException: 不是 Snipora 旧库（根元素是 <plist>）")},
        {"<p:store xmlns:p=\"urn:x\"/>", q("SnxmlException: 不是 Snipora 旧库（根元素是 <store>）")},
        {"<database><object>", q("SnxmlException: 不是合法的 XML：Premature end of document.")},
        {"", q("SnxmlException: 不是合法的 XML：Premature end of document.")},
        // Malformed XML wins over the wrong root and over bad content met before the fault.
        {"<plist><a></plist>", q("SnxmlException: 不是合法的 XML：Opening and ending tag mismatch.")},
        {"<database><object type=\"ASSET\" id=\"a\"><attribute name=\"content\">@@</attribute></object><x></database>",
         q("SnxmlException: 不是合法的 XML：Opening and ending tag mismatch.")},
        // Declared entities are never expanded, and an external DTD is never read.
        {"<!DOCTYPE database [<!ENTITY big \"xxxxxxxx\">]><database/>",
         q("SnxmlException: 不是合法的 XML：Entity declarations are not supported.")},
        {"<!DOCTYPE database [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><database>&ext;</database>",
         q("SnxmlException: 不是合法的 XML：Entity declarations are not supported.")},
        {"<!DOCTYPE database SYSTEM \"http://example.invalid/x.dtd\"><database><object type=\"TAG\" id=\"t\">"
         "<attribute name=\"name\">&boom;</attribute></object></database>",
         q("SnxmlException: 不是合法的 XML：Entity 'boom' not declared.")},
        {database("<object type=\"ASSET\" id=\"a-7\"><attribute name=\"content\">aGk=!</attribute></object>"),
         q("SnxmlException: 文件 a-7 的内容不是合法的 base64")},
        {database("<object type=\"ASSET\" id=\"a\"><attribute name=\"content\">aGk</attribute></object>"),
         q("SnxmlException: 文件 a 的内容不是合法的 base64")},
        {database("<object type=\"ASSET\" id=\"a\"><attribute name=\"content\">aG==aGk=</attribute></object>"),
         q("SnxmlException: 文件 a 的内容不是合法的 base64")},
        // A date that is a number but no time fails clearly instead of becoming a wrong time.
        {snippetWith("modified", "NaN"), q("SnxmlException: 片段 s 的修改时间不是可用的时间：NaN")},
        {snippetWith("modified", " -Infinity "), q("SnxmlException: 片段 s 的修改时间不是可用的时间：-Infinity")},
        {snippetWith("modified", "1e300"), q("SnxmlException: 片段 s 的修改时间不是可用的时间：1e300")},
        {snippetWith("modified", "1e400"), q("SnxmlException: 片段 s 的修改时间不是可用的时间：1e400")},
        {snippetWith("modified", "400000000000"), q("SnxmlException: 片段 s 的修改时间不是可用的时间：400000000000")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOfParse(c.text), c.failure) << qPrintable(c.text);
}

// Dates are seconds since the start of 2001, rounded to the nearest microsecond: 1.0000004 gives
// 1000000 and 1.0000005 gives 1000001. Negative values lie before the epoch.
TEST(SnxmlReader, Dates)
{
    // Expected times are written as offsets from this value, so its own meaning is pinned down
    // first.
    const qint64 epoch = kCoreDataEpoch.micros();
    EXPECT_EQ(kCoreDataEpoch.toIso(), QStringLiteral("2001-01-01T00:00:00.000Z"));
    // No value means the text was not a decimal number and the snippet simply has no date. That
    // differs from a number that is no usable time, such as 1e300, which refuses the document.
    const struct {
        QString text;
        std::optional<qint64> micros;
    } cases[] = {
        {" 0 ", epoch},
        {"1.0000004", epoch + 1000000},
        {"1.0000005", epoch + 1000001},
        {"-1.5", epoch - 1500000},
        {"7.25e2", epoch + 725000000},
        // Too small for a double, yet a number: no time at all after the epoch.
        {"1e-400", epoch},
        {"-1e-400", epoch},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        const SnLibrary library = parseSnxml(snippetWith("modified", c.text));
        const auto modified = library.snippets.find("s")->modified;
        // Both sides are optionals, so a missing date and a wrong date fail in the same
        // comparison, without reading an empty optional.
        EXPECT_EQ(modified ? std::optional(modified->micros()) : std::nullopt, c.micros) << qPrintable(c.text);
    }
    // A snippet with no such attribute at all also has no date, like one whose attribute is empty.
    EXPECT_FALSE(parseSnxml(database("<object type=\"SNIPPET\" id=\"s\"/>")).snippets.find("s")->modified);
}

// A chain of folders `depth` levels deep, the deepest first, with a ring of two folders beside it.
QString folderChain(int depth)
{
    // The ring has no top-level folder, so a depth count that merely followed parents would go
    // round it for ever.
    QString objects = QStringLiteral("<object type=\"FOLDER\" id=\"r1\"><relationship name=\"parent\" idrefs=\"r2\"/></object>"
                                     "<object type=\"LIST\" id=\"r2\"><relationship name=\"parent\" idrefs=\"r1\"/></object>");
    // Each child comes before its parent, so at the time a folder is read the parent it names has
    // not been seen yet. The depth can therefore not be settled while reading in order.
    for (int level = depth; level >= 1; --level) {
        objects += QStringLiteral("<object type=\"FOLDER\" id=\"f%1\"><attribute name=\"name\">a</attribute>"
                                  "<relationship name=\"parent\" idrefs=\"f%2\"/></object>")
                       .arg(level)
                       .arg(level - 1); // f0 is no folder: f1 is at the top level
    }
    return database(objects);
}

// Folders nested deeper than any path can hold are refused before anything is planned; a ring of folders
// that are each other's parents is no nesting.
TEST(SnxmlReader, DeeplyNestedFoldersAreRefused)
{
    // The deepest chain allowed: 256 folders in the chain plus the 2 in the ring make 258. The
    // parent f0 does not exist, so it neither adds a level nor refuses the document.
    EXPECT_EQ(parseSnxml(folderChain(256)).folders.size(), 258);
    // One level more than the limit is enough to refuse the document.
    EXPECT_EQ(failureOfParse(folderChain(257)), q("SnxmlException: 文件夹嵌套超过 256 层"));
    // A chain far past the limit has to end in the same message, whatever way the depth is
    // counted.
    EXPECT_EQ(failureOfParse(folderChain(15000)), q("SnxmlException: 文件夹嵌套超过 256 层"));
}

// Unlike dates and base64, a bad lock or sort value does not refuse the document but falls back to
// false or 0.
TEST(SnxmlReader, ScalarValues)
{
    // The trimmed text itself is compared with "1", not its numeric value, which is why "01" does
    // not lock.
    const struct {
        QString text;
        bool locked;
    } locks[] = {{" 1 ", true}, {"1", true}, {"true", false}, {"01", false}, {"", false}};
    for (const auto& c : locks)
        EXPECT_EQ(parseSnxml(snippetWith("locked", c.text)).snippets.find("s")->locked, c.locked) << qPrintable(c.text);

    // Whole numbers may carry spaces and a sign. The last value is beyond the range of qint64 and
    // gives 0, not the nearest limit.
    const struct {
        QString text;
        qint64 sort;
    } sorts[] = {{" 12 ", 12}, {"-3", -3}, {"+4", 4}, {"2.5", 0}, {"ten", 0}, {"99999999999999999999", 0}};
    for (const auto& c : sorts) {
        const QString text = database(QStringLiteral("<object type=\"FOLDER\" id=\"f\"><attribute name=\"sort\">%1"
                                                     "</attribute></object>").arg(c.text));
        EXPECT_EQ(parseSnxml(text).folders.find("f")->sort, c.sort) << qPrintable(c.text);
    }
}

// Line breaks, tabs and spaces inside base64 are dropped before decoding, because exports may wrap
// long content.
TEST(SnxmlReader, AssetContent)
{
    // The four groups of "wrapped" are split by different kinds of white space. Each decodes to
    // three bytes, together the twelve of "hello, world".
    const SnLibrary library = parseSnxml(database(
        "<object type=\"ASSET\" id=\"wrapped\"><attribute name=\"content\">\n  aGVs\n\tbG8s\r\n IHdv cmxk\n</attribute></object>"
        "<object type=\"ASSET\" id=\"padded\"><attribute name=\"content\">YQ==</attribute></object>"
        "<object type=\"ASSET\" id=\"empty\"><attribute name=\"path\">x.txt</attribute></object>"
        "<object type=\"ASSET\" id=\"binary\"><attribute name=\"content\">AP8=</attribute></object>"));
    EXPECT_EQ(library.assets.find("wrapped")->content, QByteArray("hello, world"));
    EXPECT_EQ(library.assets.find("padded")->content, QByteArray("a"));
    // An asset without content is kept with an empty array, and its other attributes are still
    // read. A null and an empty QByteArray compare equal, so this does not tell the two apart.
    EXPECT_EQ(library.assets.find("empty")->content, QByteArray());
    EXPECT_EQ(library.assets.find("empty")->path, QStringLiteral("x.txt"));
    EXPECT_FALSE(library.assets.find("empty")->uti);
    // The length is given because the text starts with a zero byte. Without it the expected array
    // would end there and be empty.
    EXPECT_EQ(library.assets.find("binary")->content, QByteArray("\x00\xFF", 2));
}

// One document mixes valid objects with repeated, incomplete and unknown ones, since what matters
// is that the odd ones leave their neighbours untouched.
TEST(SnxmlReader, ObjectsAndRelationships)
{
    const SnLibrary library = parseSnxml(database(
        // Text content: every piece of character data, entities and CDATA included, nested ones too.
        "<object type=\"FOLDER\" id=\"f\"><attribute name=\"name\">A &amp; <![CDATA[<B>]]><i>C</i> &#x1F600;</attribute>"
        "<relationship name=\"parent\" idrefs=\"  p1   p2 \"/></object>"
        "<object type=\"SNIPPET\" id=\"s\"><attribute name=\"name\">first</attribute><attribute name=\"name\">second</attribute>"
        "<relationship name=\"assets\" idrefs=\" a1\ta2  a3 \"/><relationship name=\"tags\" idrefs=\"x\"/>"
        "<relationship name=\"tags\" idrefs=\"t2 t1\"/><relationship idrefs=\"ignored\"/></object>"
        "<object type=\"TAG\" id=\"t1\"><attribute name=\"name\">old</attribute></object>"
        "<object type=\"TAG\" id=\"t2\"><attribute>no name</attribute></object>"
        "<object type=\"TAG\" id=\"t1\"><attribute name=\"name\">new</attribute></object>"
        "<object type=\"SEARCH\" id=\"q1\"/><object type=\"SEARCH\" id=\"q2\"/><object type=\"SEARCH\" id=\"q1\"/>"
        "<object type=\"SNIPPET\"><attribute name=\"name\">no id</attribute></object>"
        "<object id=\"n\"><attribute name=\"name\">no type</attribute></object>"
        "<object type=\"WIDGET\" id=\"w\"/>"
        "<object type=\"FOLDER\" id=\"s\"><attribute name=\"name\">same id, other kind</attribute></object>"
        "<stray type=\"SNIPPET\" id=\"z\"/>"));

    const SnFolder* folder = library.folders.find("f");
    ASSERT_TRUE(folder);
    // The pieces join in document order with their spaces kept: "A & ", then "<B>" from CDATA,
    // then "C" from the nested element, then the space and the character reference.
    EXPECT_EQ(folder->name, q("A & <B>C 😀"));
    // A folder has a single parent, so of the two ids listed the first counts and p2 is ignored.
    EXPECT_EQ(folder->parentId, QStringLiteral("p1"));
    EXPECT_EQ(folder->sort, 0);

    // Only "s" is left: the snippet without an id is dropped, and the stray element is not read as
    // an object although it carries a type and an id.
    ASSERT_EQ(library.snippets.size(), 1);
    const SnSnippet* snippet = library.snippets.find("s");
    // When an attribute is repeated, the last value wins.
    EXPECT_EQ(snippet->name, QStringLiteral("second"));
    // Ids are split at any run of white space, so tabs and double spaces give no empty entries.
    EXPECT_EQ(snippet->assetIds, QStringList({"a1", "a2", "a3"}));
    // The later tags relationship replaces the earlier one, so "x" is gone instead of being merged
    // in. The ids keep the order of the document.
    EXPECT_EQ(snippet->tagIds, QStringList({"t2", "t1"}));
    EXPECT_FALSE(snippet->folderId);
    EXPECT_FALSE(snippet->locked);

    // A repeated id replaces the record and keeps its place; kinds have separate maps.
    EXPECT_EQ(library.tags.keys(), QStringList({"t1", "t2"}));
    // The map stores the tag's name directly, here the one from the second object with this id.
    EXPECT_EQ(*library.tags.find("t1"), QStringLiteral("new"));
    // An attribute element without a name is ignored, text included. The tag itself still exists,
    // with an empty name.
    EXPECT_EQ(*library.tags.find("t2"), QString());
    EXPECT_EQ(library.folders.keys(), QStringList({"f", "s"}));
    // Searches are counted per element and not per id, so the repeated q1 counts twice.
    EXPECT_EQ(library.skippedSearches, 3);
    // The unknown WIDGET kind and the object without a type are passed over without a failure and
    // end up in no other map.
    EXPECT_TRUE(library.assets.isEmpty());
}

// A file must give the same library as its text does in memory, however the bytes are cut up while
// reading.
TEST(SnxmlReader, FileIsReadAsUtf8Throughout)
{
    QTemporaryDir dir;
    // Larger than the pieces the file is read in, with a multi-byte character on every line so that pieces
    // end inside characters; the declared encoding is not followed.
    QString objects;
    for (int i = 0; i < 30000; ++i)
        objects += QStringLiteral("<object type=\"TAG\" id=\"t%1\"><attribute name=\"name\">标签 %1 é</attribute></object>\n").arg(i);
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><database>") + objects
                         + QStringLiteral("</database>");
    const QString path = dir.path() + "/big.snxml";
    writeFile(path, text.toUtf8());
    // Two mebibytes, or 2097152 bytes. The check stops the test if the generated text ever becomes
    // too short to span several pieces.
    ASSERT_GT(text.toUtf8().size(), 2 << 20);
    const SnLibrary library = parseSnxmlFile(path);
    EXPECT_EQ(library.tags.size(), 30000);
    EXPECT_EQ(*library.tags.find("t29999"), q("标签 29999 é"));
    // Comparing whole maps would also show a character damaged at a piece boundary somewhere in
    // the middle, which the look at the last tag alone would miss.
    EXPECT_EQ(library.tags, parseSnxml(text).tags);

    // Not UTF-8 (an overlong form near the end) is a file-system failure before any parsing; so is a
    // missing file. XML problems of a readable file are the reader's own.
    QByteArray bad = text.toUtf8();
    // Twenty bytes before the end lies inside the last closing object tag, so nearly the whole
    // file decodes well before the fault is met.
    bad.insert(bad.size() - 20, "\xC0\xAF");
    writeFile(dir.path() + "/bad.snxml", bad);
    EXPECT_EQ(failureOf([&] { parseSnxmlFile(dir.path() + "/bad.snxml"); }),
              QStringLiteral("FileSystemException: Cannot decode file as UTF-8"));
    // The file stops after two bytes of a three-byte character. Such a rest must count as
    // undecodable at the end of the file instead of being dropped.
    writeFile(dir.path() + "/cut.snxml", "<database>\xE4\xB8");
    EXPECT_EQ(failureOf([&] { parseSnxmlFile(dir.path() + "/cut.snxml"); }),
              QStringLiteral("FileSystemException: Cannot decode file as UTF-8"));
    // Only the exception's type is compared, because the rest of the text depends on the system's
    // own error.
    EXPECT_TRUE(failureOf([&] { parseSnxmlFile(dir.path() + "/none.snxml"); }).startsWith("FileSystemException: "));
    writeFile(dir.path() + "/plist.snxml", "<plist/>");
    EXPECT_EQ(failureOf([&] { parseSnxmlFile(dir.path() + "/plist.snxml"); }),
              q("SnxmlException: 不是 Snipora 旧库（根元素是 <plist>）"));
    writeFile(dir.path() + "/open.snxml", "<database><object>");
    EXPECT_EQ(failureOf([&] { parseSnxmlFile(dir.path() + "/open.snxml"); }),
              q("SnxmlException: 不是合法的 XML：Premature end of document."));
    // An empty file is malformed like any other, not an empty export.
    writeFile(dir.path() + "/empty.snxml", "");
    EXPECT_EQ(failureOf([&] { parseSnxmlFile(dir.path() + "/empty.snxml"); }),
              q("SnxmlException: 不是合法的 XML：Premature end of document."));
}

} // namespace
