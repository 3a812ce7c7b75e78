// Opening a panel's row of lamels, and typing into one of them, with 10 and with 1,000 lamels
// in the panel. Runs on the offscreen platform unless another is chosen.

#include "AppDatabase.h"
#include "LamelListView.h"
#include "LamelListViewModel.h"
#include "Panel.h"
#include "ResizableLamelView.h"
#include "StoredRecord.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QSize windowSize(1200, 600);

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
                lamel.text = QStringLiteral("Lamel %1\nA line or two of ordinary note text, "
                                            "about as long as a short paragraph.")
                                 .arg(index);
                lamel.width = 250 + (index % 4) * 50;
                insertRecord(db, lamel);
            }
        });
    }

    std::unique_ptr<LamelListView> showRow() const
    {
        auto view =
            std::make_unique<LamelListView>(new LamelListViewModel(m_panel, m_database.dbWriter));
        view->setTitle(m_panel.title);
        view->resize(windowSize);
        view->show();
        QCoreApplication::processEvents(); // laid out and painted
        return view;
    }

private:
    QTemporaryDir m_directory;
    AppDatabase m_database;
    Panel m_panel;
};

void sendKey(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// Opening a panel: the model reads its lamels, and the row is built, laid out and painted.
void openPanel(benchmark::State &state)
{
    const PanelWithLamels fixture(int(state.range(0)));
    for (auto _ : state) {
        auto view = fixture.showRow();
        benchmark::DoNotOptimize(view->builtCells().size());
        state.PauseTiming();
        // Closing stores the texts that showing scheduled; not part of opening.
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(openPanel)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// One keystroke into the first lamel, with the repaint it causes: a letter, then Backspace,
// so the text stays the same size. Reported per pair of keystrokes.
void typeIntoLamel(benchmark::State &state)
{
    const PanelWithLamels fixture(int(state.range(0)));
    auto view = fixture.showRow();
    QTextEdit *editor = view->builtCells().first()->textEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        sendKey(editor, Qt::Key_A, QStringLiteral("a"));
        QCoreApplication::processEvents();
        sendKey(editor, Qt::Key_Backspace, QString());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(typeIntoLamel)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform says on every window that it cannot pass size hints on.
void quietOffscreenNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("does not support")) && defaultMessageHandler)
        defaultMessageHandler(type, context, message);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultMessageHandler = qInstallMessageHandler(quietOffscreenNotes);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
