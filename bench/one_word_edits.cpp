// How much of a page a one-word edit in the rich-text editor changes. In every node with text of every page
// of a corpus, " velumo" is typed at the end of the text's first line and after its first word, one edit
// at a time, and the page is saved: an edit counts as "line" when only the line holding the word differs
// from the page before, and as "word" when the page is the one before with just the word inserted.
// Prints, per corpus, the pages, the edits and both shares.
//
// Run: build/bench/bench_one_word_edits [--show N] [--spec FILE] [PATH ...]
//   --show N: also prints the first N edits that changed more than the edited line, page before and after;
//   --spec FILE: the examples of a CommonMark or GFM spec text (plain or gzip), one page each;
//   PATH: a Markdown file or a folder of them (searched recursively), one corpus each.
// Without arguments: the GFM spec that Debian's cmark-gfm package ships, this repository's README and the
// Markdown corpus of the tests.

#include "../tests/markdown/wysiwyg/one_word_edits.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace velumo;

const char* const kDebianSpec = "/usr/share/doc/cmark-gfm/spec.txt.gz";

QString normalized(QByteArray bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QByteArray readBytes(const QString& path)
{
    if (path.endsWith(QLatin1String(".gz"))) {
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
        gzip.waitForFinished(60000);
        return gzip.readAllStandardOutput();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Markdown of each example of a spec text: the lines between a fence line ending in "example" and the
// line ".", with "→" standing for a tab.
QStringList specExamples(const QString& path)
{
    QStringList examples;
    const QStringList lines = normalized(readBytes(path)).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("```")) || !lines[i].endsWith(QLatin1String(" example")))
            continue;
        QStringList example;
        for (++i; i < lines.size() && lines[i] != QLatin1String("."); ++i)
            example.append(lines[i]);
        examples.append(example.join(QLatin1Char('\n')).replace(QChar(0x2192), QLatin1Char('\t')) + QLatin1Char('\n'));
    }
    return examples;
}

QStringList markdownFiles(const QString& path)
{
    QStringList pages;
    if (QFileInfo(path).isFile()) {
        pages.append(normalized(readBytes(path)));
        return pages;
    }
    QStringList names;
    QDirIterator it(path, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(it.next());
    names.sort();
    for (const QString& name : names)
        pages.append(normalized(readBytes(name)));
    return pages;
}

int shown = 0;

void measure(const QString& name, const QStringList& pages)
{
    const QString word = QStringLiteral(" velumo");
    long long edits = 0;
    long long line = 0;
    long long wordOnly = 0;
    for (const QString& page : pages) {
        QList<test::TextPlace> places;
        {
            FidelityDocument fidelity(BlockEditorAdapter(), page);
            const kit::richtext::Document document(fidelity.takeNodes());
            places = test::editPlaces(document);
        }
        for (const test::TextPlace& place : places) {
            const QString saved = test::saveAfterTyping(page, place, word);
            const test::EditDiff diff = test::editDiff(page, saved, word);
            if (diff == test::EditDiff::more && shown-- > 0)
                std::printf("---- before\n%s\n---- after\n%s\n----\n\n", page.toUtf8().constData(), saved.toUtf8().constData());
            ++edits;
            line += diff != test::EditDiff::more;
            wordOnly += diff == test::EditDiff::wordOnly;
        }
    }
    const auto share = [&](long long n) { return edits ? 100.0 * double(n) / double(edits) : 0.0; };
    std::printf("%-40s %6lld %7lld %6.1f %% %6.1f %%\n", name.toUtf8().constData(), (long long)pages.size(), edits,
                share(line), share(wordOnly));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QString spec;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--show") && i + 1 < argc)
            shown = std::atoi(argv[++i]);
        else if (argument == QLatin1String("--spec") && i + 1 < argc)
            spec = QString::fromLocal8Bit(argv[++i]);
        else
            paths.append(argument);
    }
    if (spec.isEmpty() && paths.isEmpty()) {
        spec = QString::fromLatin1(kDebianSpec);
        paths = QStringList{QStringLiteral(VELUMO_SOURCE "/README.md"), QStringLiteral(VELUMO_FIXTURES "/markdown/corpus")};
    }
    std::printf("%-40s %6s %7s %8s %8s\n", "corpus", "pages", "edits", "line", "word");
    if (!spec.isEmpty()) {
        const QStringList examples = specExamples(spec);
        if (examples.isEmpty())
            std::fprintf(stderr, "no spec examples in %s\n", spec.toLocal8Bit().constData());
        else
            measure(QStringLiteral("spec examples"), examples);
    }
    for (const QString& path : paths)
        measure(QFileInfo(path).fileName(), markdownFiles(path));
    return 0;
}
