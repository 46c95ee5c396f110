/*
 * Checks the translation of the library's Chinese messages into English: the fixed words are
 * recognised and replaced, and the values between them, such as paths and numbers, are carried
 * over untouched. Text that is not recognised passes through, and a Chinese table changes nothing.
 */
#include "l10n/library_messages.h"

#include "l10n/l.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

TEST(LibraryMessage, TheLibrarysWordsInEnglishWithTheirValues)
{
    const L& en = L::forLanguage(QStringLiteral("en"));
    // A message has to match as a whole: with 请注意： in front, the read-only message stays Chinese
    // although it contains known words. The version row carries two numbers, 3 and 1, into their
    // places in the English sentence.
    const struct {
        const char* chinese;
        const char* english;
    } cases[] = {
        {"库是只读的", "The library is read-only"},
        {"已存在同名文件或文件夹：资料/笔记.md", "A file or folder with this name already exists: 资料/笔记.md"},
        {"不能把文件夹移到它自己里面：a → a/b", "A folder cannot be moved into itself: a → a/b"},
        {"字段 path 缺失或类型错误：null", "Field path is missing or of the wrong type: null"},
        {"库的格式版本 3 高于本客户端支持的 1，只能只读打开",
         "The library's format version 3 is newer than version 1, which this Velumo supports; it opens read-only"},
        {"不是 Snipora 旧库（根元素是 <html>）", "Not a Snipora library (its root element is <html>)"},
        {"文件夹嵌套超过 256 层", "Folders are nested more than 256 levels deep"},
        {"不是文件夹（是链接或文件）：/lib/.velumo/local", "Not a folder (a link or a file): /lib/.velumo/local"},
        // A value may hold the words around it, and line breaks.
        {"路径不合法：路径不合法：x\ny", "Invalid path: 路径不合法：x\ny"},
        // Not the library's words, or only a part of them: unchanged.
        {"磁盘已满", "磁盘已满"},
        {"文件夹路径不合法", "文件夹路径不合法"},
        {"请注意：库是只读的", "请注意：库是只读的"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(libraryMessage(en, QString::fromUtf8(c.chinese)), QString::fromUtf8(c.english)) << c.chinese;
}

TEST(LibraryMessage, AChineseWindowShowsTheWordsUnchanged)
{
    const QString message = QStringLiteral("页不存在：019a-b");
    EXPECT_EQ(libraryMessage(L::forLanguage(QStringLiteral("zh")), message), message);
}

} // namespace
