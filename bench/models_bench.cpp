#include "AppDatabase.h"
#include "LamelListViewModel.h"
#include "Panel.h"
#include "StoredRecord.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A migrated database in a temporary directory holding one panel with lamelCount lamels.
class PanelWithLamels
{
public:
    explicit PanelWithLamels(int lamelCount) : m_database(m_directory.path())
    {
        m_database.dbWriter.write([&](DatabaseConnection &db) {
            insertRecord(db, m_panel);
            for (int index = 0; index < lamelCount; ++index) {
                Lamel lamel(*m_panel.id);
                lamel.text = QStringLiteral("Lamel %1: a line or two of ordinary note text, "
                                            "about as long as a short paragraph.")
                                 .arg(index);
                insertRecord(db, lamel);
            }
        });
    }

    const DatabaseHandle &handle() const { return m_database.dbWriter; }
    const Panel &panel() const { return m_panel; }

private:
    QTemporaryDir m_directory;
    AppDatabase m_database;
    Panel m_panel;
};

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
