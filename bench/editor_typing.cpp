// Cost of one keystroke in the source edit controller on a large page (recording an undo step shares the
// line list, so it copies no text), of an undo and a redo, and of the undo label a tooltip asks for.
// Run: build/bench/bench_editor_typing

#include "ui/editor/editor_controller.h"

#include <benchmark/benchmark.h>

using namespace velumo;

namespace {

QString page(int lines)
{
    return QStringLiteral("A line of a long page with some words on it, #tag and a [[link]].\n").repeated(lines);
}

void typing(benchmark::State& state)
{
    qint64 now = 0;
    auto controller = EditorController::fromText(page(int(state.range(0))), [&now] { return now; });
    controller->selectAt(int(state.range(0)) / 2, 10, 0);
    for (auto _ : state) {
        now += 100'000;
        controller->codeController().replaceSelection(QStringLiteral("x"));
    }
    benchmark::DoNotOptimize(controller->canUndo());
}

void undoRedo(benchmark::State& state)
{
    auto controller = EditorController::fromText(page(int(state.range(0))));
    controller->insertText(QStringLiteral("x"));
    for (auto _ : state) {
        controller->undo();
        controller->redo();
    }
}

void undoLabel(benchmark::State& state)
{
    auto controller = EditorController::fromText(page(int(state.range(0))));
    controller->insertText(QStringLiteral("x"));
    for (auto _ : state)
        benchmark::DoNotOptimize(controller->undoChange());
}

} // namespace

BENCHMARK(typing)->Arg(1000)->Arg(20000);
BENCHMARK(undoRedo)->Arg(1000)->Arg(20000);
BENCHMARK(undoLabel)->Arg(1000)->Arg(20000);
BENCHMARK_MAIN();
