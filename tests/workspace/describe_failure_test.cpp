/*
 * Checks how a caught failure is turned into readable text. One test hands exception pointers
 * straight to describeFailure and compares the English and the Chinese wording; the other sends
 * failures as JSON to the probe program and compares what it prints. Together they pin down the
 * rule that wording from the tables follows the language, while paths, names and messages from
 * outside pass through unchanged.
 */
#include "workspace/describe_failure.h"

#include "domain/library_model.h"
#include "import/snxml_reader.h"
#include "kit/fs/fs_error.h"
#include "l10n/l.h"
#include "library/library_editor.h"
#include "library/library_store.h"
#include "platform/app_settings.h"
#include "platform/system_trash.h"
#include "support/probe_run.h"
#include "workspace/workspace_controller.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>

namespace velumo {
namespace {

// Each failure is built once and described twice. Exceptions worded in the tables carry a pointer
// to a table member, such as &L::msgNameTaken, together with its arguments and not a finished
// sentence, so the language can be chosen when the text is made.
TEST(DescribeFailure, EachKindInBothLanguages)
{
    // A KeptText with true gives the line about the other app's version, with false the line about
    // a page that couldn't be saved; in the row with an empty path, that line says the changes
    // could not be kept either. For a file-system failure the error number decides: EACCES and
    // ENOSPC have their own wording, which replaces the message, while ESTALE has none, so the
    // message stays and the path follows, after a full-width colon in Chinese. A null pointer
    // gives an empty text.
    const struct {
        std::exception_ptr failure;
        QString english;
        QString chinese;
    } cases[] = {
        {std::make_exception_ptr(FolderExistsException(QStringLiteral("/home/u/Notes"))),
         QStringLiteral("A folder with this name already exists: /home/u/Notes"), QStringLiteral("已存在同名文件夹：/home/u/Notes")},
        {std::make_exception_ptr(HotkeyRegisterFailure(QStringLiteral("Ctrl+Alt+Space"))),
         QStringLiteral("Could not register Ctrl+Alt+Space; another app may be using it. Choose another in “Quick Panel Shortcut…”."),
         QStringLiteral("快捷键 Ctrl+Alt+Space 注册失败，可能被其他应用占用。请在菜单“快速面板快捷键…”中更换。")},
        {std::make_exception_ptr(LibraryGoneFailure(QStringLiteral("Notes"), QStringLiteral("/home/u/Notes"))),
         QStringLiteral("The library “Notes” is no longer at /home/u/Notes: its folder was moved, renamed or deleted."),
         QStringLiteral("库“Notes”已不在 /home/u/Notes：文件夹已被移动、改名或删除。")},
        // Where unsaved text went as the session ended: one line each, after the library's own when it went away.
        {std::make_exception_ptr(LibraryGoneFailure(QStringLiteral("Notes"), QStringLiteral("/home/u/Notes"),
                                                    {KeptText{QStringLiteral("/data/recovery/p-1.md"), false}})),
         QStringLiteral("The library “Notes” is no longer at /home/u/Notes: its folder was moved, renamed or deleted.\n"
                        "The page could not be saved; your last changes are kept in /data/recovery/p-1.md"),
         QStringLiteral("库“Notes”已不在 /home/u/Notes：文件夹已被移动、改名或删除。\n这一页没能保存；最后的修改保存在 /data/recovery/p-1.md")},
        {std::make_exception_ptr(UnsavedTextKept({KeptText{QStringLiteral("/r/p.md"), true}, KeptText{QString(), false}})),
         QStringLiteral("The other app's version stays in the page; your unsaved changes are kept in /r/p.md\n"
                        "The page could not be saved, and your last changes could not be kept either"),
         QStringLiteral("页面保留了其他程序的版本；你未保存的修改保存在 /r/p.md\n这一页没能保存，最后的修改也没能另存")},
        // A failure worded in the tables reads in the window's language, with its values kept.
        {std::make_exception_ptr(LibraryException(&L::msgLibraryReadOnly)), QStringLiteral("The library is read-only"),
         QStringLiteral("库是只读的")},
        {std::make_exception_ptr(EditException(&L::msgNameTaken, QStringLiteral("资料/notes"))),
         QStringLiteral("A file or folder with this name already exists: 资料/notes"), QStringLiteral("已存在同名文件或文件夹：资料/notes")},
        {std::make_exception_ptr(LibraryException(&L::msgCannotCreateFolder, QStringLiteral("/a/新库"))),
         QStringLiteral("Cannot create the folder: /a/新库"), QStringLiteral("无法创建文件夹：/a/新库")},
        {std::make_exception_ptr(FormatError(&L::msgUnknownFormat, QStringLiteral("rtf"))),
         QStringLiteral("Library format error: Unknown format: rtf"), QStringLiteral("库格式错误：未知格式：rtf")},
        // A failure's message inside another's reads in the same language.
        {std::make_exception_ptr(LibraryException(&L::msgLibraryJsonMalformed, Message(&L::msgTagsNotStrings))),
         QStringLiteral("library.json is malformed: tags must be an array of strings"),
         QStringLiteral("library.json 格式错误：tags 必须是字符串数组")},
        // Any other failure worded in the tables: its text form, with the message in the window's language.
        {std::make_exception_ptr(SnxmlException(&L::msgNotSnipora, QStringLiteral("html"))),
         QStringLiteral("SnxmlException: Not a Snipora library (its root element is <html>)"),
         QStringLiteral("SnxmlException: 不是 Snipora 旧库（根元素是 <html>）")},
        // A text from outside reads the same in both.
        {std::make_exception_ptr(LibraryException(Message::verbatim(QStringLiteral("disk full")))), QStringLiteral("disk full"),
         QStringLiteral("disk full")},
        {std::make_exception_ptr(FormatError(Message::verbatim(QStringLiteral("id 无效")))), QStringLiteral("Library format error: id 无效"),
         QStringLiteral("库格式错误：id 无效")},
        // A file-system failure: the operating system's reason in the window's language where the tables word its
        // error number, else its message as it is.
        {std::make_exception_ptr(kit::FileSystemException(QStringLiteral("cannot write: Permission denied"), QStringLiteral("/a/b.md"), EACCES)),
         QStringLiteral("No permission: /a/b.md"), QStringLiteral("没有权限：/a/b.md")},
        {std::make_exception_ptr(kit::FileSystemException(QStringLiteral("Cannot write file: No space left on device"), QStringLiteral("/a/b.md"), ENOSPC)),
         QStringLiteral("The disk is full: /a/b.md"), QStringLiteral("磁盘已满：/a/b.md")},
        {std::make_exception_ptr(kit::FileSystemException(QStringLiteral("cannot write: Stale file handle"), QStringLiteral("/a/b.md"), ESTALE)),
         QStringLiteral("cannot write: Stale file handle: /a/b.md"), QStringLiteral("cannot write: Stale file handle：/a/b.md")},
        {std::make_exception_ptr(TrashException(QStringLiteral("Operation not permitted"))),
         QStringLiteral("Could not move it to the system trash: Operation not permitted"),
         QStringLiteral("无法移到系统回收站：Operation not permitted")},
        {std::make_exception_ptr(SettingsException(QStringLiteral("bad path"))), QStringLiteral("SettingsException: bad path"),
         QStringLiteral("SettingsException: bad path")},
        {std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("boom"), QStringLiteral("boom")},
        {nullptr, QString(), QString()},
    };
    const L& en = L::forLanguage(QStringLiteral("en"));
    const L& zh = L::forLanguage(QStringLiteral("zh"));
    for (const auto& c : cases) {
        EXPECT_EQ(describeFailure(c.failure, en), c.english);
        EXPECT_EQ(describeFailure(c.failure, zh), c.chinese);
    }
    // An int isn't derived from std::exception, so a handler for that type alone would miss it.
    // The wording is left open; it must merely not be empty, so that a failure of unknown type
    // still says something.
    EXPECT_FALSE(describeFailure(std::make_exception_ptr(42), en).isEmpty());
}

TEST(DescribeFailure, TheProbeFunctionGivesTheSameTexts)
{
    // “message” holds a ready text and passes through as it is; “text” names a table member and
    // “arguments” fills it, as a.md does in the second row. Rows without “lang” come out in
    // English. The file-system row gives no error number, so its message stays and the path is
    // added. The expected texts keep their quotes because the probe prints its result as a JSON
    // string.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"kind":"FormatError","message":"id 无效","lang":"zh"})", R"("库格式错误：id 无效")"},
        {R"({"kind":"EditException","text":"msgPageReadOnly","arguments":["a.md"]})", R"("The page is read-only: a.md")"},
        {R"({"kind":"LibraryException","text":"msgLibraryReadOnly","lang":"zh"})", R"("库是只读的")"},
        {R"({"kind":"FileSystemException","message":"cannot write","path":"/a.md"})", R"("cannot write: /a.md")"},
        {R"({"kind":"HotkeyRegisterFailure","label":"Alt+Space"})",
         R"("Could not register Alt+Space; another app may be using it. Choose another in “Quick Panel Shortcut…”.")"},
    };
    for (const auto& [args, expected] : cases) {
        const test::ProbeRun run = test::probe({QStringLiteral("fn"), QStringLiteral("describeFailure"), QString::fromUtf8(args)});
        // The probe's error output is attached, as a failed run would otherwise show no more than
        // a wrong exit code.
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        // value(0) gives an empty array when the probe prints no line, so the check fails with a
        // readable difference instead of reading past the end.
        EXPECT_EQ(run.lines().value(0), QByteArray(expected));
    }
}

} // namespace
} // namespace velumo
