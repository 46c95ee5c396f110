// UI-thread stalls of the real window on pages whose text is one long run without a break opportunity (a pasted
// base64 blob, a minified line) of 100 KB, 500 KB and 2 MB, once as a paragraph and once as a code block, beside
// a 2 MB page of ordinary words and blocks. Each page is opened in the rich-text editor of the workspace window
// (offscreen, 1400 × 900), then the caret goes to its end (Ctrl+End), and a character is typed there.
//
//   bench_long_lines [--sizes 100000,500000,2000000]
//
// Each line gives the worst stall in ms (target: 100 ms) and the wall time of the action:
//   open NAME     selecting the page until its text is loaded and painted
//   end NAME      Ctrl+End until painted
//   type NAME     one character typed at the end until painted
// The library is made in a temporary folder and removed at the end.

#include "bench_support.h"
#include "panel_start.h"
#include "stall_monitor.h"
#include "window_round.h"

#include "kit/async/spawn.h"
#include "kit/async/wait_for.h"
#include "kit/engines/engine_service.h"
#include "kit/richtext/view/editor_widget.h"
#include "library/library_store.h"
#include "library/session/library_session.h"
#include "ui/app/startup_hooks.h"
#include "ui/app/velumo_app.h"
#include "ui/editor/editing_doc.h"
#include "ui/editor_pane/editor_pane.h"
#include "ui/theme/builtin_fonts.h"
#include "ui/workspace_window/workspace_page.h"
#include "workspace/workspace_controller.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace velumo;
using namespace velumo::bench;

namespace {

// `length` letters and digits: one run without a place to break a line.
QString run(int length)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += alphabet.at((i * 7 + i / 64) % alphabet.size());
    return text;
}

struct Page {
    QString name;
    QString path;
    QByteArray bytes;
};

QList<Page> pages(const QList<int>& sizes)
{
    QList<Page> list;
    for (const int size : sizes) {
        const QString label = size >= 1'000'000 ? QStringLiteral("%1MB").arg(size / 1'000'000)
                                                 : QStringLiteral("%1KB").arg(size / 1000);
        const QString blob = run(size);
        list.append({QStringLiteral("para ") + label, QStringLiteral("para-%1.md").arg(label),
                     (QStringLiteral("A pasted blob:\n\n") + blob + QStringLiteral("\n\nAfter it.\n")).toUtf8()});
        list.append({QStringLiteral("code ") + label, QStringLiteral("code-%1.md").arg(label),
                     (QStringLiteral("A minified line:\n\n```\n") + blob + QStringLiteral("\n```\n\nAfter it.\n")).toUtf8()});
    }
    list.append({QStringLiteral("words 2MB"), QStringLiteral("words-2MB.md"), wordsPage()});
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    QList<int> sizes{100'000, 500'000, 2'000'000};
    const QStringList arguments = app.arguments();
    const int sizesAt = int(arguments.indexOf(QStringLiteral("--sizes")));
    if (sizesAt > 0 && sizesAt + 1 < arguments.size()) {
        sizes.clear();
        for (const QString& size : arguments.at(sizesAt + 1).split(QLatin1Char(',')))
            sizes << size.toInt();
    }

    QTemporaryDir root;
    QTemporaryDir appData;
    const QList<Page> list = pages(sizes);
    for (const Page& page : list)
        bench::writeFile(root.filePath(page.path), page.bytes);
    LibraryStore::create(root.path(), QStringLiteral("long lines"));

    registerBuiltInFonts();
    startup::installScreens();
    WorkspaceController controller(AppEnv{appData.path(), std::make_shared<NoTrash>()});
    kit::waitFor(controller.initFonts());
    controller.setMode(ViewMode::edit);

    QWidget window;
    window.resize(1400, 900);
    kit::EngineService engines(runBenchEngine);
    engines.setWindowCreatedCallback(titleEngineWindow);
    engines.startMain(&window);
    auto* shell = new VelumoApp(controller, &window);
    (new QVBoxLayout(&window))->addWidget(shell);
    shell->syncNow();
    window.show();
    QApplication::setActiveWindow(&window);
    untilPainted(shell);

    bool opened = false;
    kit::spawn([](WorkspaceController& controller, QString root, bool& opened) -> QCoro::Task<> {
        co_await controller.openLibrary(root);
        opened = true;
    }(controller, root.path(), opened));
    runUntil([&] { return opened && controller.session() && controller.session()->queue().isFinished(); }, "the open");
    auto* workspace = qobject_cast<WorkspacePage*>(shell->page());
    if (!workspace)
        qFatal("the library did not open");
    auto* pane = qobject_cast<EditorPane*>(workspace->editorPane());
    untilPainted(shell);
    pump(500);

    StallMonitor monitor;
    Round round(monitor);
    for (const Page& page : list) {
        const std::optional<PageMeta> meta = controller.session()->library().pageByPath(page.path);
        if (!meta)
            qFatal("no page %s", qPrintable(page.path));
        round.begin();
        controller.selectPage(meta->id());
        runUntil([&] { return pane->currentDocument() && pane->currentDocument()->pageId() == meta->id()
                              && pane->currentDocument()->loaded(); },
                 "the page");
        untilPainted(pane);
        round.end(QStringLiteral("open ") + page.name);

        auto* editor = pane->findChild<kit::richtext::EditorWidget*>();
        if (!editor)
            qFatal("no rich-text editor");
        editor->setFocus();
        round.begin();
        key(editor, Qt::Key_End, QString(), Qt::ControlModifier);
        untilPainted(editor->viewport());
        round.end(QStringLiteral("end ") + page.name);

        round.begin();
        key(editor, Qt::Key_X, QStringLiteral("x"));
        untilPainted(editor->viewport());
        round.end(QStringLiteral("type ") + page.name, 1000);
    }
    std::printf("peak memory: %ld MB\n", peakRssMb());
    kit::waitFor(controller.closeLibrary(false));
    return 0;
}
