// The sidebar with few and with many panels, side by side: building a window's content (the
// panels read, the sidebar and the first panel's detail built, laid out and painted), switching
// between two panels, and committing a rename. Runs on the offscreen platform unless another is
// chosen. Each building also reports the process's resident memory with that window shown.

#include "PanelWithLamels.h"
#include "WidgetBenchmarks.h"
#include "models/PanelListViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"
#include "views/ContentView.h"
#include "views/PanelListItem.h"
#include "views/PanelListView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QSize windowSize(1200, 600);

// A migrated notes database in a temporary directory holding panelCount panels, each with one
// sample lamel, written through our storage layer in one transaction.
class ManyPanels
{
public:
    explicit ManyPanels(int panelCount) : m_database(m_directory.path())
    {
        m_database.dbWriter.write([&](DatabaseConnection &connection) {
            for (int index = 0; index < panelCount; ++index) {
                Panel panel;
                panel.title = QStringLiteral("Panel %1").arg(index + 1);
                insertRecord(connection, panel);
                Lamel lamel(*panel.id);
                lamel.text = sampleText(index);
                insertRecord(connection, lamel);
            }
        });
    }
    Q_DISABLE_COPY_MOVE(ManyPanels)

    const DatabaseHandle &handle() const { return m_database.dbWriter; }

private:
    QTemporaryDir m_directory;
    AppDatabase m_database;
};

// The window's content, built, laid out and painted.
std::unique_ptr<ContentView> showContent(const ManyPanels &fixture)
{
    auto view = std::make_unique<ContentView>(fixture.handle());
    view->resize(windowSize);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Start-up of a window: the panel list read from the file (no other window holds it), the
// sidebar and the detail of the first panel built, laid out and painted.
void buildWindowContent(benchmark::State &state)
{
    const ManyPanels fixture(int(state.range(0)));
    double resident = 0;
    for (auto _ : state) {
        auto view = showContent(fixture);
        benchmark::DoNotOptimize(view->viewModel()->panels().size());
        state.PauseTiming();
        resident = residentMegabytes();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["residentMB"] = resident;
}
BENCHMARK(buildWindowContent)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

// A click on another panel's row, as the list's selection takes it, and the repaint: the
// detail of the newly selected panel is made (its lamels read) and shown. Between the last two
// panels, the farthest from the front of the list.
void switchPanel(benchmark::State &state)
{
    const int panelCount = int(state.range(0));
    const ManyPanels fixture(panelCount);
    auto view = showContent(fixture);
    QAbstractItemView *list = view->sidebarList();
    int row = panelCount - 1;
    for (auto _ : state) {
        list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        row = row == panelCount - 1 ? panelCount - 2 : panelCount - 1;
        state.ResumeTiming();
    }
}
BENCHMARK(switchPanel)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Return in the rename field of the last panel, and the repaint: the title stored and shown.
// Opening the rename and typing the new title are not timed.
void commitRename(benchmark::State &state)
{
    const int panelCount = int(state.range(0));
    const ManyPanels fixture(panelCount);
    auto view = showContent(fixture);
    view->activateWindow();
    const qint64 panelId = *view->viewModel()->panels().last().id;
    int renames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PanelListView *list = view->sidebarList();
        list->rowDelegate()->renameAction(view->viewModel()->indexOfPanel(panelId));
        QCoreApplication::processEvents();
        QLineEdit *field = list->renameField(panelId);
        field->setText(QStringLiteral("Renamed %1").arg(++renames));
        state.ResumeTiming();
        sendKey(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(commitRename)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
