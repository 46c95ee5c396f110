/*
 * Pins the exact wording that the status functions produce for the save state, character count,
 * cursor position, document notices and find hints. Every function takes its inputs together with
 * a language table, so the tests call them directly and need no window or editor. The comparisons
 * are on whole strings in English and Chinese, so changing a translation means changing the
 * expected text here as well.
 */
#include "ui/editor_pane/status_texts.h"

#include "kit/fs/fs_error.h"
#include "l10n/l.h"
#include "library/library_editor.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace velumo {
namespace {

const L& en() { return L::forLanguage(QStringLiteral("en")); }
const L& zh() { return L::forLanguage(QStringLiteral("zh")); }

TEST(StatusTexts, SaveStateByStateLockAndError)
{
    // The second member of the expected text is true in exactly the rows whose state is failed.
    struct Case {
        SaveState state;
        bool readOnly;
        std::exception_ptr failure;
        SaveStateText english;
        SaveStateText chinese;
    };
    // A failure of the tables and one of the file system, each in the window's language, without a type's name.
    const auto readOnlyPage = std::make_exception_ptr(EditException(&L::msgPageReadOnly, QStringLiteral("a.md")));
    // The expected wording follows the error code, not the message given here: ENAMETOOLONG yields
    // "The file name is too long" in English and its own Chinese sentence, followed by the path.
    const auto nameTooLong = std::make_exception_ptr(kit::FileSystemException(
        QStringLiteral("Cannot create temporary file: File name too long"), QStringLiteral("/lib/a.md"), ENAMETOOLONG));
    // Read-only shows only when there is nothing to save: saved with the flag set gives
    // "Read-only", while dirty with the flag set still gives "Unsaved". A failed state with a null
    // exception pointer means there is no error to quote, and the text then says that the page is
    // gone.
    const QList<Case> cases = {
        {SaveState::saved, false, {}, {"Saved", false}, {"已保存", false}},
        {SaveState::saved, true, {}, {"Read-only", false}, {"只读", false}},
        {SaveState::dirty, true, {}, {"Unsaved", false}, {"未保存", false}},
        {SaveState::saving, false, {}, {"Saving…", false}, {"保存中…", false}},
        {SaveState::failed, false, {}, {"This page was deleted or moved out of the library; changes were not saved", true},
         {"这一页已被删除或移出库，内容未保存", true}},
        {SaveState::failed, false, readOnlyPage, {"Save failed: The page is read-only: a.md", true},
         {"保存失败：页是只读的：a.md", true}},
        {SaveState::failed, false, nameTooLong, {"Save failed: The file name is too long: /lib/a.md", true},
         {"保存失败：文件名太长：/lib/a.md", true}},
    };
    // The expected text is streamed so that a failing check names its row, which the loop would
    // otherwise hide.
    for (const Case& c : cases) {
        EXPECT_EQ(saveStateText(c.state, c.readOnly, c.failure, en()), c.english) << c.english.text.toStdString();
        EXPECT_EQ(saveStateText(c.state, c.readOnly, c.failure, zh()), c.chinese) << c.chinese.text.toStdString();
    }
}

TEST(StatusTexts, CountsPositionsNoticesAndFindHints)
{
    EXPECT_EQ(charCountText(0, en()), QStringLiteral("0 characters"));
    // Only 1 takes the English singular; 0 and 12 take the plural. Chinese uses one form for every
    // count.
    EXPECT_EQ(charCountText(1, en()), QStringLiteral("1 character"));
    EXPECT_EQ(charCountText(12, en()), QStringLiteral("12 characters"));
    EXPECT_EQ(charCountText(1, zh()), QStringLiteral("1 字"));
    EXPECT_EQ(charCountText(0, zh()), QStringLiteral("0 字"));

    EXPECT_EQ(cursorPosText(1, 1, en()), QStringLiteral("Ln 1, Col 1"));
    EXPECT_EQ(cursorPosText(12, 7, zh()), QStringLiteral("第 12 行，第 7 列"));

    EXPECT_EQ(noticeText(DocProblem::none, std::nullopt, en()), QString());
    EXPECT_EQ(noticeText(DocProblem::notUtf8, std::nullopt, en()),
              QStringLiteral("This file is not UTF-8 encoded. It can be viewed but not edited."));
    EXPECT_EQ(noticeText(DocProblem::missing, std::nullopt, zh()), QStringLiteral("这一页已被删除或移出库。"));
    // The optional path has three meanings that must stay apart: nullopt adds nothing about
    // unsaved changes, a path says where they are kept, and a present but empty string says that
    // they could not be kept.
    EXPECT_EQ(noticeText(DocProblem::missing, QStringLiteral("/d/recovery/p.md"), en()),
              QStringLiteral("This page was deleted or moved out of the library. Your unsaved changes are kept in /d/recovery/p.md"));
    EXPECT_EQ(noticeText(DocProblem::missing, QStringLiteral("/d/recovery/p.md"), zh()),
              QStringLiteral("这一页已被删除或移出库。未保存的修改保存在 /d/recovery/p.md"));
    EXPECT_EQ(noticeText(DocProblem::missing, QString(), en()),
              QStringLiteral("This page was deleted or moved out of the library. Your unsaved changes could not be kept "
                             "elsewhere; copy them before you leave the page."));
    EXPECT_EQ(noticeText(DocProblem::externalConflict, std::nullopt, en()),
              QStringLiteral("The file was changed by another app. If you keep editing, your version here will overwrite it."));

    // While the first flag is false, the hint tells how to open find. Once it is true, the second
    // flag chooses between the invitation to type and the keys that step through the matches, and
    // Esc changes from leaving find to clearing it.
    EXPECT_EQ(findHintText(false, true, en()), QStringLiteral("Ctrl+F Find in page"));
    EXPECT_EQ(findHintText(true, true, en()), QStringLiteral("Type to find · Esc Exit find"));
    EXPECT_EQ(findHintText(true, false, en()), QStringLiteral("Ctrl+G Next · Ctrl+Shift+G Previous · Esc Clear"));
    EXPECT_EQ(findHintText(true, false, zh()), QStringLiteral("Ctrl+G 下一处 · Ctrl+Shift+G 上一处 · Esc 清空"));
}

} // namespace
} // namespace velumo
