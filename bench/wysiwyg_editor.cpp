// Scenario benchmark of the rich-text editor on a 2 MB Markdown page of about 20,000 blocks, as the editor
// pane shows it (the page's rich-text document over a library, the themed editor view): the time to open
// it (read, parse in the background worker, build the nodes) and to its first paint, a keystroke and an
// Enter at the end of the page, and saving after one edit in the middle, with the bytes that changed on
// disk. The page stands in a folder of 100 pages of a library of other small pages (2,000 by default), so
// that the library's work after a save is measured too. Runs offscreen; prints one line per figure.
// Run: build/bench/bench_wysiwyg_editor [blocks] [other pages]
#include "bench_support.h"
#include "kit/async/wait_for.h"
#include "kit/richtext/view/editor_widget.h"
#include "library/library_editor.h"
#include "ui/theme/apply_theme.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_editor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

using namespace velumo;
using bench::ms;
namespace rt = velumo::kit::richtext;

namespace {

// About 100 bytes per block: headings, marked-up paragraphs, list items, quotes, code and a table now and
// then, one blank line between blocks.
QByteArray markdownPage(int blocks)
{
    static const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog while notes pile up ");
    QString page;
    page.reserve(blocks * 104);
    for (int i = 0; i < blocks; ++i) {
        if (i % 50 == 0)
            page += QStringLiteral("## Section %1\n\n").arg(i / 50);
        else if (i % 97 == 0)
            page += QStringLiteral("```cpp\nint main() {\n    return %1;\n}\n```\n\n").arg(i);
        else if (i % 211 == 0)
            page += QStringLiteral("| name | value |\n| :--- | ---: |\n| row %1 | %2 |\n\n").arg(i).arg(i * 3);
        else if (i % 7 == 0)
            page += QStringLiteral("- item %1 with **bold** text and [[a link]] ").arg(i) + words.left(30) + QStringLiteral("\n\n");
        else if (i % 13 == 0)
            page += QStringLiteral("> a quoted line, *emphasis* %1 ").arg(i) + words.left(50) + QStringLiteral("\n\n");
        else
            page += QStringLiteral("Block %1: **").arg(i) + words.left(30) + QStringLiteral("** ") + words.mid(30)
                + QStringLiteral("and *further* words on line %1.\n\n").arg(i);
    }
    return page.toUtf8();
}

const QString kPagePath = QStringLiteral("notes-0/page.md");

// A library holding the page among `others` small pages, and the page's rich-text document over it.
struct Library_ {
    QTemporaryDir dir;
    QTemporaryDir appData;
    std::optional<Library> library;
    bench::NoTrash trash;
    std::unique_ptr<LibraryEditor> editor;

    Library_(const QByteArray& page, int others)
    {
        const auto put = [&](const QString& path, const QByteArray& bytes) {
            QDir(dir.path()).mkpath(QFileInfo(path).path());
            bench::writeFile(dir.filePath(path), bytes);
        };
        put(kPagePath, page);
        for (int i = 0; i < others; ++i) {
            put(QStringLiteral("notes-%1/note %2.md").arg((i + 1) / 100).arg(i),
                QStringLiteral("# Note %1\n\nA short page with #tag%2 and [[Note %3]].\n").arg(i).arg(i % 50).arg(i + 1).toUtf8());
        }
        LibraryStore::create(dir.path(), QStringLiteral("bench"));
        library.emplace(Library::open(dir.path()));
        editor = std::make_unique<LibraryEditor>(*library, trash);
    }
    std::unique_ptr<WysiwygDocument> document()
    {
        DocContext context;
        context.library = &*library;
        context.editor = editor.get();
        context.appDataDir = appData.path();
        return std::make_unique<WysiwygDocument>(context, library->pageByPath(kPagePath)->id());
    }
    QByteArray onDisk() const
    {
        QFile file(dir.filePath(kPagePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The editor in a themed window, as the pane shows it.
struct Shown {
    QWidget window;
    WysiwygEditor* editor;

    explicit Shown(PageEditorState* state)
    {
        applyTheme(&window, buildTheme(Palette::byId(QStringLiteral("typo"))));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        WysiwygEditorConfig config;
        config.state = state;
        editor = new WysiwygEditor(config);
        layout->addWidget(editor);
        window.resize(1000, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        view().setFocus();
    }
    rt::EditorWidget& view() { return *editor->findChild<rt::EditorWidget*>(); }
};

void key(rt::EditorWidget& view, Qt::Key code, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &press);
    view.viewport()->repaint();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    const int blocks = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int others = argc > 2 ? std::max(0, atoi(argv[2])) : 2000;
    const QByteArray page = markdownPage(blocks);
    Library_ library(page, others);
    std::printf("page: %d source blocks, %.2f MB of Markdown, in a library of %d other pages\n", blocks,
                page.size() / 1e6, others);

    // Opening: read, parse in the worker, build the nodes; then the editor's first paint.
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<WysiwygDocument> doc = library.document();
    kit::waitFor(doc->load());
    const double loaded = ms(timer);
    Shown shown(doc->state());
    QApplication::processEvents();
    shown.view().viewport()->repaint();
    const int nodes = int(doc->state()->document().blocks().size());
    std::printf("open to first paint: %.1f ms (load and parse %.1f ms, view %.1f ms) for %d blocks "
                "(target 1500 ms)\n",
                ms(timer), loaded, ms(timer) - loaded, nodes);

    // One edit in the middle of the page, then the save.
    rt::EditorState& state = *doc->state();
    const int middle = nodes / 2;
    const rt::Node* target = state.document().blocks()[std::size_t(middle)].get();
    const int length = target->hasDelta() ? target->delta().length() : 0;
    state.setSelection(rt::Selection::collapsed({{middle}, length}));
    shown.view().scrollToIndex(middle);
    key(shown.view(), Qt::Key_X, QStringLiteral("x"));
    timer.restart();
    doc->save();
    const double saving = ms(timer);
    const QByteArray saved = library.onDisk();
    int head = 0;
    while (head < page.size() && head < saved.size() && page[head] == saved[head])
        ++head;
    int tail = 0;
    while (tail < page.size() - head && tail < saved.size() - head
           && page[page.size() - 1 - tail] == saved[saved.size() - 1 - tail])
        ++tail;
    std::printf("save after one edit: %.2f ms (target 50 ms); %lld bytes differ, %lld bytes longer\n", saving,
                static_cast<long long>(saved.size() - head - tail), static_cast<long long>(saved.size() - page.size()));

    // Keystrokes and Enter at the end of the page.
    const int last = int(state.document().blocks().size()) - 1;
    const rt::Node* end = state.document().blocks().back().get();
    state.setSelection(rt::Selection::collapsed({{last}, end->hasDelta() ? end->delta().length() : 0}));
    shown.view().scrollToIndex(last);
    shown.view().viewport()->repaint();
    const int keys = 50;
    const bench::Laps typing = bench::timeEach(keys, [&] { key(shown.view(), Qt::Key_X, QStringLiteral("x")); });
    std::printf("keystroke at the end: %.2f ms on average, %.2f ms at worst over %d keys (target 16 ms)\n",
                typing.average, typing.worst, keys);
    const int enters = 20;
    const bench::Laps entering = bench::timeEach(
        enters, [&] { key(shown.view(), Qt::Key_Return, QStringLiteral("\r")); },
        [&] { key(shown.view(), Qt::Key_Y, QStringLiteral("y")); });
    std::printf("enter at the end: %.2f ms on average, %.2f ms at worst over %d (target 16 ms)\n", entering.average,
                entering.worst, enters);
    std::printf("peak memory: %ld MB\n", bench::peakRssMb());
    doc->dispose();
    return 0;
}
