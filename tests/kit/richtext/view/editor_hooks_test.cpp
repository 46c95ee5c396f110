/*
 * Exercises the points where an application can hook into the editor widget: block wrappers, run
 * decorators, header and footer widgets, shortcut tables and selection reasons, and then image
 * resizing by mouse. The tests show a real widget, send it synthetic mouse and key events, and
 * read the outcome from the editor state or from the rectangles that rangeRects reports. Many of
 * them force a repaint first, since layout and the paint hooks depend on it. Positions are
 * computed from measured rectangles or from the style's padding plus fixed offsets, so a change of
 * default spacing can move a click off its target.
 */
#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/text_navigation.h"
#include "shown_editor.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

namespace {

// One paragraph block per text, in the given order, so text i sits at path {i}.
NodeList paragraphs(std::initializer_list<QString> texts)
{
    NodeList nodes;
    for (const QString& text : texts)
        nodes.push_back(Node::create("paragraph", {{"delta", Delta(text).toValue()}}));
    return nodes;
}

// Shown at 500 × 300.
struct Shown : test::ShownEditor {
    explicit Shown(NodeList blocks) : ShownEditor(std::move(blocks), QSize(500, 300)) {}
};

// Records what the editor tells a wrapper and adds room below every block.
class RecordingWrapper : public BlockWrapper {
public:
    // Mutable because paintBehind is const in the interface and still has to record its calls.
    mutable QStringList previous;
    QMarginsF margins(const Node&, const Node*) const override { return QMarginsF(0, 0, 0, 30); }
    // The second block's content is hidden, yet paintBehind is still expected to run for it.
    bool hidesContent(const WrapContext& context) const override { return context.index == 1; }
    void paintBehind(QPainter&, const WrapContext& context) const override
    {
        // The first block has no previous sibling and gets a null pointer, recorded as "-".
        previous.append(context.previous ? context.previous->delta().plainText() : QStringLiteral("-"));
    }
};

} // namespace

TEST(RichTextEditorHooks, WrapperSeesThePreviousSiblingAndAddsRoom)
{
    Shown e(paragraphs({"a", "b"}));
    // Measured before the wrapper is set, so that the difference below is the wrapper's doing
    // alone.
    const qreal before = e.widget.rangeRects(Selection::collapsed({{1}, 0})).first().top();
    auto wrapper = std::make_shared<RecordingWrapper>();
    e.widget.setBlockWrapper(wrapper);
    // repaint() paints at once, unlike update(), so the recorded list is filled when the next line
    // reads it.
    e.widget.viewport()->repaint();
    EXPECT_EQ(wrapper->previous, (QStringList{"-", "a"}));
    // The second block moves down by the 30 added below the first one; its own margin lies beneath
    // it and does not count here.
    EXPECT_NEAR(e.widget.rangeRects(Selection::collapsed({{1}, 0})).first().top() - before, 30, 0.5);
}

TEST(RichTextEditorHooks, RunDecoratorStylesOverlaysAndClicks)
{
    NodeList blocks;
    Delta delta(QStringLiteral("see "));
    delta.append(QStringLiteral("Page"), {{QStringLiteral("wiki"), QStringLiteral("Page")}});
    blocks.push_back(Node::create("paragraph", {{"delta", delta.toValue()}}));
    Shown e(std::move(blocks));
    QStringList followed;
    int calls = 0;
    // The decorator gets a run with its start offset and the decoration so far, and returns the
    // one to use. Runs it has no interest in are returned unchanged.
    e.widget.setRunDecorator([&](const Node&, int start, const TextInsert& run, RunDecoration decoration) {
        ++calls;
        if (run.attributes.contains("wiki")) {
            // "see " takes four units, so the wiki run begins at 4.
            EXPECT_EQ(start, 4);
            decoration.format.setForeground(Qt::red);
            QTextCharFormat found;
            found.setBackground(Qt::yellow);
            decoration.overlays.append({1, 2, found});
            decoration.cursor = Qt::PointingHandCursor;
            // Copied out of the run because the click handler below runs later, when the reference
            // to the run may no longer hold.
            const QString target = run.attributes.value("wiki").textOrEmpty();
            // The return value tells the editor whether the click is used up: false leaves it to
            // the normal handling, which places the caret.
            decoration.onClick = [&followed, target](const RunClick& click) {
                if (!(click.modifiers & Qt::ControlModifier))
                    return false;
                followed.append(target);
                return true;
            };
        }
        return decoration;
    });
    e.widget.viewport()->repaint();
    // The paragraph has two runs, "see " and "Page", so one pass over it already makes two calls.
    EXPECT_GE(calls, 2);
    // The range 5 to 6 is the "a" of "Page", well inside the link and away from the run's edges.
    const QPoint link = e.widget.rangeRects(Selection::single({0}, 5, 6)).first().center().toPoint();
    QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, link);
    EXPECT_TRUE(followed.isEmpty());
    // The handler declined the plain click, so the editor placed a caret in the paragraph as
    // usual.
    EXPECT_EQ(e.state.selection()->end.path, (Path{0}));
    QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, Qt::ControlModifier, link);
    EXPECT_EQ(followed, QStringList{"Page"});
}

TEST(RichTextEditorHooks, HeaderAndFooterSurroundTheBlocks)
{
    Shown e(paragraphs({"a", "b"}));
    auto* header = new QLabel("header");
    header->setFixedHeight(50);
    auto* footer = new QLabel("footer");
    footer->setFixedHeight(40);
    e.widget.setHeader(header);
    e.widget.setFooter(footer);
    // Brings the layout up to date with both widgets before anything is measured.
    e.widget.viewport()->repaint();
    const QRectF first = e.widget.rangeRects(Selection::collapsed({{0}, 0})).first();
    const QRectF last = e.widget.rangeRects(Selection::collapsed({{1}, 1})).first();
    EXPECT_EQ(header->geometry().top(), 0);
    // The header is 50 high from the top, so no text can begin above that.
    EXPECT_GE(first.top(), 50);
    EXPECT_GE(footer->geometry().top(), last.bottom());
    // Clicking the header places no caret.
    e.state.setSelection(std::nullopt);
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(5, 5));
    // The selection was cleared first, so a caret set by the click would be noticed here.
    EXPECT_FALSE(e.state.selection());
}

// A header whose content grows pushes the blocks and the footer down, with no call on the editor.
TEST(RichTextEditorHooks, HeaderGrowingMovesTheBlocksDown)
{
    Shown e(paragraphs({"a"}));
    auto* header = new QWidget;
    auto* content = new QLabel("tags");
    // With a fixed height the label alone decides the header's size hint, so the growth from 20 to
    // 80 makes an exact 60.
    content->setFixedHeight(20);
    (new QVBoxLayout(header))->addWidget(content);
    auto* footer = new QLabel("footer");
    e.widget.setHeader(header);
    e.widget.setFooter(footer);
    e.widget.viewport()->repaint();
    // Both positions are taken before the change; the checks compare differences and so do not
    // depend on the header's own layout margins.
    const qreal top = e.widget.rangeRects(Selection::collapsed({{0}, 0})).first().top();
    const int footerTop = footer->geometry().top();

    content->setFixedHeight(80);
    // A changed size hint reaches the parents through posted layout events, so nothing has moved
    // until the event loop has run.
    QApplication::processEvents();
    EXPECT_NEAR(e.widget.rangeRects(Selection::collapsed({{0}, 0})).first().top() - top, 60, 0.5);
    EXPECT_EQ(footer->geometry().top() - footerTop, 60);
    EXPECT_EQ(header->height(), header->sizeHint().height());
}

TEST(RichTextEditorHooks, ShortcutTablesAreFilteredAndExtended)
{
    Shown e(paragraphs({"ab"}));
    e.state.setSelection(Selection::collapsed({{0}, 2}));
    QStringList ran;
    QList<CommandShortcut> commands;
    // Both commands share one key. The first answers "ignored", which hands the key on to the next
    // entry in the list; "handled" would stop there.
    CommandShortcut first{"first", "first", "cmd+k", {}, [&](EditorWidget&) {
                              ran.append("first");
                              return ShortcutResult::ignored;
                          }};
    CommandShortcut second{"second", "second", "cmd+k", {}, [&](EditorWidget&) {
                               ran.append("second");
                               return ShortcutResult::handled;
                           }};
    commands << first << second;
    // The own commands come before the standard ones in the list, and undo is left out by its key
    // name.
    for (const CommandShortcut& standard : standardCommandShortcuts()) {
        if (standard.key != "undo")
            commands.append(standard);
    }
    e.widget.setCommandShortcuts(commands);
    // Returning true means the character has been dealt with, so the "!" is not typed into the
    // text.
    QList<CharacterShortcut> characters{{"shout", QLatin1Char('!'), [&](EditorWidget&) {
                                             ran.append("!");
                                             return true;
                                         }}};
    // Sets the whole table anew rather than adding to it, so the standard character shortcuts no
    // longer apply in this editor.
    e.widget.setCharacterShortcuts(characters);
    QTest::keyClick(&e.widget, Qt::Key_K, Qt::ControlModifier);
    // Shows both the order of the calls and that the first command's answer did not end the
    // search.
    EXPECT_EQ(ran, (QStringList{"first", "second"}));
    QTest::keyClicks(&e.widget, "c!");
    EXPECT_EQ(ran.last(), "!");
    EXPECT_EQ(e.state.document().nodeAt({0})->delta().plainText(), "abc");
    // Undo was filtered out: Ctrl+Z changes nothing here and goes on to the parents.
    QTest::keyClick(&e.widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.state.document().nodeAt({0})->delta().plainText(), "abc");
    // Without a standard new-line handler, Enter types a line break.
    QTest::keyClick(&e.widget, Qt::Key_Return);
    EXPECT_EQ(e.state.document().nodeAt({0})->delta().plainText(), "abc\n");
}

TEST(RichTextEditorHooks, SelectionUpdatesCarryTheirReason)
{
    Shown e(paragraphs({"abc"}));
    QList<SelectionReason> reasons;
    QObject::connect(&e.widget, &EditorWidget::selectionUpdated,
                     [&](SelectionReason reason) { reasons.append(reason); });
    // The reason and the extra information travel with the selection: the signal reports the one,
    // and the state keeps both for later queries.
    e.widget.updateSelection(Selection::single({0}, 0, 2), SelectionReason::searchHighlight,
                             {{"selectionExtraInfoDisableToolbar", true}});
    EXPECT_EQ(reasons, QList<SelectionReason>{SelectionReason::searchHighlight});
    EXPECT_TRUE(e.state.selectionExtraInfo().value("selectionExtraInfoDisableToolbar").isTrue());
    QTest::keyClicks(&e.widget, "x");
    // Typing moves the caret as part of a transaction, so the reason given by the caller does not
    // stick.
    EXPECT_EQ(e.state.selectionReason(), SelectionReason::transaction);
}

TEST(RichTextEditorHooks, ImageResizeSetsOnlyWidthAndHeight)
{
    // The picture is twice as wide as it is high; the expected sizes below keep that ratio.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // The directory and the picture in it are deleted when this object goes, so it has to live as
    // long as the editor needs the file.
    const QTemporaryDir dir;
    const QString path = dir.filePath("image.png");
    ASSERT_TRUE(picture.save(path));
    NodeList blocks;
    blocks.push_back(Node::create("image", {{"url", path}}));
    blocks.push_back(Node::create("paragraph", {{"delta", Delta(QStringLiteral("after")).toValue()}}));
    Shown e(std::move(blocks));
    e.widget.viewport()->repaint();
    const qreal left = e.widget.editorStyle().padding.left();
    // The handle sits at the picture's bottom-right corner while the image is selected.
    const QPoint corner(int(left) + 198, 6 + 98);
    e.state.setSelection(blockSelection({0}));
    QTest::mousePress(e.widget.viewport(), Qt::LeftButton, {}, corner);
    // Built by hand so that the move reports the left button as held, which makes it a drag and
    // not a hover.
    QMouseEvent move(QEvent::MouseMove, corner + QPoint(100, 50), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(e.widget.viewport(), &move);
    QTest::mouseRelease(e.widget.viewport(), Qt::LeftButton, {}, corner + QPoint(100, 50));
    const Node& image = *e.state.document().nodeAt({0});
    // The drag by (100, 50) keeps the shape: 200 + 100 = 300 wide and 100 + 50 = 150 high.
    EXPECT_EQ(image.attribute("width"), Value(300.0));
    EXPECT_EQ(image.attribute("height"), Value(150.0));
    const auto& operations = e.state.undoManager().undoStack().last().operations;
    // The whole drag ends up as one operation in the last undo step, so a single undo takes the
    // resize back.
    ASSERT_EQ(operations.size(), 1);
    const auto& update = std::get<UpdateAttributes>(operations.first());
    // The operation names only the changed keys, so the image's url is not written again.
    EXPECT_EQ(update.newAttributes.keys(), (QStringList{"width", "height"}));
}

TEST(RichTextEditorHooks, ImageIsPlacedByItsAlignAttribute)
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QTemporaryDir dir;
    const QString path = dir.filePath("aligned-image.png");
    ASSERT_TRUE(picture.save(path));
    for (const char* align : {"left", "center", "right"}) {
        NodeList blocks;
        blocks.push_back(Node::create("image", {{"url", path}, {"align", QString::fromLatin1(align)}}));
        Shown e(std::move(blocks));
        e.widget.viewport()->repaint();
        const QMarginsF padding = e.widget.editorStyle().padding;
        // What is left of the viewport's width after both paddings and the 200 wide picture; a
        // centred picture is moved by half of it, a right-aligned one by all of it.
        const qreal room = e.widget.viewport()->width() - padding.left() - padding.right() - 200;
        const qreal shift = qstrcmp(align, "left") == 0 ? 0 : qstrcmp(align, "center") == 0 ? room / 2 : room;
        // Only a press on the handle at the placed picture's corner resizes it (the image selected).
        const QPoint corner(qRound(padding.left() + shift) + 198, 6 + 98);
        e.state.setSelection(blockSelection({0}));
        QTest::mousePress(e.widget.viewport(), Qt::LeftButton, {}, corner);
        QMouseEvent move(QEvent::MouseMove, corner - QPoint(50, 25), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(e.widget.viewport(), &move);
        QTest::mouseRelease(e.widget.viewport(), Qt::LeftButton, {}, corner - QPoint(50, 25));
        // Moving the handle 50 to the left makes 200 - 50 = 150 in all three placements, so the
        // alignment has no influence on the dragged width.
        EXPECT_EQ(e.state.document().nodeAt({0})->attribute("width"), Value(150.0)) << align;
    }
}
