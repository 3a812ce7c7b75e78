/*
 * A Qt Test suite that drives ResizableLamelView cells inside a row view built by
 * LamelViewsFixture. It checks that typing, colour swatches, width drags, keyboard resizing and
 * delete confirmation reach the stored lamel at the right moment and at no other. The helpers in
 * the anonymous namespace stand in for the user: they focus an editor, type at its end, press,
 * move and release the resize handle with hand-built mouse events, and measure line spacing from
 * cursor rectangles. Each test builds its own fixture, inserts lamels, shows one or more rows, and
 * then compares the updates the fixture recorded and the stored lamel against the expected
 * sequence. Several tests hold a WriteLock on the database path so that stores fail, then check
 * the error banner and what is stored once the lock is gone.
 */
#include "ContentViewTesting.h"
#include "LamelViewsFixture.h"

#include "WriteLock.h"
#include "models/LamelListViewModel.h"
#include "views/ColorSwatch.h"
#include "views/DeleteConfirmationView.h"
#include "views/ErrorBanner.h"
#include "views/LamelColors.h"
#include "views/LamelListView.h"
#include "views/LamelTextEdit.h"
#include "views/ResizableLamelView.h"
#include "views/ResizeHandle.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Maps each recorded update to its text, keeping their order, so a test can compare the whole
// sequence of saves with a QStringList. An empty update list gives an empty list.
QStringList storedTexts(const QList<Lamel> &updates)
{
    QStringList texts;
    for (const Lamel &update : updates)
        texts.append(update.text);
    return texts;
}

// Takes the focus with MouseFocusReason, as a click would. toolRowOutlivesAPopupOrAnotherWindow
// shows that the cell treats focus reasons differently.
void focusEditor(ResizableLamelView *cell)
{
    cell->textEditor()->setFocus(Qt::MouseFocusReason);
    // QTRY_VERIFY polls until the cell reports focus within, because the focus change may only
    // settle after events are processed.
    QTRY_VERIFY(cell->hasFocusWithin());
}

// Types keys at the end of the cell's text, its editor focused first as a click would.
void type(ResizableLamelView *cell, const QString &keys)
{
    // Focusing first means the keys reach an editor the cell treats as active, whatever widget had
    // the focus before.
    focusEditor(cell);
    // Moving to the end makes the keys append, whatever cursor position an earlier step left.
    cell->textEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(cell->textEditor(), keys);
}

// How far below the previous line each line of the editor starts, from the second line on:
// the lines of each paragraph and those a long paragraph wraps into.
QList<int> linePitches(const QPlainTextEdit *editor)
{
    // Walks every character position and records the top of its cursor rectangle whenever it
    // differs from the last one recorded, so each entry marks where a laid-out line starts.
    // Wrapped lines count too. For example, tops 4, 22 and 40 give pitches {18, 18}.
    QList<int> tops;
    QTextCursor cursor(editor->document());
    // characterCount includes the document's closing paragraph separator, so the last position is
    // still a valid cursor position.
    for (int position = 0; position < editor->document()->characterCount(); ++position) {
        cursor.setPosition(position);
        const int top = editor->cursorRect(cursor).top();
        if (tops.isEmpty() || tops.last() != top)
            tops.append(top);
    }
    // The differences between neighbouring tops are the pitches, so a text of n laid-out lines
    // yields n - 1 entries and a single line yields none.
    QList<int> pitches;
    for (qsizetype index = 1; index < tops.size(); ++index)
        pitches.append(tops[index] - tops[index - 1]);
    return pitches;
}

// The pitch of a bare plain-text editor in the lamel editor's font, plus the extra spacing.
int spacedLinePitch(const QPlainTextEdit *lamelEditor)
{
    // Builds a throwaway editor with the same font and two lines, giving the pitch that the font
    // alone produces.
    QPlainTextEdit plain;
    plain.setFont(lamelEditor->font());
    plain.setPlainText(QStringLiteral("one\ntwo"));
    // The editor is shown so that it has its layout before cursorRect is read.
    plain.show();
    // value(0) gives 0 if no pitch was measured, so the result would equal the spacing alone;
    // editorLooksAndSpacing rejects that case. For illustration, a bare pitch of 17 and a spacing
    // of 4 would give 21. int() drops any fraction of the spacing.
    return linePitches(&plain).value(0) + int(ResizableLamelView::extraLineSpacing);
}

// Presses two pixels into the handle and sends one MouseMove per entry in moves. Each offset is
// measured from the press point, not from the previous move, so {60, -200} moves to press+60 and
// then to press-200. The button is left down; release() ends the drag.
void drag(ResizeHandle *handle, const QList<double> &moves)
{
    const double pressX = handle->mapToGlobal(QPointF(2, 0)).x();
    auto send = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
        // Every event uses the same y, taken from the handle's local point (2, 20). The global
        // point is mapped back to handle coordinates for the event's local position.
        const QPointF global(x, handle->mapToGlobal(QPointF(2, 20)).y());
        QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                          Qt::NoModifier);
        // sendEvent delivers the event to the handle at once, with no event loop in between, so
        // the width can be checked right after the call.
        QCoreApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, pressX, Qt::LeftButton);
    for (double move : moves)
        send(QEvent::MouseMove, pressX + move, Qt::LeftButton);
}

void release(ResizeHandle *handle)
{
    // The release is sent at the handle's own point, not at the last move.
    // dragChangesWidthAndStoresItOnRelease gets the widths it expects from the moves alone.
    const QPointF global = handle->mapToGlobal(QPointF(2, 20));
    // After a release no buttons remain down, hence Qt::NoButton as the buttons state.
    QMouseEvent event(QEvent::MouseButtonRelease, handle->mapFromGlobal(global), global,
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &event);
}

} // namespace

// Each private slot is one test. A slot ending in _data declares columns and rows, and its test
// reads each row with QFETCH.
class tst_ResizableLamelView : public QObject
{
    Q_OBJECT

private slots:
    void typingIsStoredASecondAfterTheLastKey_data();
    void typingIsStoredASecondAfterTheLastKey();
    void showingWritesNothing();
    void storedTextReachesTheOtherWindowsEditor_data();
    void storedTextReachesTheOtherWindowsEditor();
    void editorLooksAndSpacing();
    void editorFontIsMonospacedWhateverTheTheme_data();
    void editorFontIsMonospacedWhateverTheTheme();
    void focusShowsToolRowAndDarkensBorder();
    void toolRowOutlivesAPopupOrAnotherWindow_data();
    void toolRowOutlivesAPopupOrAnotherWindow();
    void swatchStoresColourAtOnceKeepingPendingText();
    void dragChangesWidthAndStoresItOnRelease();
    void widthChangesFromTheKeyboard_data();
    void widthChangesFromTheKeyboard();
    void toolRowFromTheKeyboard_data();
    void toolRowFromTheKeyboard();
    void confirmedDeleteRemovesCellAndRow();
    void dismissedPopoverDeletesNothing();
    void deletePopoverOpensOnNothingThatDeletes_data();
    void deletePopoverOpensOnNothingThatDeletes();
    void pendingSaveForDeletedLamelWritesNothing();
    void pendingSaveIsFlushedWhenTheViewGoes();
    void failuresAreShownAndTextStays_data();
    void failuresAreShownAndTextStays();
    void changeThatFailedIsStoredWhenTheViewGoes_data();
    void changeThatFailedIsStoredWhenTheViewGoes();
};

void tst_ResizableLamelView::typingIsStoredASecondAfterTheLastKey_data()
{
    QTest::addColumn<QList<int>>("pausesBefore");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("stored");

    // With pauses of 0, 300 and 300 ms, every key comes within a second of the one before. The
    // timer restarts on each key, so only "abc" is stored.
    QTest::newRow("three keys within a second: one save")
        << QList<int>{0, 300, 300} << QStringLiteral("abc") << QStringList{"abc"};
    // After 'a' comes a 1400 ms pause, so "a" is stored about a second after it. 'b' then starts a
    // new second, and "ab" is stored after it.
    QTest::newRow("a pause over a second: two saves")
        << QList<int>{0, 1400} << QStringLiteral("ab") << QStringList{"a", "ab"};
}

void tst_ResizableLamelView::typingIsStoredASecondAfterTheLastKey()
{
    QFETCH(QList<int>, pausesBefore);
    QFETCH(QString, keys);
    QFETCH(QStringList, stored);

    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel();
    auto view = fixture.showRow();
    // cellForLamel gives null for a lamel the row has no cell for, hence the QVERIFY before the
    // cell is used.
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);
    QVERIFY(cell);
    focusEditor(cell);

    QElapsedTimer sinceLastKey;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QTest::qWait(pausesBefore[i]);
        type(cell, keys.mid(i, 1));
        // The timer restarts after every key, so it measures from the last key, which the final
        // save counts from.
        sinceLastKey.start();
    }
    // Half a second after the last key, every earlier save has happened and the last one has not.
    // In the second row, "a" is already stored and "ab" is not, so the count is 2 - 1 = 1.
    QTest::qWait(500);
    QCOMPARE(storedTexts(fixture.updates(*lamel.id)).size(), stored.size() - 1);
    // Waits up to three seconds for the last save.
    QTRY_COMPARE_WITH_TIMEOUT(storedTexts(fixture.updates(*lamel.id)).size(), stored.size(), 3000);
    const qint64 elapsed = sinceLastKey.elapsed();
    // At least 900 ms leaves some slack for timer precision below one second. Under 3000 ms rules
    // out a save that only came from some later trigger.
    QVERIFY2(elapsed >= 900 && elapsed < 3000, qPrintable(QString::number(elapsed)));
    // A further 300 ms proves no extra save follows the expected ones.
    QTest::qWait(300);
    QCOMPARE(storedTexts(fixture.updates(*lamel.id)), stored);
    QCOMPARE(fixture.storedLamel(*lamel.id)->text, keys);
    QCOMPARE(cell->text(), keys);
}

// Text is stored only when the user changed it: showing a column, focusing it, leaving it and
// laying the row out again write nothing.
void tst_ResizableLamelView::showingWritesNothing()
{
    LamelViewsFixture fixture;
    // Inserted with text, width 320 and a background, so that a write of any of them would show up
    // as an update.
    const Lamel withText = fixture.insertLamel(QStringLiteral("kept as it is"), 320, 0xC5F6FA);
    const Lamel other = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*withText.id);
    QCOMPARE(cell->textEditor()->toPlainText(), withText.text);

    // Focusing one cell and then the other moves the focus into this cell and out of it again.
    focusEditor(cell);
    focusEditor(view->cellForLamel(*other.id));
    // Hiding and showing the view, and deleting the other lamel, both make the row lay itself out
    // again without any edit.
    view->hide();
    view->show();
    view->viewModel()->deleteLamel(other);

    QVERIFY(!cell->hasPendingSave());
    // flushPendingSaves writes whatever is queued. Zero updates afterwards proves that nothing was
    // queued, not merely that the timer has not fired yet.
    view->flushPendingSaves();
    QCOMPARE(fixture.updates(*withText.id).size(), 0);
}

void tst_ResizableLamelView::storedTextReachesTheOtherWindowsEditor_data()
{
    QTest::addColumn<bool>("otherTyping");

    QTest::newRow("other editor idle: it takes the stored text") << false;
    QTest::newRow("other editor with text waiting: it keeps it, and stores it last") << true;
}

// Two rows of one panel, as two windows show it.
void tst_ResizableLamelView::storedTextReachesTheOtherWindowsEditor()
{
    QFETCH(bool, otherTyping);

    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel(QStringLiteral("first line\nsecond line"));
    auto view = fixture.showRow();
    // A second row from the same fixture shares the stored lamel, as a second window would.
    auto otherView = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);
    ResizableLamelView *other = otherView->cellForLamel(*lamel.id);
    QPlainTextEdit *otherEditor = other->textEditor();
    // The other editor's cursor sits in the second line, after "second".
    QTextCursor cursor = otherEditor->textCursor();
    // "first line\nsecond" is 17 characters long. After the first window prefixes "The ", the same
    // spot is at 21, which the idle row expects.
    cursor.setPosition(int(QStringLiteral("first line\nsecond").size()));
    otherEditor->setTextCursor(cursor);
    if (otherTyping) {
        type(other, QStringLiteral(" (other)"));
        QVERIFY(other->hasPendingSave());
    }

    // The first window must be active, or the typed keys would not reach its editor.
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    focusEditor(cell);
    QPlainTextEdit *editor = cell->textEditor();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("third line"));
    // flushPendingSave writes at once instead of after the second of idle time. The two flushes
    // give two updates, which the idle row counts afterwards.
    cell->flushPendingSave();
    // Typing at the start shifts all text after it by four, which tests that the other editor's
    // cursor follows its text.
    editor->moveCursor(QTextCursor::Start);
    QTest::keyClicks(editor, QStringLiteral("The "));
    cell->flushPendingSave();
    const QString stored = QStringLiteral("The first line\nsecond line\nthird line");
    QCOMPARE(fixture.storedLamel(*lamel.id)->text, stored);

    if (!otherTyping) {
        QCOMPARE(otherEditor->toPlainText(), stored);
        // Taking it is no edit of the user's: nothing to store, nothing to undo.
        QVERIFY(!other->hasPendingSave());
        QVERIFY(!otherEditor->document()->isUndoAvailable());
        // The cursor stays with the text it was in, and every line keeps its spacing.
        QCOMPARE(otherEditor->textCursor().position(),
                 int(QStringLiteral("The first line\nsecond").size()));
        // Two pitches for three lines, each with the extra spacing, shows that the text taken from
        // the store was laid out like text the user typed.
        QCOMPARE(linePitches(otherEditor), QList<int>(2, spacedLinePitch(otherEditor)));
        // Flushing the other view adds nothing: the two updates are both from the first window.
        otherView->flushPendingSaves();
        QCOMPARE(fixture.updates(*lamel.id).size(), 2);
    } else {
        // Last writer wins, as in any editor: what the user typed here is what is stored.
        const QString typedHere = QStringLiteral("first line\nsecond line (other)");
        QCOMPARE(otherEditor->toPlainText(), typedHere);
        QVERIFY(other->hasPendingSave());
        // The other cell's pending text now overwrites what the first window stored.
        other->flushPendingSave();
        QCOMPARE(fixture.storedLamel(*lamel.id)->text, typedHere);
        // The first cell has nothing pending after its flushes, so it takes the text the other
        // window stored.
        QCOMPARE(cell->textEditor()->toPlainText(), typedHere);
    }
}

void tst_ResizableLamelView::editorLooksAndSpacing()
{
    // A dark desktop theme: its light text would be unreadable on the light lamel colours.
    const ContentViewTesting::PaletteInUse dark(ContentViewTesting::darkPalette());

    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel(QStringLiteral("one\ntwo"));
    auto view = fixture.showRow();
    QPlainTextEdit *editor = view->cellForLamel(*lamel.id)->textEditor();

    const QFontMetrics metrics(editor->font());
    // Equal advances for the narrowest and widest letters mean a fixed-pitch font.
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
             metrics.horizontalAdvance(QLatin1Char('W')));
    // A base colour with alpha 0 makes the editor's background fully transparent.
    QCOMPARE(editor->palette().color(QPalette::Base).alpha(), 0);
    // A lightness below 64 on the 0–255 scale means dark text, even though the dark palette
    // supplies light text.
    QVERIFY(editor->palette().color(QPalette::Text).lightness() < 64);

    // Loading the text is nothing the user can undo.
    QVERIFY(!editor->document()->isUndoAvailable());

    // Every line has the extra spacing: loaded, typed, pasted, or wrapped from a long one.
    const int pitch = spacedLinePitch(editor);
    // A pitch no greater than the spacing alone would mean the bare editor measured nothing.
    QVERIFY(pitch > ResizableLamelView::extraLineSpacing);
    // "one\ntwo" is two lines, so there is one pitch.
    QCOMPARE(linePitches(editor), QList<int>{pitch});
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "three");
    QCOMPARE(linePitches(editor), QList<int>(2, pitch));
    // The pasted text starts a new line after "three", adds "pasted", then "lines " followed by 60
    // w's. The last of these wraps in the cell's width, giving at least six lines and so at least
    // five pitches.
    QGuiApplication::clipboard()->setText(QStringLiteral("\npasted\nlines ") +
                                          QString(60, QLatin1Char('w')));
    editor->paste();
    const QList<int> pitches = linePitches(editor);
    // ">=" because the number of wrapped lines depends on the font and the cell's width.
    QVERIFY2(pitches.size() >= 5, qPrintable(QString::number(pitches.size())));
    QCOMPARE(pitches, QList<int>(pitches.size(), pitch));
}

void tst_ResizableLamelView::editorFontIsMonospacedWhateverTheTheme_data()
{
    QTest::addColumn<QFont>("fixedFont");
    QTest::newRow("the desktop's fixed font")
        << QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A proportional sans font at 13 points, passed in where a fixed font is expected.
    QFont proportional(QStringLiteral("DejaVu Sans"), 13);
    proportional.setStyleHint(QFont::SansSerif);
    QTest::newRow("a proportional font named as the fixed one") << proportional;
}

void tst_ResizableLamelView::editorFontIsMonospacedWhateverTheTheme()
{
    QFETCH(QFont, fixedFont);

    // monospacedFont must return a fixed-pitch font even when given a proportional one.
    const QFont font = LamelTextEdit::monospacedFont(fixedFont);
    const QFontMetrics metrics(font);
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
             metrics.horizontalAdvance(QLatin1Char('W')));
    // Whatever family it ends with, the size of the font it was given is kept.
    QCOMPARE(font.pointSizeF(), fixedFont.pointSizeF());
}

void tst_ResizableLamelView::focusShowsToolRowAndDarkensBorder()
{
    LamelViewsFixture fixture;
    const Lamel first = fixture.insertLamel();
    const Lamel second = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *a = view->cellForLamel(*first.id);
    ResizableLamelView *b = view->cellForLamel(*second.id);

    QVERIFY(!a->toolRow()->isVisible());
    // Unfocused, the border is gray at 0.4 opacity. Focus changes only its colour to black; the
    // opacity stays.
    QCOMPARE(a->borderColor().rgb(), QColor(Qt::gray).rgb());
    QCOMPARE(a->borderColor().alphaF(), 0.4f);

    focusEditor(a);
    QVERIFY(a->toolRow()->isVisible());
    QCOMPARE(a->borderColor().rgb(), QColor(Qt::black).rgb());
    QCOMPARE(a->borderColor().alphaF(), 0.4f);
    // Seven swatches; toolRowFromTheKeyboard's Shift+Tab count depends on this number.
    QCOMPARE(a->colorSwatches().size(), 7);
    QVERIFY(!b->toolRow()->isVisible());

    // Using the tool row leaves the focus where it is.
    QTest::mouseClick(a->colorSwatches().at(3), Qt::LeftButton);
    QVERIFY(a->textEditor()->hasFocus());
    QVERIFY(a->toolRow()->isVisible());

    // Swatches and the trash button show the pointing hand while hovered, each as its own
    // cursor, so a tool row that goes away under the pointer takes its cursor with it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(a->trashButton(), &enter);
    QCOMPARE(a->trashButton()->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(a->trashButton(), &leave);
    // No application-wide override cursor is left after leaving the button, so the pointing hand
    // belongs to the widget itself.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCoreApplication::sendEvent(a->colorSwatches().at(1), &enter);
    // Every swatch reports the pointing hand, not only the one that was entered.
    for (ColorSwatch *swatch : a->colorSwatches())
        QCOMPARE(swatch->cursor().shape(), Qt::PointingHandCursor);

    focusEditor(b);
    QVERIFY(!a->toolRow()->isVisible());
    QCOMPARE(a->borderColor().rgb(), QColor(Qt::gray).rgb());
    QVERIFY(b->toolRow()->isVisible());
    // Moving to another cell leaves no override cursor behind.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_ResizableLamelView::toolRowOutlivesAPopupOrAnotherWindow_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("keptShown");

    // Popup and active-window reasons mean the user has only stepped away, so the tool row stays.
    // Other and mouse reasons mean another lamel took the focus, so it goes.
    QTest::newRow("a popup opens") << Qt::PopupFocusReason << true;
    QTest::newRow("another window becomes active") << Qt::ActiveWindowFocusReason << true;
    QTest::newRow("another lamel takes the focus") << Qt::OtherFocusReason << false;
    QTest::newRow("a click on another lamel") << Qt::MouseFocusReason << false;
}

// The focus stays in the lamel while a popup or another window has the keyboard, so its tool
// row stays for when the user comes back.
void tst_ResizableLamelView::toolRowOutlivesAPopupOrAnotherWindow()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, keptShown);

    LamelViewsFixture fixture;
    const Lamel first = fixture.insertLamel();
    const Lamel second = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *a = view->cellForLamel(*first.id);
    ResizableLamelView *b = view->cellForLamel(*second.id);
    focusEditor(a);
    QVERIFY(a->toolRow()->isVisible());

    // taker owns any widget the helper makes to take the focus, so that widget lives until the
    // test returns.
    std::unique_ptr<QWidget> taker;
    QVERIFY(ContentViewTesting::takeFocus(reason, b->textEditor(), taker));

    QCOMPARE(a->toolRow()->isVisible(), keptShown);
    QCOMPARE(a->hasFocusWithin(), keptShown);
    // The two cells never both show their tool rows.
    QCOMPARE(b->toolRow()->isVisible(), !keptShown);
}

void tst_ResizableLamelView::swatchStoresColourAtOnceKeepingPendingText()
{
    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);

    // Leaves "waiting" pending: it is typed but not yet stored.
    type(cell, QStringLiteral("waiting"));
    // A width changed in the list and not stored yet, as the handle leaves it mid-drag.
    Lamel widened = *view->viewModel()->lamelWithId(lamel.id);
    widened.width = 410;
    view->viewModel()->replaceLamelInList(widened);

    // A swatch click stores at once instead of waiting for the text timer.
    QTest::mouseClick(cell->colorSwatches().at(4), Qt::LeftButton); // 0xD0EBFF
    const QList<Lamel> atOnce = fixture.updates(*lamel.id);
    QCOMPARE(atOnce.size(), 1);
    QCOMPARE(atOnce.first().background, quint64(0xD0EBFF));
    QCOMPARE(atOnce.first().width, 410.0);
    // The colour write carries the text as last stored, not the pending text, and it also carries
    // the width changed in the list. So it records a width the handle would only store on release.
    QCOMPARE(atOnce.first().text, QString()); // the text as last stored
    // The colour write does not consume the pending text, which is still stored by its own timer.
    QVERIFY(cell->hasPendingSave());

    // The text timer adds the second update, now with the new colour and the width kept.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.updates(*lamel.id).size(), 2, 3000);
    const auto stored = fixture.storedLamel(*lamel.id);
    QCOMPARE(stored->text, QStringLiteral("waiting"));
    QCOMPARE(stored->background, quint64(0xD0EBFF));
    QCOMPARE(stored->width, 410.0);

    // The colour it already has is stored again, and white is 0xFFFFFF.
    QTest::mouseClick(cell->colorSwatches().at(4), Qt::LeftButton);
    // Clicking the colour the lamel already has still writes, making three updates.
    QCOMPARE(fixture.updates(*lamel.id).size(), 3);
    QTest::mouseClick(cell->colorSwatches().at(0), Qt::LeftButton);
    QCOMPARE(fixture.storedLamel(*lamel.id)->background, quint64(0xFFFFFF));
}

void tst_ResizableLamelView::dragChangesWidthAndStoresItOnRelease()
{
    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel({}, 300);
    const Lamel neighbour = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);
    ResizableLamelView *next = view->cellForLamel(*neighbour.id);

    // From 300, the last offset of -200 asks for 100. That is held at the minimum of 250.
    drag(cell->resizeHandle(), {60, -200});
    QCOMPARE(view->viewModel()->lamelWithId(lamel.id)->width, 250.0);
    // The cell is 10 wider than the lamel's width: 250 gives 260.
    QCOMPARE(cell->width(), 260);
    release(cell->resizeHandle());
    // The release stores the width once, however many moves came before it.
    QCOMPARE(fixture.updates(*lamel.id).size(), 1);
    QCOMPARE(fixture.storedLamel(*lamel.id)->width, 250.0);

    // The offsets count from the width at the press: 250 + 90 = 340. The earlier +40 leaves no
    // trace.
    drag(cell->resizeHandle(), {40, 90});
    QCOMPARE(view->viewModel()->lamelWithId(lamel.id)->width, 340.0);
    QCOMPARE(cell->width(), 350);
    // The neighbour starts at the cell's right edge, 0 + 350.
    QCOMPARE(next->x(), 350);
    // While the button is down the width changes only in the list and the layout; the store waits
    // for the release.
    QCOMPARE(fixture.updates(*lamel.id).size(), 1); // nothing while dragging
    release(cell->resizeHandle());
    QCOMPARE(fixture.updates(*lamel.id).size(), 2);
    QCOMPARE(fixture.storedLamel(*lamel.id)->width, 340.0);
    // The neighbour only moved, so nothing is stored for it.
    QCOMPARE(fixture.updates(*neighbour.id).size(), 0);

    // A press and release without moving stores nothing.
    drag(cell->resizeHandle(), {});
    release(cell->resizeHandle());
    QCOMPARE(fixture.updates(*lamel.id).size(), 2);
}

void tst_ResizableLamelView::widthChangesFromTheKeyboard_data()
{
    QTest::addColumn<double>("storedWidth");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<Qt::Key>("arrow");
    // Presses of the arrow, each released before the next; with held, one press whose key
    // repeats that many times before it goes up.
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("held");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("stores");

    // Each press adds 10: 300 + 3 × 10 = 330. There are three releases, so three stores.
    QTest::newRow("Right three times: 30 wider, stored at each release")
        << 300.0 << Qt::LeftToRight << Qt::Key_Right << 3 << false << 330.0 << 3;
    // Five repeats of one held key: 300 + 5 × 10 = 350. There is one final release, so one store.
    QTest::newRow("Right held down: stored once, when it goes up")
        << 300.0 << Qt::LeftToRight << Qt::Key_Right << 5 << true << 350.0 << 1;
    // From 270: 260, then 250, then 250 twice more. Only the first two presses changed the width,
    // so there are two stores.
    QTest::newRow("Left narrows, never below 250; no store once nothing changes")
        << 270.0 << Qt::LeftToRight << Qt::Key_Left << 4 << false << 250.0 << 2;
    // The step starts from the minimum of 250, not from 120: 250 - 10 = 240 is held at 250. That
    // still differs from the stored 120, so it is stored once.
    QTest::newRow("a stored width below 250 narrows from 250, as the handle has it")
        << 120.0 << Qt::LeftToRight << Qt::Key_Left << 1 << false << 250.0 << 1;
    // Right to left, Left widens: 300 + 2 × 10 = 320.
    QTest::newRow("right to left: Left, toward the trailing edge, widens")
        << 300.0 << Qt::RightToLeft << Qt::Key_Left << 2 << false << 320.0 << 2;
}

void tst_ResizableLamelView::widthChangesFromTheKeyboard()
{
    QFETCH(double, storedWidth);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(Qt::Key, arrow);
    QFETCH(int, presses);
    QFETCH(bool, held);
    QFETCH(double, width);
    QFETCH(int, stores);

    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel(QStringLiteral("text"), storedWidth);
    auto view = fixture.showRow();
    view->setLayoutDirection(direction);
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);
    focusEditor(cell);

    // Ctrl+Alt arrows resize. Without these modifiers the arrows would move the cursor, which the
    // last check rules out.
    const Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::AltModifier;
    QWidget *editor = cell->textEditor();
    // A held key sends one press, then presses - 1 repeat pairs, then the final release.
    if (held) {
        // As X11 reports a held key: each repeat a release and a press marked as repeats.
        QTest::keyPress(editor, arrow, modifiers);
        for (int repeat = 1; repeat < presses; ++repeat) {
            QKeyEvent release(QEvent::KeyRelease, arrow, modifiers, QString(), true);
            QCoreApplication::sendEvent(editor, &release);
            QKeyEvent press(QEvent::KeyPress, arrow, modifiers, QString(), true);
            QCoreApplication::sendEvent(editor, &press);
        }
        // Repeats are flagged autorepeat, so no store happens before the real release.
        QCOMPARE(fixture.updates(*lamel.id).size(), 0);
        QTest::keyRelease(editor, arrow, modifiers);
    } else {
        for (int press = 0; press < presses; ++press)
            QTest::keyClick(editor, arrow, modifiers);
    }

    QCOMPARE(view->viewModel()->lamelWithId(lamel.id)->width, width);
    // cellWidth maps a lamel width to the widget width; the drag test shows this as +10.
    QCOMPARE(cell->width(), ResizableLamelView::cellWidth(width));
    QCOMPARE(fixture.updates(*lamel.id).size(), stores);
    QCOMPARE(fixture.storedLamel(*lamel.id)->width, width);
    // The keys changed the width alone: the text and the cursor are as they were.
    QCOMPARE(cell->textEditor()->toPlainText(), QStringLiteral("text"));
    // 4 is the end of "text", where the cursor was before the keys.
    QCOMPARE(cell->textEditor()->textCursor().position(), 4);
}

void tst_ResizableLamelView::toolRowFromTheKeyboard_data()
{
    QTest::addColumn<int>("swatch"); // -1: the trash button
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<quint64>("background");

    QTest::newRow("Space on a swatch") << 3 << Qt::Key_Space << quint64(0xF3D9FA);
    QTest::newRow("Return on a swatch") << 4 << Qt::Key_Return << quint64(0xD0EBFF);
    QTest::newRow("Enter on a swatch") << 6 << Qt::Key_Enter << quint64(0xFFF3BF);
    QTest::newRow("Space on the trash button") << -1 << Qt::Key_Space << quint64(0xFFFFFF);
    QTest::newRow("Return on the trash button") << -1 << Qt::Key_Return << quint64(0xFFFFFF);
}

void tst_ResizableLamelView::toolRowFromTheKeyboard()
{
    QFETCH(int, swatch);
    QFETCH(Qt::Key, key);
    QFETCH(quint64, background);

    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);
    focusEditor(cell);
    // Shift+Tab goes back from the editor to the trash button, then along the swatches.
    const int stops = swatch < 0 ? 1 : 1 + 7 - swatch;
    for (int stop = 0; stop < stops; ++stop)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget *target =
        swatch < 0 ? static_cast<QWidget *>(cell->trashButton()) : cell->colorSwatches().at(swatch);
    QCOMPARE(QApplication::focusWidget(), target);
    QVERIFY(cell->toolRow()->isVisible());
    QVERIFY(cell->hasFocusWithin());
    QCOMPARE(cell->borderColor().rgb(), QColor(Qt::black).rgb());

    // The focused one is ringed in the highlight colour; the others are not.
    const QColor highlight = target->palette().color(QPalette::Highlight);
    // Samples the top edge one pixel down, halfway across. A hue within 20 of the highlight's and
    // a saturation above 60 mean the ring is drawn there.
    const QColor ringSpot = target->grab().toImage().pixelColor(target->width() / 2, 1);
    QVERIFY2(qAbs(ringSpot.hue() - highlight.hue()) < 20 && ringSpot.saturation() > 60,
             qPrintable(ringSpot.name()));
    // Another swatch, 1 when the target is swatch 0 and 0 otherwise, has no colour at the same
    // spot, so it has no ring.
    QWidget *other = cell->colorSwatches().at(swatch == 0 ? 1 : 0);
    QCOMPARE(other->grab().toImage().pixelColor(other->width() / 2, 1).saturation(), 0);

    QTest::keyClick(target, key);
    if (swatch >= 0) {
        QCOMPARE(fixture.storedLamel(*lamel.id)->background, background);
        // Activating a swatch from the keyboard leaves the focus on it.
        QCOMPARE(QApplication::focusWidget(), target);
    } else {
        // The trash button only opens the confirmation; nothing is deleted or stored yet.
        QVERIFY(cell->showDeleteConfirmation());
        QCOMPARE(fixture.updates(*lamel.id).size(), 0);
    }
    QVERIFY(cell->toolRow()->isVisible());
}

void tst_ResizableLamelView::confirmedDeleteRemovesCellAndRow()
{
    LamelViewsFixture fixture;
    const Lamel doomed = fixture.insertLamel();
    const Lamel kept = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *keptCell = view->cellForLamel(*kept.id);
    // The kept lamel has text pending while the other is deleted, to show the deletion leaves it
    // alone.
    type(keptCell, QStringLiteral("still typing"));

    QPointer<ResizableLamelView> cell = view->cellForLamel(*doomed.id);
    focusEditor(cell);
    QTest::mouseClick(cell->trashButton(), Qt::LeftButton);
    QVERIFY(cell->showDeleteConfirmation());
    QVERIFY(cell->toolRow()->isVisible()); // the editor still holds the window's focus
    // The confirm button is looked up inside the popover through its DeleteConfirmationView child.
    QPushButton *confirm =
        cell->deletePopover()->findChild<DeleteConfirmationView *>()->deleteButton();
    QVERIFY(confirm->isVisible());
    // Below the trash button.
    QVERIFY(cell->deletePopover()->geometry().top() >=
            cell->trashButton()->mapToGlobal(QPoint(0, cell->trashButton()->height())).y());

    QTest::mouseClick(confirm, Qt::LeftButton);
    // The confirmed delete removes the stored row at once, leaving one lamel.
    QVERIFY(!fixture.storedLamel(*doomed.id));
    QCOMPARE(fixture.storedLamelCount(), 1);
    QVERIFY(!view->cellForLamel(*doomed.id));
    // The cell's deletion may be deferred, so QTRY waits for the QPointer to become null.
    QTRY_VERIFY(!cell);

    // The other lamel keeps its cell, its text and its pending save.
    QCOMPARE(view->cellForLamel(*kept.id), keptCell);
    QCOMPARE(keptCell->x(), 0);
    QCOMPARE(keptCell->textEditor()->toPlainText(), QStringLiteral("still typing"));
    // Its pending text is still stored, within the usual second plus slack.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.storedLamel(*kept.id)->text, QStringLiteral("still typing"),
                              3000);
}

void tst_ResizableLamelView::dismissedPopoverDeletesNothing()
{
    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);
    focusEditor(cell);

    QTest::mouseClick(cell->trashButton(), Qt::LeftButton);
    QVERIFY(cell->showDeleteConfirmation());
    // Escape sent to the popover dismisses it; QTRY waits for the closing to take effect.
    QTest::keyClick(cell->deletePopover(), Qt::Key_Escape);
    QTRY_VERIFY(!cell->showDeleteConfirmation());
    QCOMPARE(fixture.storedLamelCount(), 1);
    QCOMPARE(fixture.updates(*lamel.id).size(), 0);
    QCOMPARE(view->cellForLamel(*lamel.id), cell);
    // After dismissal the cell still has the focus, so its tool row stays.
    QVERIFY(cell->hasFocusWithin());

    // The next press asks again.
    QTest::mouseClick(cell->trashButton(), Qt::LeftButton);
    QVERIFY(cell->showDeleteConfirmation());
    // Closing the popover in code is also a dismissal, with no deletion.
    cell->deletePopover()->close();
    QTRY_VERIFY(!cell->showDeleteConfirmation());
    QCOMPARE(fixture.storedLamelCount(), 1);
}

void tst_ResizableLamelView::deletePopoverOpensOnNothingThatDeletes_data()
{
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("open");

    // The focus lands on the popover itself, so Return, Enter and Space activate nothing there.
    QTest::newRow("Return") << QList{Qt::Key_Return} << false << true;
    QTest::newRow("Enter") << QList{Qt::Key_Enter} << false << true;
    QTest::newRow("Space") << QList{Qt::Key_Space} << false << true;
    QTest::newRow("Escape closes") << QList{Qt::Key_Escape} << false << false;
    // Tab moves the focus to Delete, and only then do Space or Return delete.
    QTest::newRow("Tab to Delete, then Space")
        << QList{Qt::Key_Tab, Qt::Key_Space} << true << false;
    QTest::newRow("Tab to Delete, then Return")
        << QList{Qt::Key_Tab, Qt::Key_Return} << true << false;
}

// Opened from the keyboard, a stray key does not delete the lamel: there is no undo.
void tst_ResizableLamelView::deletePopoverOpensOnNothingThatDeletes()
{
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(bool, deleted);
    QFETCH(bool, open);

    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel();
    // A second lamel, so the list size can show whether one was removed.
    fixture.insertLamel();
    auto view = fixture.showRow();
    QPointer<ResizableLamelView> cell = view->cellForLamel(*lamel.id);
    focusEditor(cell);
    // One Shift+Tab from the editor reaches the trash button.
    QTest::keyClick(cell->textEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), cell->trashButton());
    QTest::keyClick(cell->trashButton(), Qt::Key_Space);
    QVERIFY(cell->showDeleteConfirmation());
    // The popover itself takes the focus, not its Delete button, so a stray key deletes nothing.
    QCOMPARE(QApplication::focusWidget(), cell->deletePopover());
    QCOMPARE(cell->deletePopover()->accessibleName(), QStringLiteral("Delete this lamel?"));

    for (const Qt::Key key : keys)
        QTest::keyClick(QApplication::focusWidget(), key);
    // No stored lamel exactly when deletion was expected.
    QCOMPARE(!fixture.storedLamel(*lamel.id), deleted);
    QCOMPARE(view->viewModel()->lamels().size(), deleted ? 1 : 2);
    if (deleted)
        return;
    QTRY_COMPARE(cell->showDeleteConfirmation(), open);
    if (!open) {
        // Back where it was, the tool row still there.
        QTRY_COMPARE(QApplication::focusWidget(), cell->trashButton());
        QVERIFY(cell->toolRow()->isVisible());
    }
}

void tst_ResizableLamelView::pendingSaveForDeletedLamelWritesNothing()
{
    LamelViewsFixture fixture;
    // Both lamels start with empty text and distinct backgrounds, so a stray save to either would
    // show.
    const Lamel first = fixture.insertLamel(QString(), 300, 0xFFE3E3);
    const Lamel second = fixture.insertLamel(QString(), 300, 0xF3D9FA);
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*first.id);
    type(cell, QStringLiteral("never stored"));

    // askDelete and confirmDelete delete in code, without the popover's buttons.
    cell->askDelete();
    cell->confirmDelete();
    // 1400 ms is longer than the one-second wait, so any save the typing had queued would have
    // fired by now.
    QTest::qWait(1400);
    QCOMPARE(fixture.updates(*first.id).size(), 0);
    QCOMPARE(fixture.updates(*second.id).size(), 0);
    QCOMPARE(view->viewModel()->lamels().size(), 1);
    // The remaining lamel still has empty text: the deleted cell's pending text went nowhere.
    QCOMPARE(view->viewModel()->lamels().first().text, QString());
}

void tst_ResizableLamelView::pendingSaveIsFlushedWhenTheViewGoes()
{
    LamelViewsFixture fixture;
    const Lamel first = fixture.insertLamel();
    const Lamel second = fixture.insertLamel();
    auto view = fixture.showRow();
    type(view->cellForLamel(*first.id), QStringLiteral("typed just now"));
    type(view->cellForLamel(*second.id), QStringLiteral("and here"));

    // Destroying the view flushes the pending text of every cell before it goes.
    view.reset();
    QCOMPARE(fixture.storedLamel(*first.id)->text, QStringLiteral("typed just now"));
    QCOMPARE(fixture.storedLamel(*second.id)->text, QStringLiteral("and here"));
    // The flush writes each cell once: one update for the first lamel.
    QCOMPARE(fixture.updates(*first.id).size(), 1);
}

void tst_ResizableLamelView::failuresAreShownAndTextStays_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    // Each row names the action to fail and a word the banner message must contain.
    QTest::newRow("text save") << QStringLiteral("type") << QStringLiteral("text");
    QTest::newRow("colour") << QStringLiteral("colour") << QStringLiteral("colour");
    QTest::newRow("width") << QStringLiteral("resize") << QStringLiteral("width");
    QTest::newRow("delete") << QStringLiteral("delete") << QStringLiteral("deleted");
}

void tst_ResizableLamelView::failuresAreShownAndTextStays()
{
    QFETCH(QString, action);
    QFETCH(QString, message);

    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel();
    const Lamel other = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);
    focusEditor(cell);
    QVERIFY(view->errorBanner()->isHidden());

    {
        // Another program holds the file's write lock.
        WriteLock lock(fixture.databasePath());
        type(cell, QStringLiteral("typed"));
        if (action == QLatin1String("type")) {
            // Text is only stored after the second of idle time, so the test waits up to three
            // seconds for the failure to show.
            QTRY_VERIFY_WITH_TIMEOUT(!view->errorBanner()->isHidden(), 3000);
        } else if (action == QLatin1String("colour")) {
            // Colour and width are stored at once, so their failure shows as soon as the click or
            // release returns.
            QTest::mouseClick(cell->colorSwatches().at(2), Qt::LeftButton);
        } else if (action == QLatin1String("resize")) {
            drag(cell->resizeHandle(), {30});
            release(cell->resizeHandle());
        } else {
            cell->askDelete();
            cell->confirmDelete();
        }
        QVERIFY(!view->errorBanner()->isHidden());
        QVERIFY2(view->errorBanner()->message().contains(message),
                 qPrintable(view->errorBanner()->message()));
        QVERIFY2(
            view->errorBanner()->message().contains(QStringLiteral("in use by another program")),
            qPrintable(view->errorBanner()->message()));
    }

    // The window goes on working; typed text is still there and is stored by the next save.
    if (action != QLatin1String("delete")) {
        QCOMPARE(cell->textEditor()->toPlainText(), QStringLiteral("typed"));
        // A new key starts a new save, now without the lock, which stores the whole text including
        // what failed before.
        type(cell, QStringLiteral("!"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.storedLamel(*lamel.id)->text, QStringLiteral("typed!"),
                                  3000);
        // Stored after all: the failure is no longer news.
        QVERIFY(view->errorBanner()->isHidden());
        QVERIFY(!cell->hasPendingSave());
    } else {
        // The lamel has left this window's list; its row stays until it can be deleted.
        QVERIFY(fixture.storedLamel(*lamel.id));
        QVERIFY(view->cellForLamel(*other.id));
    }

    // A save for a row deleted by another program is told plainly, and the row follows the
    // file: the lamel leaves it.
    QPointer<ResizableLamelView> otherCell = view->cellForLamel(*other.id);
    // Deletes the other lamel's row directly in the file, behind the view's back.
    fixture.raw().execute(QStringLiteral("DELETE FROM lamel WHERE id = ?"), {*other.id});
    type(otherCell, QStringLiteral("orphan"));
    // flushPendingSave tries the store at once and finds the row gone.
    otherCell->flushPendingSave();
    const QString goneMessage = view->errorBanner()->message();
    QVERIFY2(goneMessage.startsWith(QStringLiteral("The text could not be saved: the lamel is "
                                                   "no longer in the notes file")),
             qPrintable(goneMessage));
    // The cell and the list entry are removed, and the deferred deletion nulls the QPointer.
    QVERIFY(!view->cellForLamel(*other.id));
    QVERIFY(!view->viewModel()->lamelWithId(other.id));
    QTRY_VERIFY(!otherCell);
}

void tst_ResizableLamelView::changeThatFailedIsStoredWhenTheViewGoes_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("text save") << QStringLiteral("type");
    QTest::newRow("colour") << QStringLiteral("colour");
    QTest::newRow("width") << QStringLiteral("resize");
}

// A change that could not be stored while the file was locked is not dropped: it stays to be
// stored, and goes out when the view goes, once the lock has gone.
void tst_ResizableLamelView::changeThatFailedIsStoredWhenTheViewGoes()
{
    QFETCH(QString, action);

    LamelViewsFixture fixture;
    const Lamel lamel = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*lamel.id);
    focusEditor(cell);
    {
        // Only the chosen change is attempted under the lock; the others never happen in this
        // test.
        WriteLock lock(fixture.databasePath());
        if (action == QLatin1String("type")) {
            type(cell, QStringLiteral("typed while locked"));
            QTRY_VERIFY_WITH_TIMEOUT(!view->errorBanner()->isHidden(), 3000);
        } else if (action == QLatin1String("colour")) {
            QTest::mouseClick(cell->colorSwatches().at(2), Qt::LeftButton);
        } else {
            drag(cell->resizeHandle(), {30});
            release(cell->resizeHandle());
        }
        QVERIFY(!view->errorBanner()->isHidden());
    }
    // The failed change is still pending after the lock is gone.
    QVERIFY(cell->hasPendingSave());
    // The fixture records no update, since no write reached the file.
    QCOMPARE(fixture.updates(*lamel.id).size(), 0);

    // Destroying the view flushes the pending change, now that the file is unlocked.
    view.reset();
    const std::optional<Lamel> stored = fixture.storedLamel(*lamel.id);
    QVERIFY(stored);
    if (action == QLatin1String("type"))
        QCOMPARE(stored->text, QStringLiteral("typed while locked"));
    else if (action == QLatin1String("colour"))
        QCOMPARE(stored->background, quint64(0xFFE3E3));
    else
        QCOMPARE(stored->width, 330.0);
}

// QTEST_MAIN creates the application object and runs every private slot in the order they are
// declared.
QTEST_MAIN(tst_ResizableLamelView)
#include "tst_ResizableLamelView.moc"
