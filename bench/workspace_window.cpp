// The workspace window on a big library: `bench_workspace_window [PAGES]` (default 100000) writes a library
// of PAGES pages of about 1 KB in a temporary folder — 10,000 of them in the folder "big", the others
// spread over 1,999 more folders two levels deep, 250 of them holding the word "needle" — opens it in a
// workspace controller (waiting for the first index synchronisation), shows a workspace page offscreen at
// 1400 × 900 and reports
//   - folder tree: rebuilding the sidebar's tree (2,000 folders, all expanded) and painting it,
//   - big folder: selecting "big" until its list (10,000 cards) is painted,
//   - search: from the index's answer (200 hits) until the list is painted,
//   - scroll: moving the list down by one screen and painting it (median of 50),
// each the median of several runs. Targets: 50 ms, 100 ms, 50 ms and 16 ms.

#include "bench_support.h"

#include "kit/async/wait_for.h"
#include "library/library_store.h"
#include "library/session/library_session.h"
#include "platform/system_trash.h"
#include "ui/theme/apply_theme.h"
#include "ui/workspace_window/folder_tree.h"
#include "ui/workspace_window/page_list.h"
#include "ui/workspace_window/sidebar.h"
#include "ui/workspace_window/workspace_page.h"
#include "workspace/workspace_controller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

using namespace velumo;

namespace {

QByteArray pageText(int i)
{
    QByteArray text = "# Page " + QByteArray::number(i) + "\n\n";
    if (i % 400 == 7)
        text += "The needle is here.\n";
    const QByteArray line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt "
                            "ut labore et dolore magna aliqua, item " + QByteArray::number(i % 977) + ".\n";
    while (text.size() < 1024)
        text += line;
    return text;
}

QString folderOf(int i)
{
    if (i < 10000)
        return QStringLiteral("big");
    const int n = (i - 10000) % 1999;   // folders 0 … 1998 below 40 top-level ones
    return QStringLiteral("d%1/e%2").arg(n % 40, 2, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0'));
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Milliseconds of `step`, which must leave a painted result.
template <typename Step>
double timed(Step step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    if (pages < 10000) {
        std::fprintf(stderr, "usage: bench_workspace_window [PAGES >= 10000]\n");
        return 2;
    }
    QTemporaryDir dir;
    QTemporaryDir appData;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < pages; ++i) {
        const QString folder = root + QLatin1Char('/') + folderOf(i);
        if (i < 10000 ? i == 0 : i < 10000 + 1999)
            QDir().mkpath(folder);
        bench::writeFile(folder + QStringLiteral("/page-%1.md").arg(i), pageText(i));
    }
    LibraryStore::create(root, QStringLiteral("bench"));
    std::printf("pages: %d (generated in %.1f s)\n", pages, bench::seconds(timer));

    WorkspaceController controller(AppEnv{appData.path(), std::make_shared<bench::NoTrash>()});
    if (!kit::waitFor(controller.openLibrary(root)))
        qFatal("the library did not open");
    std::printf("opened in %.1f s; ", bench::seconds(timer));
    while (controller.indexing())
        spin(50);
    std::printf("first synchronisation done after %.1f s more\n", bench::seconds(timer));
    // Every folder expanded, so the tree lists all of them.
    for (const QString& folder : controller.folders())
        if (!controller.isExpanded(folder) && folder.count(QLatin1Char('/')) == 0)
            controller.toggleExpanded(folder);
    std::printf("folders listed: %lld\n", static_cast<long long>(controller.folders().size()));

    QWidget window;
    applyTheme(&window, buildTheme(Palette::byId(QStringLiteral("xuan"))));
    window.resize(1400, 900);
    auto* page = new WorkspacePage(controller, &window);
    (new QVBoxLayout(&window))->addWidget(page);
    window.show();
    spin(200);
    FolderTree* tree = page->sidebar()->tree();
    PageList* list = page->pageList();

    QList<double> treeRuns;
    for (int run = 0; run < 7; ++run) {
        // A click on a chevron: the rows are built again and the model reset.
        treeRuns << timed([&] {
            controller.toggleExpanded(QStringLiteral("d00"));
            tree->sync();
            tree->viewport()->repaint();
        });
    }
    std::printf("folder tree (%d rows): %.1f ms\n", tree->model()->rowCount(), median(treeRuns));

    QList<double> bigRuns;
    for (int run = 0; run < 5; ++run) {
        controller.selectFolder(QStringLiteral("d00"));
        page->sync();
        spin(20);
        bigRuns << timed([&] {
            controller.selectFolder(QStringLiteral("big"));
            page->sync();
            list->cards()->viewport()->repaint();
        });
    }
    std::printf("big folder (%lld cards): %.1f ms\n", static_cast<long long>(list->listedIds().size()), median(bigRuns));

    QList<double> searchRuns;
    for (int run = 0; run < 5; ++run) {
        kit::waitFor(controller.setQuery(QStringLiteral("needle")));
        searchRuns << timed([&] {
            page->sync();
            list->cards()->viewport()->repaint();
        });
        kit::waitFor(controller.setQuery(QString()));
        page->sync();
    }
    std::printf("search (%lld hits): %.1f ms after the index answered\n", static_cast<long long>(controller.hits().size()),
                median(searchRuns));

    controller.selectFolder(QStringLiteral("big"));
    page->sync();
    spin(20);
    QScrollBar* bar = list->cards()->verticalScrollBar();
    const int screen = list->cards()->viewport()->height();
    QList<double> scrollRuns;
    for (int run = 0; run < 50; ++run) {
        scrollRuns << timed([&] {
            bar->setValue(bar->value() + screen);
            list->cards()->viewport()->repaint();
        });
    }
    std::printf("scroll one screen: %.2f ms (median of 50)\npeak RSS: %ld MB\n", median(scrollRuns), bench::peakRssMb());
    return 0;
}
