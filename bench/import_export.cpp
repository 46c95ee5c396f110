// Importing a generated export: `bench_import_export [SNIPPETS]` (default 10000) writes an .snxml export of
// SNIPPETS snippets in 100 folders, half with one asset and half with two (15,000 assets for the default, about
// 100 MB: four in five assets are code of about 5 KB, one in five binary data of the same size, one in ten
// with notes; 50 tags), then reports the time of
//   - reading it (parseSnxmlFile: the UTF-8 check and the XML parse with Base64 decoding),
//   - planning it (planImport),
//   - writing it as a new library (importAsNewLibrary, staging folder, moves and page metadata),
//   - writing it again into an open library (importIntoLibrary, with the library's reload and rescan),
// and the peak resident memory of the process against the export's size.

#include "bench_support.h"
#include "import/import_writer.h"
#include "kit/async/wait_for.h"
#include "library/library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace velumo;
using velumo::bench::peakRssMb;
using velumo::bench::seconds;

namespace {

QByteArray codeAsset(int i)
{
    QByteArray text = "# asset " + QByteArray::number(i) + "\n";
    const QByteArray line = "def handler_" + QByteArray::number(i % 97) + "(event, context):  # 处理事件\n"
                            "    return {\"status\": 200, \"body\": event.get(\"body\", \"\")}\n";
    while (text.size() < 5000)
        text += line;
    return text;
}

QByteArray binaryAsset(QRandomGenerator& random)
{
    QByteArray bytes(5000, Qt::Uninitialized);
    bytes[0] = char(0x89);
    for (int i = 1; i < bytes.size(); ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

// Writes the export object by object, so that generating it takes little memory.
void writeExport(const QString& path, int snippets)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QRandomGenerator random(29);
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<database>\n");
    for (int f = 0; f < 100; ++f)
        file.write("<object type=\"FOLDER\" id=\"f" + QByteArray::number(f) + "\"><attribute name=\"name\">Folder "
                   + QByteArray::number(f) + "</attribute><attribute name=\"sort\">" + QByteArray::number(f % 7)
                   + "</attribute>" + (f >= 10 ? QByteArray("<relationship name=\"parent\" idrefs=\"f" + QByteArray::number(f % 10) + "\"/>") : QByteArray())
                   + "</object>\n");
    for (int t = 0; t < 50; ++t)
        file.write("<object type=\"TAG\" id=\"t" + QByteArray::number(t) + "\"><attribute name=\"name\">tag"
                   + QByteArray::number(t) + "</attribute></object>\n");
    int asset = 0;
    for (int s = 0; s < snippets; ++s) {
        const int count = s % 2 == 0 ? 1 : 2;
        QByteArray ids;
        for (int a = 0; a < count; ++a) {
            const int id = asset++;
            ids += " a" + QByteArray::number(id);
            const bool binary = id % 5 == 4;
            const QByteArray content = binary ? binaryAsset(random) : codeAsset(id);
            file.write("<object type=\"ASSET\" id=\"a" + QByteArray::number(id) + "\"><attribute name=\"path\">file"
                       + QByteArray::number(a) + (binary ? ".png" : ".py") + "</attribute><attribute name=\"sort\">"
                       + QByteArray::number(a) + "</attribute>"
                       + (id % 10 == 0 ? QByteArray("<attribute name=\"notes\">Notes of asset " + QByteArray::number(id) + "</attribute>") : QByteArray())
                       + "<attribute name=\"content\">" + content.toBase64() + "</attribute></object>\n");
        }
        file.write("<object type=\"SNIPPET\" id=\"s" + QByteArray::number(s) + "\"><attribute name=\"name\">Snippet "
                   + QByteArray::number(s) + "</attribute><attribute name=\"modified\">" + QByteArray::number(600000000 + s)
                   + ".25</attribute><relationship name=\"list\" idrefs=\"f" + QByteArray::number(s % 100)
                   + "\"/><relationship name=\"assets\" idrefs=\"" + ids + "\"/><relationship name=\"tags\" idrefs=\"t"
                   + QByteArray::number(s % 50) + "\"/></object>\n");
    }
    file.write("</database>\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int snippets = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    const QString exportPath = dir.path() + "/export.snxml";
    writeExport(exportPath, snippets);
    const qint64 exportMb = QFileInfo(exportPath).size() / (1024 * 1024);
    std::printf("export: %d snippets, %lld MB, peak memory after writing it %ld MB\n", snippets,
                static_cast<long long>(exportMb), peakRssMb());

    QElapsedTimer timer;
    timer.start();
    const SnLibrary library = parseSnxmlFile(exportPath);
    std::printf("parse:  %.2f s (%lld assets)\n", seconds(timer), static_cast<long long>(library.assets.size()));
    const ImportPlan plan = planImport(library, {});
    std::printf("plan:   %.2f s (%lld files, %lld folders)\n", seconds(timer), static_cast<long long>(plan.files.size()),
                static_cast<long long>(plan.folders.size()));

    const auto token = std::make_shared<ImportToken>();
    const ImportReport report = kit::waitFor(importAsNewLibrary(plan, dir.path() + "/new", {}, token));
    std::printf("write as a new library:   %.2f s (%lld notes)\n", seconds(timer),
                static_cast<long long>(report.notes.size()));

    Library open = Library::open(report.location);
    timer.restart();
    kit::waitFor(importIntoLibrary(plan, open, "Again", {}, token));
    std::printf("write into the library:  %.2f s\n", seconds(timer));

    const long peak = peakRssMb();
    std::printf("peak memory: %ld MB (%.2f x the export)\n", peak, exportMb > 0 ? double(peak) / exportMb : 0.0);
    return 0;
}
