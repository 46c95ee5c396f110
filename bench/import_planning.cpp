// Planning an import whose snippets share one name: `bench_import_planning [SNIPPETS]` (default 20000) builds
// two exports in memory, each of SNIPPETS snippets in one folder with one small Python file each: one whose
// snippets all have distinct names, one whose snippets all have the same name (so that every page but the first
// is numbered " 2", " 3", …). It reports the median of 3 plannings (planImport) of each and their ratio, which
// should stay below 2: numbering a taken name must cost about what a free one does.

#include "import/import_planner.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velumo;

namespace {

SnLibrary makeExport(int snippets, bool sameName)
{
    SnLibrary library;
    library.folders.insert(QStringLiteral("f"), SnFolder{QStringLiteral("f"), QStringLiteral("Snippets"), 0, std::nullopt});
    for (int i = 0; i < snippets; ++i) {
        const QString id = QString::number(i);
        SnAsset asset;
        asset.path = QStringLiteral("main.py");
        asset.content = "print(" + QByteArray::number(i) + ")\n";
        library.assets.insert(QStringLiteral("a") + id, asset);
        SnSnippet snippet;
        snippet.name = sameName ? QStringLiteral("Untitled snippet") : QStringLiteral("Snippet ") + id;
        snippet.folderId = QStringLiteral("f");
        snippet.assetIds = QStringList{QStringLiteral("a") + id};
        library.snippets.insert(QStringLiteral("s") + id, snippet);
    }
    return library;
}

// The median of three plannings, in seconds.
double planSeconds(const SnLibrary& library)
{
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        const ImportPlan plan = planImport(library, ImportOptions());
        runs.push_back(timer.nsecsElapsed() / 1e9);
        if (plan.files.size() != library.snippets.size())
            std::fprintf(stderr, "unexpected plan: %lld files\n", static_cast<long long>(plan.files.size()));
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

} // namespace

int main(int argc, char** argv)
{
    const int snippets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const double distinct = planSeconds(makeExport(snippets, false));
    const double same = planSeconds(makeExport(snippets, true));
    std::printf("planning %d snippets: distinct names %.3f s, one name %.3f s, ratio %.2f (target below 2)\n", snippets,
                distinct, same, same / distinct);
    return 0;
}
