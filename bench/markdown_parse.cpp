// Parse throughput of kit/markdown with the page syntaxes (style spans, underline, wiki links and embeds):
// a realistic 1 MB page and pathological inputs of 256 KB and 1 MB. Linear work shows as equal throughput
// at both sizes. Bytes are UTF-8 bytes of the page.
// Run: build/bench/bench_markdown_parse

#include "kit/markdown/markdown.h"
#include "markdown/style_syntax.h"
#include "markdown/wiki_syntax.h"

#include <benchmark/benchmark.h>

#include <functional>

using namespace velumo;
using namespace velumo::kit::markdown;

namespace {

constexpr int kPageSize = 1 << 20;

// Appends whole sections until the counted bytes reach `size`, so the page overshoots by less than
// one section plus the nine bytes of the title, which the counter leaves out.
QString realisticPage(int size)
{
    // The closing blank line ends the table, so each repeated copy starts its heading as a fresh
    // block.
    const QString section = QStringLiteral(
        "## Section heading\n\n"
        "A paragraph with *emphasis*, **strong text**, `inline code`, a [link](https://example.com/path) and a\n"
        "wiki link to [[Some Page|shown text]] with an embed ![[picture one.png]] and #tag-name here.\n"
        "<span style=\"color:#d9480f\">Coloured</span> and <u>underlined</u> words, www.example.org too.\n\n"
        "- first item with ~~strike~~\n- second item\n  - nested [[Other]]\n- [x] done task\n\n"
        "> A quote that goes on\n> over two lines.\n\n"
        "```cpp\nint main() { return 0; }\n```\n\n"
        "| Name | Value |\n|:-----|------:|\n| a | 1 |\n| b | 2 |\n\n");
    // Counted in UTF-8 because `size` is in bytes, while QString::size() counts UTF-16 units.
    const int sectionBytes = section.toUtf8().size();
    QString page = QStringLiteral("# Title\n\n");
    for (int bytes = 0; bytes < size; bytes += sectionBytes)
        page += section;
    return page;
}

// Whole copies only, and one more than the division gives, so the result is longer than `size`
// even when the unit divides it evenly: "[a](" at 262144 bytes gives 65537 copies, 262148 bytes.
// `unit` must not be empty, or the division is by zero.
QString repeatToSize(const QString& unit, int size)
{
    return unit.repeated(size / unit.toUtf8().size() + 1);
}

// `unit` repeated to `size`, then `closing` repeated as often (for inputs whose second half closes the first).
QString mirrored(const QString& unit, const QString& closing, int size)
{
    // Each half is sized in bytes on its own, so the counts match when both strings are equally
    // long: "[" and "]" give 131073 each at 256 KB. With "<u>" and "</u>" it is 43691 openers
    // against 32769 closers, which leaves some openers unclosed.
    return repeatToSize(unit, size / 2) + repeatToSize(closing, size / 2);
}

struct Input {
    const char* name;
    // Takes the target in UTF-8 bytes; the page it returns may be somewhat longer, so callers
    // measure the text itself.
    std::function<QString(int size)> make;
};

const Input kInputs[] = {
    {"realistic", realisticPage},
    // Brackets and links.
    {"brackets_open", [](int size) { return repeatToSize(QStringLiteral("["), size); }},
    {"brackets_empty_pairs", [](int size) { return repeatToSize(QStringLiteral("[]"), size); }},
    {"brackets_nested", [](int size) { return mirrored(QStringLiteral("["), QStringLiteral("]"), size); }},
    {"links_unfinished", [](int size) { return repeatToSize(QStringLiteral("[a]("), size); }},
    {"links_unfinished_destination", [](int size) { return repeatToSize(QStringLiteral("[a](<b"), size); }},
    {"links_unfinished_title", [](int size) { return repeatToSize(QStringLiteral("[a](b \"c"), size); }},
    // Wiki links and embeds.
    {"embeds_open", [](int size) { return repeatToSize(QStringLiteral("![["), size); }},
    {"embeds_unfinished", [](int size) { return repeatToSize(QStringLiteral("![[x"), size); }},
    {"wiki_links_long_unfinished", [](int size) {
         // One unit is 1005 bytes and holds no "]]", so at 256 KB there are 261 openers, each
         // followed by a long target and a "|" but never closed.
         return repeatToSize(QStringLiteral("[[") + QStringLiteral("a ").repeated(500) + QStringLiteral("|b "), size);
     }},
    // Angle brackets, HTML and style spans.
    {"angles_open", [](int size) { return repeatToSize(QStringLiteral("<"), size); }},
    {"html_unterminated", [](int size) -> QString {
         // The leading "a " puts the text in a paragraph; a line starting with "<!--" would open
         // an HTML block in CommonMark and bypass inline parsing. No ">" occurs anywhere, so
         // neither a comment nor a tag can end.
         return QStringLiteral("a ") + repeatToSize(QStringLiteral("<!-- <a href=\""), size);
     }},
    {"spans_unclosed", [](int size) { return repeatToSize(QStringLiteral("<span style=\"color:#fff\">a "), size); }},
    {"underlines_unclosed", [](int size) { return repeatToSize(QStringLiteral("<u>a "), size); }},
    {"underlines_nested", [](int size) { return mirrored(QStringLiteral("<u>"), QStringLiteral("</u>"), size); }},
    {"underlines_closed_next_line", [](int size) -> QString {
         // A single closing tag follows all the openers, after a line break within the same
         // paragraph.
         return repeatToSize(QStringLiteral("<u>a "), size) + QStringLiteral("\n</u>");
     }},
    {"spans_closed_next_line", [](int size) -> QString {
         return repeatToSize(QStringLiteral("<span style=\"color:#fff\">a "), size) + QStringLiteral("\n</span>");
     }},
    // Extended autolinks whose domain is rejected for "_" in its last labels.
    {"autolinks_rejected", [](int size) { return repeatToSize(QStringLiteral("www._"), size); }},
    // Emphasis and strikethrough.
    {"emphasis_unmatched", [](int size) { return repeatToSize(QStringLiteral("*a _b "), size); }},
    {"emphasis_alternating", [](int size) { return mirrored(QStringLiteral("*_"), QStringLiteral("_*"), size); }},
    {"strong_alternating", [](int size) { return mirrored(QStringLiteral("**__"), QStringLiteral("__**"), size); }},
    {"emphasis_mixed_lengths", [](int size) { return repeatToSize(QStringLiteral("*a**b***c"), size); }},
    {"strikethrough_unmatched", [](int size) { return repeatToSize(QStringLiteral("~~a "), size); }},
    {"tilde_run", [](int size) { return repeatToSize(QStringLiteral("~~"), size); }},
    {"strikethrough_alternating", [](int size) { return mirrored(QStringLiteral("~*~_"), QStringLiteral("_~*~"), size); }},
    {"backticks_unmatched", [](int size) { return repeatToSize(QStringLiteral("`a``"), size); }},
    // Containers.
    {"blockquotes_deep", [](int size) { return repeatToSize(QStringLiteral("> "), size); }},
    {"lists_deep", [](int size) { return repeatToSize(QStringLiteral("- "), size); }},
    {"containers_deep", [](int size) { return repeatToSize(QStringLiteral("> - "), size); }},
    {"blockquote_lines_deep", [](int size) { return repeatToSize(QStringLiteral("> ").repeated(90) + QStringLiteral("a\n"), size); }},
    {"list_lines_indented", [](int size) {
         QString unit;
         // Each line is indented two spaces more than the last, the width of "- ", so it nests
         // inside the item above. The 50 lines make 2650 bytes; the next copy starts again at
         // column 0, which closes all the nested levels at once.
         for (int depth = 0; depth < 50; ++depth)
             unit += QStringLiteral("  ").repeated(depth) + QStringLiteral("- a\n");
         return repeatToSize(unit, size);
     }},
};

// The HTML syntaxes come first in the list and the wiki syntaxes follow in their own order.
InlineSyntaxList pageSyntaxes()
{
    InlineSyntaxList syntaxes = htmlInlineSyntaxes();
    for (const auto& syntax : wikiInlineSyntaxes())
        syntaxes.push_back(syntax);
    return syntaxes;
}

// Google Benchmark times only the loop, so building the page, setting up the document and
// splitting the lines stay out of the result. The argument is in KB: 256 << 10 is 262144 bytes.
void run(benchmark::State& state, const Input& input)
{
    const QString text = input.make(static_cast<int>(state.range(0)) << 10);
    const Document document(pageSyntaxes());
    const QStringList lines = splitLines(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(document.parseLines(lines));
    // Uses the real length of the text rather than the requested size, so the overshoot of the
    // generators does not distort the throughput.
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

} // namespace

int main(int argc, char** argv)
{
    // Each input runs at 256 KB and 1 MB, listed as for example "realistic/256" and
    // "realistic/1024". With four times the text, quadratic work takes about sixteen times as long
    // and shows as a quarter of the throughput.
    for (const Input& input : kInputs)
        benchmark::RegisterBenchmark(input.name, run, input)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
    // Has to come before the run, since it reads the --benchmark_ options, such as the filter that
    // picks among the registered names.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
