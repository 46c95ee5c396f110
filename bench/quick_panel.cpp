// The quick panel: `bench_quick_panel [PAGES]` (default 10000; the target is stated for 100000) writes a
// library of PAGES small Markdown pages in a temporary folder, opens it with a workspace controller, starts
// the quick panel with its engine real (offscreen by default) and reports
//   - hotkey to panel shown: the service's toggle until the panel window is visible (target ≤ 100 ms),
//   - keystroke to hits shown: the 60 ms debounce plus a search answered over the channel (target ≤ 80 ms),
//   - the matching lines of a 1 MB page (target ≤ 30 ms).

#include "bench_support.h"
#include "panel_start.h"
#include "kit/async/spawn.h"
#include "kit/async/wait_for.h"
#include "kit/engines/engine_service.h"
#include "platform/system_trash.h"
#include "quickpanel/page_matches.h"
#include "ui/quickpanel/panel_view.h"
#include "workspace/workspace_controller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

using namespace velumo;
using velumo::bench::seconds;

namespace {

template <typename Predicate>
void runUntil(Predicate done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    const int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    if (pages <= 0) {
        std::fprintf(stderr, "usage: bench_quick_panel [PAGES]\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    QString page(1 << 20, QLatin1Char('x'));
    for (int i = 0; i < page.size(); i += 80)
        page[i] = i % 800 == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    for (int i = 400; i < page.size(); i += 5000)
        page.replace(i, 6, QStringLiteral("needle"));
    timer.restart();
    const QList<PanelMatch> matches = findPageMatches(page, QStringLiteral("needle"), true);
    std::printf("matches of a 1 MB page: %.1f ms (%lld lines)\n", seconds(timer) * 1000, qlonglong(matches.size()));

    QTemporaryDir appData;
    QTemporaryDir root;
    for (int i = 0; i < pages; ++i) {
        const QString folder = QDir(root.path()).filePath(QStringLiteral("f%1").arg(i / 100));
        if (i % 100 == 0)
            QDir().mkpath(folder);
        bench::writeFile(folder + QStringLiteral("/page %1.md").arg(i),
                         "# Page " + QByteArray::number(i) + "\n\nSome text about topic " + QByteArray::number(i % 97) + ".\n");
    }
    std::printf("wrote %d pages: %.1f s\n", pages, seconds(timer));

    WorkspaceController controller(AppEnv{appData.path(), std::make_shared<bench::NoTrash>()});
    if (!kit::waitFor(controller.openLibrary(root.path())))
        qFatal("cannot open the library");
    runUntil([&] { return !controller.indexing(); });
    std::printf("opened and indexed: %.1f s\n", seconds(timer));

    QWidget mainWindow;
    kit::EngineService engines(bench::runBenchEngine);
    engines.setWindowCreatedCallback(bench::titleEngineWindow);
    kit::Engine& mainEngine = engines.startMain(&mainWindow);
    bench::PanelStart panel(controller, engines, mainEngine);
    seconds(timer);

    kit::spawn(panel.service->toggle());
    runUntil([&] { return panel.engine->window()->isVisible(); });
    std::printf("hotkey to panel shown: %.1f ms\n", seconds(timer) * 1000);

    auto* view = panel.engine->window()->findChild<PanelView*>();
    auto* field = panel.engine->window()->findChild<QLineEdit*>(QStringLiteral("panelSearch"));
    const QStringList queries = {QStringLiteral("topic 4"), QStringLiteral("page 12"), QStringLiteral("text")};
    for (const QString& query : queries) {
        seconds(timer);
        field->setText(query);
        runUntil([&] { return !view->hits().isEmpty() && view->hits().last().title == query; });
        std::printf("keystroke to hits shown (\"%s\", %lld hits): %.1f ms\n", qPrintable(query),
                    qlonglong(view->hits().size()), seconds(timer) * 1000);
    }
    kit::waitFor(controller.closeLibrary(false));
    return 0;
}
