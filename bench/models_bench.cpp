#include "PanelWithLamels.h"
#include "models/LamelListViewModel.h"

#include <benchmark/benchmark.h>

namespace {

// Opening a panel: one read of all its lamels.
void constructLamelListViewModel(benchmark::State &state)
{
    const PanelWithLamels fixture(int(state.range(0)));
    for (auto _ : state) {
        LamelListViewModel model(fixture.panel(), fixture.handle());
        benchmark::DoNotOptimize(model.lamels().size());
        if (!model.loadError().isEmpty())
            state.SkipWithError(qPrintable(model.loadError()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(constructLamelListViewModel)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// Saving one lamel: a search of the list by id (the last element, the longest search) and
// one write transaction.
void updateLamel(benchmark::State &state)
{
    const PanelWithLamels fixture(int(state.range(0)));
    LamelListViewModel model(fixture.panel(), fixture.handle());
    Lamel lamel = model.lamels().last();
    int edit = 0;
    for (auto _ : state) {
        lamel.text = QStringLiteral("edited %1").arg(++edit);
        model.updateLamel(lamel);
    }
}
BENCHMARK(updateLamel)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
