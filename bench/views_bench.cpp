// Opening a panel's row of lamels, and typing into one of them, with 10 and with 1,000 lamels
// in the panel; typing into a lamel of 10 KB and of 10 MB beside a bare QPlainTextEdit holding
// the same text; and one stored text change seen by 1 and by 8 windows that show the same
// panel. Runs on the offscreen platform unless another is chosen.

#include "PanelWithLamels.h"
#include "WidgetBenchmarks.h"
#include "models/LamelListViewModel.h"
#include "views/ContentView.h"
#include "views/LamelListView.h"
#include "views/LamelTextEdit.h"
#include "views/ResizableLamelView.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const QSize windowSize(1200, 600);

// The panel's row of lamels, built, laid out and painted in a window of its own.
std::unique_ptr<LamelListView> showRow(const PanelWithLamels &fixture)
{
    auto view =
        std::make_unique<LamelListView>(new LamelListViewModel(fixture.panel(), fixture.handle()));
    view->setTitle(fixture.panel().title);
    view->resize(windowSize);
    view->show();
    QCoreApplication::processEvents(); // laid out and painted
    return view;
}

// A letter, then Backspace, so the text stays the same size; each with the repaint it causes.
void typeAndUndo(QWidget *editor)
{
    sendKey(editor, Qt::Key_A, QStringLiteral("a"));
    QCoreApplication::processEvents();
    sendKey(editor, Qt::Key_Backspace);
    QCoreApplication::processEvents();
}

// Opening a panel: the model reads its lamels, and the row is built, laid out and painted.
void openPanel(benchmark::State &state)
{
    const PanelWithLamels fixture(int(state.range(0)));
    for (auto _ : state) {
        auto view = showRow(fixture);
        benchmark::DoNotOptimize(view->builtCells().size());
        state.PauseTiming();
        // Closing stores the texts that showing scheduled; not part of opening.
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(openPanel)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// One keystroke into the first lamel, with the repaint it causes. Reported per pair of
// keystrokes.
void typeIntoLamel(benchmark::State &state)
{
    const PanelWithLamels fixture(int(state.range(0)));
    auto view = showRow(fixture);
    QPlainTextEdit *editor = view->builtCells().first()->textEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    for (auto _ : state)
        typeAndUndo(editor);
}
BENCHMARK(typeIntoLamel)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Where the keystrokes of the next two benchmarks go: at the start of the text, every line
// of it behind the cursor, or at its end.
enum class TypingPlace { Start, End };

// One keystroke, with its repaint, into a lamel holding a large text, as typeIntoLamel.
// Arguments: the text's size in bytes; the place (0 start, 1 end).
void typeIntoLargeLamel(benchmark::State &state)
{
    const PanelWithLamels fixture(QStringList{largeNoteText(state.range(0))});
    auto view = showRow(fixture);
    ResizableLamelView *cell = view->builtCells().first();
    QPlainTextEdit *editor = cell->textEditor();
    editor->setFocus();
    editor->moveCursor(TypingPlace(state.range(1)) == TypingPlace::Start ? QTextCursor::Start
                                                                         : QTextCursor::End);
    QCoreApplication::processEvents();
    int keystrokesSinceSave = 0;
    for (auto _ : state) {
        typeAndUndo(editor);
        // The save that typing brings about once a second (the whole text taken and written)
        // is no part of a keystroke: it runs here, untimed, before its second is up.
        if (++keystrokesSinceSave == 500) {
            state.PauseTiming();
            cell->flushPendingSave();
            keystrokesSinceSave = 0;
            state.ResumeTiming();
        }
    }
}

// The same keystrokes into a bare QPlainTextEdit of the lamel editor's size and font, holding
// the same text: what typing costs in the toolkit's own plain-text editor.
void typeIntoPlainTextEdit(benchmark::State &state)
{
    const PanelWithLamels fixture(QStringList{largeNoteText(state.range(0))});
    auto view = showRow(fixture);
    const QPlainTextEdit *lamelEditor = view->builtCells().first()->textEditor();
    QPlainTextEdit editor;
    editor.setFont(lamelEditor->font());
    editor.resize(lamelEditor->size());
    editor.setPlainText(largeNoteText(state.range(0)));
    view.reset();
    editor.show();
    editor.setFocus();
    editor.moveCursor(TypingPlace(state.range(1)) == TypingPlace::Start ? QTextCursor::Start
                                                                        : QTextCursor::End);
    QCoreApplication::processEvents();
    for (auto _ : state)
        typeAndUndo(&editor);
}

// 10 KB and 10 MB of text, typed into at its start and at its end.
void largeTextSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"bytes", "atEnd"});
    for (const int64_t bytes : {10'000, 10'000'000})
        for (const int64_t place : {0, 1})
            benchmark->Args({bytes, place});
    benchmark->Unit(benchmark::kMicrosecond);
}
BENCHMARK(typeIntoLargeLamel)->Apply(largeTextSizes);
BENCHMARK(typeIntoPlainTextEdit)->Apply(largeTextSizes);

// One text change stored from the first of several windows that show the same 1,000-lamel
// panel, and followed by all of them: the save (the text taken once, the shared list changed,
// the row written) and every window's update. The keystroke before it is not timed.
// Arguments: the number of windows; whether the other windows show the changed lamel (its cell
// is built there, so its editor takes the new text) or only list it (the lamel is far off
// in their rows); whether every window then also repaints, as the next frame would.
void storeTextSeenByWindows(benchmark::State &state)
{
    const int windowCount = int(state.range(0));
    const bool shownByOthers = state.range(1) != 0;
    const bool repaint = state.range(2) != 0;
    const PanelWithLamels fixture(1000);
    std::vector<std::unique_ptr<ContentView>> windows;
    for (int index = 0; index < windowCount; ++index) {
        windows.push_back(std::make_unique<ContentView>(fixture.handle()));
        windows.back()->resize(windowSize);
        windows.back()->show();
    }
    QCoreApplication::processEvents();
    LamelListView *row = windows.front()->detail();
    if (!shownByOthers) {
        QScrollBar *scrollBar = row->scrollArea()->horizontalScrollBar();
        scrollBar->setValue(scrollBar->maximum());
        QCoreApplication::processEvents();
    }
    ResizableLamelView *cell = shownByOthers ? row->builtCells().first() : row->builtCells().last();
    QPlainTextEdit *editor = cell->textEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    bool typeLetter = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (typeLetter)
            sendKey(editor, Qt::Key_A, QStringLiteral("a"));
        else
            sendKey(editor, Qt::Key_Backspace, QString());
        typeLetter = !typeLetter;
        QCoreApplication::processEvents();
        state.ResumeTiming();
        cell->flushPendingSave();
        if (repaint)
            QCoreApplication::processEvents();
    }
}
BENCHMARK(storeTextSeenByWindows)
    ->ArgNames({"windows", "shownByOthers", "repaint"})
    ->Args({1, 1, 0})
    ->Args({8, 1, 0})
    ->Args({8, 0, 0})
    ->Args({1, 1, 1})
    ->Args({8, 1, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
