// Scenario benchmark of the source editor on large pages, on the textured xuan paper (the default for
// Chinese), inside the paper texture the editor pane puts around it: the time to the first paint of a
// 1 MB Markdown page, a keystroke at the end of a 20,000-line page with the highlighting of the changed
// line and the repaint it causes, find over the 1 MB page, and scrolling one screen. Runs offscreen;
// prints one line per figure. Run: build/bench/bench_source_editor [lines]
#include "bench_support.h"
#include "kit/codeedit/code_editor.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/source_editor.h"
#include "ui/editor/source_find.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/textured_paper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

using namespace velumo;
using bench::ms;

namespace {

// About 50 bytes per line: headings, lists, quotes, fenced code, links and plain prose mixed.
QString markdownPage(int lines)
{
    static const QString words = QStringLiteral("notes pile up in folders of plain files and [[links]] ");
    QString page;
    page.reserve(lines * 52);
    bool inFence = false;
    for (int i = 0; i < lines; ++i) {
        if (i % 97 == 0) {
            page += QStringLiteral("```\n");
            inFence = !inFence;
            continue;
        }
        if (inFence) {
            page += QStringLiteral("    int value = %1; // code\n").arg(i);
            continue;
        }
        if (i % 40 == 0)
            page += QStringLiteral("## Section %1\n").arg(i / 40);
        else if (i % 7 == 0)
            page += QStringLiteral("- item %1 with **bold** text\n").arg(i);
        else if (i % 13 == 0)
            page += QStringLiteral("> a quoted line, *emphasis* %1\n").arg(i);
        else
            page += QStringLiteral("Line %1: ").arg(i) + words.left(40) + QLatin1Char('\n');
    }
    return page;
}

// The editor inside the page texture of a themed window, as the editor pane shows it.
struct Shown {
    QWidget window;
    std::unique_ptr<EditorController> controller;
    std::unique_ptr<SourceFind> find;
    SourceEditor* editor = nullptr;

    explicit Shown(const QString& text)
    {
        applyTheme(&window, buildTheme(Palette::byId(QStringLiteral("xuan"))));
        controller = EditorController::fromText(text);
        find = std::make_unique<SourceFind>(controller->codeController());
        SourceEditor::Config config;
        config.controller = controller.get();
        config.paper = SourcePaper::ruled;
        config.find = find.get();
        editor = new SourceEditor(config);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        if (qEnvironmentVariableIsSet("BENCH_NO_TEXTURE"))
            layout->addWidget(editor);
        else
            layout->addWidget(new TexturedPaper(PaperTexture::grain, editor));
        window.resize(1000, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        editor->codeEditor()->setFocus();
    }
    kit::codeedit::CodeEditor& code() { return *editor->codeEditor(); }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const QString page = markdownPage(lines);
    std::printf("page: %d lines, %.2f MB of Markdown\n", lines, page.toUtf8().size() / 1e6);

    QElapsedTimer timer;
    timer.start();
    {
        Shown shown(page);
        QApplication::processEvents();
        std::printf("open to first paint: %.1f ms (target 300 ms); %d lines laid out\n", ms(timer),
                    shown.code().laidOutLines());
    }

    if (qEnvironmentVariableIsSet("BENCH_OPEN_ONLY"))
        return 0;
    Shown shown(page);
    // The grammar is read on a worker: wait for it, then highlight everything.
    QElapsedTimer waiting;
    waiting.start();
    while (!shown.code().isHighlighting() && waiting.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("grammar ready %.1f ms after opening\n", ms(waiting));
    shown.code().finishHighlighting();
    QApplication::processEvents();

    // A keystroke at the end of the page: the edit, the highlighting of the line and the repaint.
    const int lastLine = shown.controller->codeController().lineCount() - 1;
    shown.controller->selectAt(lastLine, 0, 0);
    shown.code().revealCaret();
    QApplication::processEvents();
    const int keys = qEnvironmentVariableIntValue("BENCH_KEYS") > 0 ? qEnvironmentVariableIntValue("BENCH_KEYS") : 50;
    double worst = 0;
    double editing = 0;
    timer.restart();
    for (int i = 0; i < keys; ++i) {
        QElapsedTimer one;
        one.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&shown.code(), &press);
        editing += ms(one);
        QApplication::processEvents();
        worst = std::max(worst, ms(one));
    }
    std::printf("keystroke at the end: %.2f ms on average (%.2f ms editing, the rest painting), %.2f ms at worst "
                "over %d keys (target 16 ms)\n",
                ms(timer) / keys, editing / keys, worst, keys);

    // A caret blink repaints the caret only.
    timer.restart();
    const int blinks = 50;
    for (int i = 0; i < blinks; ++i) {
        shown.code().viewport()->update(shown.code().caretRect().toAlignedRect());
        QApplication::processEvents();
    }
    std::printf("caret blink: %.2f ms on average\n", ms(timer) / blinks);

    // Find over the whole page.
    const int finds = 10;
    timer.restart();
    for (int i = 0; i < finds; ++i)
        shown.find->input().setText(i % 2 ? QStringLiteral("item") : QStringLiteral("bold"));
    std::printf("find over the page: %.2f ms on average, %d matches (target 50 ms)\n", ms(timer) / finds,
                shown.find->count());
    shown.find->exit();
    QApplication::processEvents();

    // Scrolling one screen.
    QScrollBar* bar = shown.code().verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    const int screens = qEnvironmentVariableIntValue("BENCH_SCREENS") > 0 ? qEnvironmentVariableIntValue("BENCH_SCREENS") : 50;
    worst = 0;
    timer.restart();
    for (int i = 0; i < screens; ++i) {
        QElapsedTimer one;
        one.start();
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents();
        worst = std::max(worst, ms(one));
    }
    std::printf("scroll one screen: %.2f ms on average, %.2f ms at worst over %d screens (target 16 ms)\n",
                ms(timer) / screens, worst, screens);
    return 0;
}
