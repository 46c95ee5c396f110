/*
 * Checks how a list of menu labels gets its `&` letters and how they are read back or removed.
 * Letters are given out in list order and not reused within a list, so a label's result depends on
 * the labels before it.
 */
#include "ui/widgets/mnemonics.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(Mnemonics, EachLabelTakesAFreeLetterInItsLanguagesForm)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, QChar>> labels;
        QStringList marked;
        bool chinese = false;
    };
    // A null character means that the label wants no particular letter.
    const QChar none;
    // "Export" finds E taken by "Edit" and moves on to x; "Extra" finds both taken and gets t.
    // "文件" has no Latin letter of its own and its wanted N is taken, so it gets A.
    const Case cases[] = {
        {"wanted letters at word starts",
         {{"New Page…", 'N'}, {"New Folder…", 'F'}, {"Quit", 'Q'}},
         {"&New Page…", "New &Folder…", "&Quit"}},
        {"a taken letter moves to the next word start, then to any letter",
         {{"Edit", none}, {"Export", none}, {"Extra", none}},
         {"&Edit", "E&xport", "Ex&tra"}},
        {"Chinese after the text, before the ellipsis and the two-blank tail",
         {{"新建页…", 'N'}, {"快速面板  Ctrl+Alt+Space", 'Q'}, {"文件", 'N'}},
         {"新建页(&N)…", "快速面板(&Q)  Ctrl+Alt+Space", "文件(&A)"}},
        {"no letter in the tail", {{"Panel  Ctrl+Q", 'Q'}}, {"&Panel  Ctrl+Q"}},
        {"ampersands of names stay",
         {{"R&D Notes", none}, {"研发 & 笔记", none}},
         {"&R&&D Notes", "研发 && 笔记(&A)"}},
        {"a Chinese menu writes Latin names in its own form",
         {{"Nordic", 'N'}, {"English…", 'N'}},
         {"Nordic(&N)", "English(&A)…"},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withMnemonics(c.labels, c.chinese), c.marked) << c.name;
}

TEST(Mnemonics, ReadingBackTheLetterAndTheText)
{
    // Removal drops a whole "(&A)" but only the sign of an inline letter, and turns "&&" back into
    // one "&".
    EXPECT_EQ(withoutMnemonic(QStringLiteral("New &Folder…")), QStringLiteral("New Folder…"));
    EXPECT_EQ(withoutMnemonic(QStringLiteral("研发 && 笔记(&A)…")), QStringLiteral("研发 & 笔记…"));
    EXPECT_EQ(withoutMnemonic(QStringLiteral("&R&&D")), QStringLiteral("R&D"));
    // The letter is reported in upper case, whatever its case in the label.
    EXPECT_EQ(mnemonicOf(QStringLiteral("New &folder")), QLatin1Char('F'));
    EXPECT_EQ(mnemonicOf(QStringLiteral("文件(&F)")), QLatin1Char('F'));
    EXPECT_TRUE(mnemonicOf(QStringLiteral("R&&D")).isNull());
    EXPECT_EQ(literalMnemonicText(QStringLiteral("R&D & more")), QStringLiteral("R&&D && more"));
}
