// Scenario benchmark of the rich-text editor view on a large page: about 20,000 blocks (2 MB of text)
// built directly as model nodes. Reports the time to the first paint, the cost of scrolling one screen
// and of a keystroke at the end of the page. Runs offscreen; prints one line per figure.
#include "bench_support.h"
#include "kit/richtext/model/editor_state.h"
#include "kit/richtext/view/editor_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstdio>

using namespace velumo::kit::richtext;
using velumo::bench::ms;

namespace {

// The text travels inside the node's attributes under the key "delta", next to whatever the caller
// passed, such as a heading's level. Attributes are taken by value, so the caller's copy stays
// unchanged.
NodePtr textBlock(const char* type, Delta delta, Attributes attributes = {})
{
    attributes.set(QStringLiteral("delta"), delta.toValue());
    return Node::create(QString::fromLatin1(type), attributes);
}

// About 100 bytes per block, with headings, marks, lists, quotes and code blocks mixed in.
NodeList largePage(int blocks, qint64* bytes)
{
    static const QString words = QStringLiteral(
        "the quick brown fox jumps over the lazy dog while notes pile up in folders of plain files ");
    NodeList nodes;
    *bytes = 0;
    for (int i = 0; i < blocks; ++i) {
        Delta delta;
        delta.append(QStringLiteral("Block %1: ").arg(i));
        // Cutting the sentence at 40 makes only its first part bold, so each block built from this
        // delta has differently formatted runs to lay out.
        delta.append(words.left(40), {{QStringLiteral("bold"), true}});
        delta.append(words.mid(40));
        *bytes += delta.plainText().toUtf8().size() + 2;
        // The first matching test wins, so the order sets the mix: block 0 and block 350 (also a
        // multiple of 7) become headings, 217 = 7 × 31 a list item, and 403 = 13 × 31 code.
        if (i % 50 == 0)
            nodes.push_back(textBlock("heading", Delta(QStringLiteral("Section %1").arg(i / 50)), {{QStringLiteral("level"), 2}}));
        else if (i % 7 == 0)
            nodes.push_back(textBlock("bulleted_list", delta));
        else if (i % 31 == 0)
            nodes.push_back(textBlock("code", Delta(QStringLiteral("int main() {\n    return %1;\n}").arg(i))));
        else if (i % 13 == 0)
            nodes.push_back(textBlock("quote", delta));
        else
            nodes.push_back(textBlock("paragraph", delta));
    }
    return nodes;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first. A value already in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    // At least one block is built even for zero or unreadable input, which the later call to
    // back() relies on.
    const int blocks = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;

    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    NodeList nodes = largePage(blocks, &bytes);
    std::printf("page: %d blocks, %.2f MB of text, nodes built in %.1f ms\n", blocks, bytes / 1e6, ms(timer));

    timer.restart();
    // The nodes are moved into the document, so the list must not be used afterwards. The editor
    // points at the state, which is declared first and so outlives it.
    EditorState state(std::make_unique<Document>(std::move(nodes)));
    EditorWidget editor(&state);
    editor.resize(900, 1000);
    editor.show();
    QApplication::processEvents();
    // repaint() paints before it returns, so the painting falls inside the measured time; update()
    // would only queue it.
    editor.viewport()->repaint();
    std::printf("first paint: %.1f ms (target 1500 ms); %d blocks laid out\n", ms(timer), editor.laidOutCount());

    QScrollBar* bar = editor.verticalScrollBar();
    const int screens = 50;
    timer.restart();
    for (int i = 0; i < screens; ++i) {
        // The scroll bar clamps at its maximum, so on a short page the later steps no longer move.
        bar->setValue(bar->value() + bar->pageStep());
        editor.viewport()->repaint();
    }
    std::printf("scroll one screen: %.2f ms on average over %d screens (target 50 ms)\n", ms(timer) / screens, screens);

    editor.setFocus();
    const int last = int(state.document().blocks().size()) - 1;
    const int end = state.document().blocks().back()->delta().length();
    // The caret goes behind the last character. With 20000 blocks, last is 19999 = 7 × 2857, so
    // the keys go into a list item.
    state.setSelection(Selection::collapsed({{last}, end}));
    // Scrolling and painting happen before the laps, so the jump to the end is not charged to the
    // first key.
    editor.scrollToIndex(last);
    editor.viewport()->repaint();
    const int keys = 50;
    const velumo::bench::Laps typing = velumo::bench::timeEach(keys, [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&editor, &press);
        editor.viewport()->repaint();
    });
    std::printf("keystroke at the end: %.2f ms on average, %.2f ms at worst over %d keys (target 16 ms)\n",
                typing.average, typing.worst, keys);

    // Enter splits the block: a structural change of the page.
    const int enters = 10;
    timer.restart();
    for (int i = 0; i < enters; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(&editor, &press);
        editor.viewport()->repaint();
    }
    std::printf("enter at the end: %.2f ms on average over %d keys\n", ms(timer) / enters, enters);
    return 0;
}
