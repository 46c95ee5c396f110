// The import's probe functions, run as a separate process.
#include "support/probe_run.h"

#include <gtest/gtest.h>

using namespace velumo::test;

// Each case passes a function name and one JSON argument on the command line. The answer on
// standard output has to match byte for byte, so key order, the lack of spaces and the final
// newline all count.
TEST(ProbeImport, Functions)
{
    // In the parseSnxml case 1.0000005 seconds comes out as 1.000001, the padded idrefs become one
    // id, and "aG k=" loses its space. The SEARCH object leaves only skippedSearches at 1. In the
    // planImport case "/w==" is the single byte FF, which is not UTF-8, so the file stays base64
    // and earns a savedRaw note.
    const struct {
        QString function;
        QString args;
        QByteArray out;
    } cases[] = {
        {"extensionForUti", R"({"uti":" Public.Shell-Script "})", "\"sh\"\n"},
        {"extensionForUti", R"({"uti":null})", "null\n"},
        {"parseSnxml",
         R"({"text":"<database><object type=\"SNIPPET\" id=\"s\"><attribute name=\"modified\">1.0000005</attribute>)"
         R"(<relationship name=\"assets\" idrefs=\" a \"/></object><object type=\"ASSET\" id=\"a\">)"
         R"(<attribute name=\"content\">aG k=</attribute></object><object type=\"SEARCH\" id=\"q\"/></database>"})",
         R"({"folders":{},"snippets":{"s":{"name":"","modified":"2001-01-01T00:00:01.000001Z","locked":false,)"
         R"("folderId":null,"assetIds":["a"],"tagIds":[]}},"assets":{"a":{"path":null,"uti":null,"notes":null,"sort":0,)"
         R"("content":"aGk="}},"tags":{},"skippedSearches":1})" "\n"},
        {"planImport",
         R"({"library":{"snippets":{"s":{"name":"Hi","assetIds":["a"]}},"assets":{"a":{"path":"x.bin","content":"/w=="}}},)"
         R"("options":{"notesAsFiles":false}})",
         R"({"folders":[],"files":[{"path":"Hi.bin","base64":"/w==","readOnly":false,"tags":[],"modified":null,)"
         R"("isNotes":false,"isPage":false}],"notes":[{"kind":"savedRaw","path":"Hi.bin","detail":""}],"sourceFolders":0,)"
         R"("sourceSnippets":1,"sourceAssets":1,"sourceTags":0,"skippedSearches":0,"pages":0,"notesFiles":0,"otherFiles":1})" "\n"},
        {"noteText", R"({"lang":"zh","note":{"kind":"missingAsset","path":"Gone","detail":"a-1"}})",
         QString::fromUtf8(R"("旧库中找不到它的文件（a-1）")" "\n").toUtf8()},
        {"reportText",
         R"({"lang":"en","report":{"location":"/l","plan":{"folders":["A"],"files":[{"path":"A/x.md","text":"x"}]},)"
         R"("notes":[{"kind":"savedRaw","path":"A/x.md","detail":""}]}})",
         R"("Import complete\n1 pages and 1 folders in /l\n\nOther notes (1)\n- A/x.md  Not UTF-8 text; saved as-is")" "\n"},
    };
    // A non-zero exit prints the process's error output, which is where a refusal puts its
    // message.
    for (const auto& c : cases) {
        const ProbeRun run = probe({"fn", c.function, c.args});
        EXPECT_EQ(run.code, 0) << run.err.constData();
        EXPECT_EQ(run.out, c.out) << qPrintable(c.function);
    }

    // A refused document ends the process with code 1. Only the end of the error output is
    // compared, so other text may come before the message.
    const ProbeRun refused = probe({"fn", "parseSnxml", R"({"text":"<plist/>"})"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.endsWith(QString::fromUtf8("SnxmlException: 不是 Snipora 旧库（根元素是 <plist>）\n").toUtf8()))
        << refused.err.constData();
}
