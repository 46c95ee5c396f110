// Parse throughput of kit/markdown with the page syntaxes (style spans, underline, wiki links and embeds):
// a realistic 1 MB page and pathological inputs of the same size. Bytes are UTF-8 bytes of the page.
// Run: build/bench/bench_markdown_parse

#include "kit/markdown/markdown.h"
#include "markdown/style_syntax.h"
#include "markdown/wiki_syntax.h"

#include <benchmark/benchmark.h>

using namespace velumo;
using namespace velumo::kit::markdown;

namespace {

constexpr int kPageSize = 1 << 20;

QString realisticPage()
{
    const QString section = QStringLiteral(
        "## Section heading\n\n"
        "A paragraph with *emphasis*, **strong text**, `inline code`, a [link](https://example.com/path) and a\n"
        "wiki link to [[Some Page|shown text]] with an embed ![[picture one.png]] and #tag-name here.\n"
        "<span style=\"color:#d9480f\">Coloured</span> and <u>underlined</u> words, www.example.org too.\n\n"
        "- first item with ~~strike~~\n- second item\n  - nested [[Other]]\n- [x] done task\n\n"
        "> A quote that goes on\n> over two lines.\n\n"
        "```cpp\nint main() { return 0; }\n```\n\n"
        "| Name | Value |\n|:-----|------:|\n| a | 1 |\n| b | 2 |\n\n");
    const int sectionBytes = section.toUtf8().size();
    QString page = QStringLiteral("# Title\n\n");
    for (int bytes = 0; bytes < kPageSize; bytes += sectionBytes)
        page += section;
    return page;
}

QString repeatToSize(const QString& unit, int size = kPageSize)
{
    return unit.repeated(size / unit.toUtf8().size() + 1);
}

QString pathological(int which, int size)
{
    switch (which) {
    case 0: return repeatToSize(QStringLiteral("["), size);                                      // unclosed brackets
    case 1: return repeatToSize(QStringLiteral("*a _b "), size);                                 // unmatched delimiters
    case 2: return repeatToSize(QStringLiteral("[a]("), size);                                   // unfinished links
    case 3: return repeatToSize(QStringLiteral("<!-- <a href=\""), size);                        // unterminated HTML
    case 4: return repeatToSize(QStringLiteral("`a``"), size);                                   // unmatched backticks
    case 5: return repeatToSize(QStringLiteral("> - "), size);                                   // deep containers
    case 6: return repeatToSize(QStringLiteral("![[x"), size);                                   // unfinished embeds
    default: return repeatToSize(QStringLiteral("*_"), size) + repeatToSize(QStringLiteral("_*"), size); // deep emphasis
    }
}

InlineSyntaxList pageSyntaxes()
{
    InlineSyntaxList syntaxes = htmlInlineSyntaxes();
    for (const auto& syntax : wikiInlineSyntaxes())
        syntaxes.push_back(syntax);
    return syntaxes;
}

void run(benchmark::State& state, const QString& text)
{
    const Document document(pageSyntaxes());
    const QStringList lines = splitLines(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(document.parseLines(lines));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

void realistic(benchmark::State& state)
{
    run(state, realisticPage());
}

void worstCase(benchmark::State& state)
{
    run(state, pathological(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)) << 10));
}

} // namespace

BENCHMARK(realistic)->Unit(benchmark::kMillisecond);
// Each pathological input at 256 KB and 1 MB: linear work shows as equal throughput.
BENCHMARK(worstCase)->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {256, 1024}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
