// The long run of the round-trip properties of rich-text saves. Seeded random documents of every block kind
// the rich-text adapter produces are written as Markdown and read back: each must give the same blocks and
// spans. Then one random block of a corpus page is edited or deleted and the page saved: every other block
// must keep its bytes and the page must read back with only that change. Reports how many documents and
// edits it tried and every seed that failed, with what was written and read.
// Run: build/bench/bench_block_round_trip [COUNT [FIRST_SEED]]   (default: 1000000 of each from seed 1)

#include "../tests/markdown/wysiwyg/corpus.h"
#include "../tests/markdown/wysiwyg/fidelity_edits.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Runs `check` for count seeds from first; prints the failures (at most 20) and the tally.
bool run(const char* what, long long count, quint32 first, const std::function<QString(quint32)>& check)
{
    long long failures = 0;
    long long tried = 0;
    for (; tried < count && failures < 20; ++tried) {
        const quint32 seed = first + quint32(tried);
        const QString failure = check(seed);
        if (failure.isEmpty())
            continue;
        ++failures;
        std::printf("%s, seed %u\n%s\n\n", what, seed, failure.toUtf8().constData());
    }
    std::printf("%s: tried %lld from seed %u, %lld failed\n", what, tried, first, failures);
    std::fflush(stdout);
    return failures == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const long long count = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const quint32 first = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 1;
    const bool documents = run("generated documents", count, first, [](quint32 seed) {
        return velumo::test::roundTripFailure(velumo::test::BlockGenerator(seed).document());
    });
    const QStringList pages = corpusTexts();
    const bool edits = !pages.isEmpty() && run("corpus page edits", count, first, [&](quint32 seed) {
        return velumo::test::editFailure(pages[int(seed % quint32(pages.size()))], seed);
    });
    return documents && edits ? 0 : 1;
}
