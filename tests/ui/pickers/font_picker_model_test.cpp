/*
 * Checks the list behind the font picker: which headings and rows it holds, what each row says,
 * and how the rows change as fonts are downloaded, chosen and deleted. The fixture supplies a
 * loopback font server and a controller whose font library talks to it. A test usually refreshes
 * the catalogue, acts through chooseFontItem, and then builds the list again. The items are
 * snapshots, so a row read before an action does not show its result.
 */
#include "ui/pickers/font_picker_model.h"

#include "kit/async/wait_for.h"
#include "l10n/l.h"
#include "support/fontconfig_family.h"
#include "ui/pickers/font_server_fixture.h"

namespace velumo {
namespace {

using Item = FontPickerItem;
using test::fileUrl;
using test::LoopbackHttpServer;

// Adds short ways to read and use the item list. Each call of items() builds it anew from the
// current settings and font library.
class FontPickerModelTest : public test::FontServerFixture {
protected:
    QList<Item> items(const char* language = "en") const
    {
        return fontPickerItems(m_controller->settings(), fonts(), L::forLanguage(QString::fromLatin1(language)));
    }
    // Returns a copy of the first item with the key. A font listed in two groups, such as "serif",
    // has two rows with one key, and the first is taken. An unknown key marks the test as failed
    // but does not stop it; the caller gets an empty item.
    Item item(const QString& key) const
    {
        for (const Item& candidate : items())
            if (candidate.key == key)
                return candidate;
        ADD_FAILURE() << "no item " << key.toStdString();
        return {};
    }
    // "key" for rows, "#text" for headings, "!key" for the offline notice.
    static QStringList outline(const QList<Item>& list)
    {
        QStringList lines;
        for (const Item& item : list)
            lines << (item.kind == Item::Kind::heading ? QStringLiteral("#") + item.text
                      : item.kind == Item::Kind::offline ? QStringLiteral("!") + item.key
                                                         : item.key);
        return lines;
    }
    // Waits until the choice has run to its end, including a download if one is needed.
    void choose(const QString& key) { kit::waitFor(chooseFontItem(*m_controller, item(key))); }
};

TEST_F(FontPickerModelTest, WithoutACatalogueOffersTheFixedRowsAndRetry)
{
    // The fixture never fetches the catalogue itself, so this is the state before the first
    // refresh.
    const QList<Item> list = items();
    // The checks below use positions in this outline: 1 is the theme row, 2 the system row, 4 the
    // built-in code font and 5 the notice.
    EXPECT_EQ(outline(list), (QStringList{"#Body font", "fontRow:theme", "fontRow:system", "#Code font",
                                          "sourceFontRow:jetbrains-mono", "!fontRetry"}));
    EXPECT_EQ(list.at(1).text, QStringLiteral("Match theme"));
    EXPECT_TRUE(list.at(1).selected);
    // The system row names the family the system really draws in, in either language.
    const QString sansSerif = test::fontconfigFamily(QStringLiteral("sans-serif"));
    ASSERT_FALSE(sansSerif.isEmpty()) << "fontconfig is missing";
    EXPECT_EQ(list.at(2).text, QStringLiteral("System font (") + sansSerif + QStringLiteral(")"));
    EXPECT_EQ(items("zh").at(2).text, QStringLiteral("系统字体（") + sansSerif + QStringLiteral("）"));
    EXPECT_EQ(list.at(4).status, QStringLiteral("Built in"));
    EXPECT_EQ(list.at(4).family, QStringLiteral("JetBrains Mono"));
    EXPECT_TRUE(list.at(4).selected);
    EXPECT_EQ(list.at(5).text, QStringLiteral("Font list unavailable (offline?)"));

    // Retry is a catalogue refresh; then the groups appear.
    ASSERT_TRUE(kit::waitFor(fonts().refresh()));
    // "serif" declares both zh-Hans and en, so it stands in both groups under the same key. The
    // offline notice is gone.
    EXPECT_EQ(outline(items()), (QStringList{"#Body font", "fontRow:theme", "fontRow:system", "#Chinese", "fontRow:kai",
                                             "fontRow:serif", "#Latin", "fontRow:serif", "fontRow:grotesk", "#Code font",
                                             "sourceFontRow:jetbrains-mono", "sourceFontRow:mono-x"}));
}

TEST_F(FontPickerModelTest, NamesTakeTheInterfaceLanguageAndStayPlainText)
{
    ASSERT_TRUE(kit::waitFor(fonts().refresh()));
    const QList<Item> zh = items("zh");
    EXPECT_EQ(outline(zh).mid(0, 4), (QStringList{"#正文字体", "fontRow:theme", "fontRow:system", "#中文"}));
    EXPECT_EQ(zh.at(4).text, QStringLiteral("楷体"));
    EXPECT_EQ(zh.at(5).text, QStringLiteral("<b>Serif</b>")); // no Chinese name: the English one, as it is
    EXPECT_EQ(zh.at(5).status, QStringLiteral("下载 ") + fontSizeText(m_face.size()));
    EXPECT_EQ(item(QStringLiteral("fontRow:kai")).text, QStringLiteral("Kai Script"));
    // The font is not installed yet, so its row is drawn in the preview family; an installed font
    // uses a velumo-font- family instead.
    EXPECT_EQ(item(QStringLiteral("fontRow:kai")).family, QStringLiteral("velumo-preview-kai"));
}

// Takes one font through its whole life: offered, failed, installing, selected, deselected and
// deleted. The steps build on each other, so their order matters.
TEST_F(FontPickerModelTest, RowsFollowTheInstallFromChoiceToDelete)
{
    ASSERT_TRUE(kit::waitFor(fonts().refresh()));
    const QString sizeText = fontSizeText(m_face.size());
    Item row = item(QStringLiteral("fontRow:grotesk"));
    EXPECT_EQ(row.status, QStringLiteral("Download ") + sizeText);
    EXPECT_EQ(row.statusTone, Item::Tone::muted);
    EXPECT_FALSE(row.deletable);

    // A failed download leaves the setting and shows the failure; a click tries again.
    m_server->setBehaviour(fileUrl(QStringLiteral("grotesk")), LoopbackHttpServer::Behaviour::wrongBytes);
    // The wait ends normally although the download fails; the failure shows only in the row and in
    // the unchanged setting.
    choose(QStringLiteral("fontRow:grotesk"));
    EXPECT_EQ(m_controller->settings().bodyFont(), QStringLiteral("theme"));
    row = item(QStringLiteral("fontRow:grotesk"));
    EXPECT_EQ(row.status, QStringLiteral("Download failed, click to retry"));
    EXPECT_EQ(row.statusTone, Item::Tone::accent);
    EXPECT_FALSE(row.selected);
    EXPECT_TRUE(item(QStringLiteral("fontRow:theme")).selected);

    // While it installs the row shows whole percents and no delete button.
    m_server->setBehaviour(fileUrl(QStringLiteral("grotesk")), LoopbackHttpServer::Behaviour::serve);
    // The task is kept and not yet waited for, so the row can be read in the middle of the
    // install, before any progress is counted.
    auto install = chooseFontItem(*m_controller, item(QStringLiteral("fontRow:grotesk")));
    row = item(QStringLiteral("fontRow:grotesk"));
    EXPECT_EQ(row.status, QStringLiteral("0%"));
    EXPECT_EQ(row.statusTone, Item::Tone::accent);
    EXPECT_FALSE(row.deletable);
    // The install must finish before the next checks, which need the stored setting and the
    // registered family.
    kit::waitFor(std::move(install));

    row = item(QStringLiteral("fontRow:grotesk"));
    EXPECT_EQ(m_controller->settings().bodyFont(), QStringLiteral("grotesk"));
    EXPECT_TRUE(row.selected);
    EXPECT_EQ(row.status, QString());
    EXPECT_EQ(row.family, QStringLiteral("velumo-font-grotesk"));
    EXPECT_FALSE(row.deletable); // the selected font

    // A selected font cannot be deleted, so another one has to be chosen before the delete button
    // and its size appear.
    choose(QStringLiteral("fontRow:system"));
    row = item(QStringLiteral("fontRow:grotesk"));
    EXPECT_TRUE(row.deletable);
    EXPECT_EQ(row.sizeText, sizeText);
    kit::waitFor(fonts().remove(row.fontId));
    row = item(QStringLiteral("fontRow:grotesk"));
    EXPECT_EQ(row.status, QStringLiteral("Download ") + sizeText);
    EXPECT_FALSE(row.deletable);
    EXPECT_EQ(row.family, QStringLiteral("velumo-font-grotesk")); // still registered for this run
}

TEST_F(FontPickerModelTest, CodeRowsStoreTheCodeFont)
{
    ASSERT_TRUE(kit::waitFor(fonts().refresh()));
    choose(QStringLiteral("sourceFontRow:mono-x"));
    EXPECT_EQ(m_controller->settings().sourceFont(), QStringLiteral("mono-x"));
    // The two font settings are independent: choosing a code font leaves the body font alone.
    EXPECT_EQ(m_controller->settings().bodyFont(), QStringLiteral("theme"));
    EXPECT_TRUE(item(QStringLiteral("sourceFontRow:mono-x")).selected);
    EXPECT_FALSE(item(QStringLiteral("sourceFontRow:jetbrains-mono")).selected);
    choose(QStringLiteral("sourceFontRow:jetbrains-mono"));
    EXPECT_EQ(m_controller->settings().sourceFont(), QStringLiteral("jetbrains-mono"));
    // Going back to the built-in font keeps mono-x installed, and no longer being selected makes
    // it deletable.
    EXPECT_TRUE(item(QStringLiteral("sourceFontRow:mono-x")).deletable);
}

TEST(FontSizeTextTest, KilobytesBelowOneMebibyteThenMegabytes)
{
    // Sizes are divided by 1024 and rounded, not cut: 1048575 / 1024 is 1023.999 and gives "1024
    // KB", while 1300 / 1024 is about 1.27 and gives "1 KB". One byte more than 1048575 switches
    // the unit to "1.0 MB".
    const std::pair<qint64, const char*> cases[] = {
        {512000, "500 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {5 * 1048576, "5.0 MB"}, {1300, "1 KB"}, {0, "0 KB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(fontSizeText(bytes), QString::fromLatin1(text)) << bytes;
}

} // namespace
} // namespace velumo
