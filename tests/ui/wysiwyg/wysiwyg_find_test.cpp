/*
 * Checks the find bar's logic: which matches a query gives, which one is current, and what is
 * revealed, painted or selected. Setting the text of the input starts a search, stepping moves the
 * current match and asks for its block to be revealed, and edits to the state search again without
 * being told to. Most cases need no window, as the find works on the state alone; the last puts an
 * editor over both and goes through its keys and pixels.
 */
#include "ui/wysiwyg/wysiwyg_find.h"

#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/editor_widget.h"
#include "markdown/wysiwyg/fidelity_document.h"
#include "support/qt_print.h"
#include "ui/theme/apply_theme.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_editor.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;

namespace {

// The order of the members matters: the parsed nodes move from fidelity into state, and find
// refers to state, so it is made last and destroyed first.
struct FindOver {
    FidelityDocument fidelity;
    PageEditorState state;
    WysiwygFind find;

    explicit FindOver(const QString& markdown)
        : fidelity(BlockEditorAdapter(), markdown), state(std::make_unique<rt::Document>(fidelity.takeNodes())),
          find(state)
    {
    }

    // "path@offset" of every match, the current one starred.
    QStringList matches() const
    {
        // A match at offset 4 in the first child of the first block reads "0.0@4", or "0.0@4*"
        // when it is the current one.
        QStringList out;
        for (int i = 0; i < find.count(); ++i) {
            const WysiwygFind::Match& match = find.matches().at(i);
            QStringList path;
            for (const int step : match.path)
                path.append(QString::number(step));
            out.append(path.join(QLatin1Char('.')) + QLatin1Char('@') + QString::number(match.offset)
                       + (i == find.index() ? QStringLiteral("*") : QString()));
        }
        return out;
    }
    void deleteBlock(int index)
    {
        rt::Transaction transaction = state.transaction();
        transaction.deleteNode({index});
        state.apply(transaction);
    }
};

} // namespace

TEST(WysiwygFind, MatchesIgnoreCaseDoNotOverlapAndReachNestedBlocks)
{
    struct Case {
        const char* markdown;
        const char* query;
        QStringList matches;
    };
    // After a match the search goes on behind it, so "aa" in "aaaa" is found at 0 and 2 but not at
    // 1. An empty query finds nothing, and the index is then -1.
    const QList<Case> cases = {
        {"aaaa\n", "aa", {"0@0*", "0@2"}},
        {"abc Abc aBC\n", "ABC", {"0@0*", "0@4", "0@8"}},
        // A text whose lower case is longer is never matched, not even on its other characters.
        {"\xC4\xB0 abc\n\nabc\n", "abc", {"1@0*"}},
        {"- one\n  - two abc\n", "abc", {"0.0@4*"}},
        {"abc\n", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        FindOver f(QString::fromUtf8(c.markdown));
        f.find.input().setText(QString::fromUtf8(c.query));
        EXPECT_EQ(f.matches(), c.matches);
        EXPECT_EQ(f.find.index(), c.matches.isEmpty() ? -1 : 0);
    }

    // Table cells are nodes below the table: found there, revealed at the table.
    FindOver table(QStringLiteral("x\n\n| h | abc |\n| - | - |\n| x | y |\n"));
    QSignalSpy reveals(&table.find, &WysiwygFind::revealRequested);
    table.find.input().setText(QStringLiteral("abc"));
    ASSERT_EQ(table.find.count(), 1);
    EXPECT_GT(table.find.matches().first().path.size(), 1);
    ASSERT_EQ(reveals.size(), 1);
    // The path of the match leads down to the cell, but the signal carries the index of the
    // top-level block, here 1 for the table after "x".
    EXPECT_EQ(reveals.first().at(0).toInt(), 1);
}

TEST(WysiwygFind, SteppingWrapsRevealsAndMarksTheCurrentRange)
{
    FindOver f(QStringLiteral("x\n\nab ab\n\nab\n\nab ab\n"));
    QSignalSpy reveals(&f.find, &WysiwygFind::revealRequested);
    QSignalSpy repaints(&f.find, &WysiwygFind::refreshed);
    f.find.input().setText(QStringLiteral("AB"));
    // Two in block 1, one in block 2 and two in block 3 make five, with indexes 0 to 4.
    ASSERT_EQ(f.find.count(), 5);
    EXPECT_EQ(reveals.takeLast().at(0).toInt(), 1);
    EXPECT_EQ(repaints.size(), 1);
    const rt::Node& first = *f.state.document().blocks().at(1);
    EXPECT_EQ(f.find.rangesIn(first), (QList<FoundRange>{{0, 2, true}, {3, 5, false}}));
    EXPECT_TRUE(f.find.rangesIn(*f.state.document().blocks().at(0)).isEmpty());

    // Stepping back from index 0 wraps to 4, the second "ab" of block 3; the next step wraps to 0
    // again.
    f.find.previous();
    EXPECT_EQ(f.find.index(), 4);
    EXPECT_EQ(reveals.takeLast().at(0).toInt(), 3);
    f.find.next();
    EXPECT_EQ(f.find.index(), 0);
    f.find.next();
    f.find.next();
    EXPECT_EQ(f.find.index(), 2);
    // The current match is now in block 2, so neither range of block 1 is marked as current.
    EXPECT_EQ(f.find.rangesIn(first), (QList<FoundRange>{{0, 2, false}, {3, 5, false}}));
    EXPECT_EQ(f.find.pendingSelection(), rt::Selection::single({2}, 0, 2));

    // Another case of the same query does not search again; a new query starts at the first match.
    f.find.input().setText(QStringLiteral("ab"));
    EXPECT_EQ(f.find.index(), 2);
    // With the space at the end, "ab ab" matches once at 0 and the lone "ab" of block 2 not at
    // all, which leaves two matches.
    f.find.input().setText(QStringLiteral("ab "));
    EXPECT_EQ(f.matches(), (QStringList{"1@0*", "3@0"}));
}

TEST(WysiwygFind, EditsKeepTheCurrentMatchClampedToTheNewCount)
{
    FindOver f(QStringLiteral("ab\n\nab\n\nab\n"));
    f.find.input().setText(QStringLiteral("ab"));
    f.find.previous();
    ASSERT_EQ(f.find.index(), 2);
    // Index 2 is out of range once two matches are left, so it is brought down to 1, the new last
    // one.
    f.deleteBlock(2);
    EXPECT_EQ(f.matches(), (QStringList{"0@0", "1@0*"}));
    f.state.setSelection(rt::Selection::collapsed({{0}, 0}));
    // The index is kept by number and not by place: "abab" now holds matches 0 and 1, so the
    // current one moves from block 1 to offset 2 of block 0.
    ASSERT_TRUE(rt::editing::insertText(f.state, QStringLiteral("ab")));
    EXPECT_EQ(f.matches(), (QStringList{"0@0", "0@2*", "1@0"}));

    // Disposed: edits no longer search.
    f.find.dispose();
    f.deleteBlock(0);
    // The deleted block held two of the three matches; the count stays at 3 because the list is no
    // longer brought up to date.
    EXPECT_EQ(f.find.count(), 3);
}

TEST(WysiwygFind, LeavingSelectsTheRevealedMatchOrKeepsTheSelection)
{
    FindOver f(QStringLiteral("one two\n\ntwo\n"));
    f.find.input().setText(QStringLiteral("TWO"));
    f.find.next();
    f.find.exit();
    EXPECT_EQ(f.find.input().text(), QString());
    EXPECT_EQ(f.find.count(), 0);
    EXPECT_EQ(f.find.index(), -1);
    EXPECT_EQ(f.state.selection(), rt::Selection::single({1}, 0, 3));
    EXPECT_EQ(f.find.pendingSelection(), std::nullopt);

    // No match revealed: the selection stays.
    f.state.setSelection(rt::Selection::collapsed({{0}, 2}));
    f.find.input().setText(QStringLiteral("zzz"));
    f.find.exit();
    EXPECT_EQ(f.state.selection(), rt::Selection::collapsed({{0}, 2}));

    // The revealed match was deleted meanwhile: the selection stays.
    f.find.input().setText(QStringLiteral("two"));
    // Wraps from the first match to the one in block 1, which is thereby the revealed one.
    f.find.previous();
    f.state.setSelection(rt::Selection::collapsed({{0}, 1}));
    // The match left in block 0 has not been revealed by a step, so leaving must not select it in
    // place of the deleted one.
    f.deleteBlock(1);
    f.find.exit();
    EXPECT_EQ(f.state.selection(), rt::Selection::collapsed({{0}, 1}));
}

TEST(WysiwygFind, EditorKeysDriveTheFindAndPaintTheMatches)
{
    FindOver f(QStringLiteral("alpha beta\n\nbeta\n\nselect me\n"));
    QWidget window;
    applyTheme(&window, buildTheme(Palette::byId(QStringLiteral("xuan"))));
    WysiwygEditorConfig config;
    config.state = &f.state;
    config.find = &f.find;
    // The window owns the editor and is declared after f, so it is destroyed while the state and
    // the find the editor points to still exist.
    auto* editor = new WysiwygEditor(config, &window);
    editor->resize(600, 400);
    window.resize(600, 400);
    window.show();
    rt::EditorWidget& view = *editor->view();
    view.setFocus();
    QApplication::processEvents();

    QSignalSpy focus(&f.find.focus(), &FocusHandle::focusRequested);
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(focus.size(), 1);

    f.find.input().setText(QStringLiteral("beta"));
    QApplication::processEvents();
    QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(f.find.index(), 1);
    QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.find.index(), 0);

    // The current match is painted on orange.
    QApplication::processEvents();
    const QImage shot = editor->grab().toImage();
    // Looks for the exact colour, which a plain fill behind the text gives, and stops at the first
    // pixel that has it.
    bool orange = false;
    for (int y = 0; y < shot.height() && !orange; ++y)
        for (int x = 0; x < shot.width() && !orange; ++x)
            orange = shot.pixelColor(x, y) == QColor(0xFF, 0x8A, 0x1F);
    EXPECT_TRUE(orange);

    // Esc clears the query first; with nothing to clear it goes on to the editor.
    f.state.setSelection(rt::Selection::single({2}, 0, 6));
    // With a query set, Esc empties it and goes no further, so the selection stays. The second Esc
    // reaches the editor, which collapses the selection to its end at offset 6.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(f.find.input().text(), QString());
    EXPECT_EQ(f.state.selection(), rt::Selection::single({2}, 0, 6));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(f.state.selection(), rt::Selection::collapsed({{2}, 6}));
}
