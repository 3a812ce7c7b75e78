// The row of lamels from the keyboard and the pointer: where the focus goes, and that whatever
// takes it is scrolled into view.

#include "LamelViewsFixture.h"

#include "models/LamelListViewModel.h"
#include "views/ColorSwatch.h"
#include "views/LamelListView.h"
#include "views/LamelTextEdit.h"
#include "views/ResizableLamelView.h"

#include <QApplication>
#include <QKeyCombination>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Eight lamels of 310 points each make the row far wider than the 760-wide window, so at any
// scroll position some lamels lie out of sight, which the focus and scrolling checks need.
constexpr int lamelCount = 8;

// The row between two fields of its window, as the sidebar and the window's other widgets
// stand around the detail: the focus can come to the row from before and from after it.
class RowBetweenFields
{
public:
    // The two fields are created before and after the row and put around it in the layout, so the
    // window's focus chain reaches the row from "before" and leaves it towards "after", which the
    // Tab and Shift+Tab rows of the focus test rely on.
    explicit RowBetweenFields(LamelViewsFixture &fixture)
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        before->setObjectName(QStringLiteral("before"));
        layout->addWidget(before);
        // The model reads the fixture's panel, so only the lamels the fixture inserted before this
        // point are in the row.
        view = new LamelListView(new LamelListViewModel(fixture.panel(), fixture.dbWriter()));
        // Stretch 1 gives the row all the spare height, and the two fields keep their natural
        // height.
        layout->addWidget(view, 1);
        after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("after"));
        layout->addWidget(after);
        // Room for two whole lamels of 310 and part of a third.
        window.resize(760, 400);
        // Keys sent by QTest only reach a focus widget in the active window, so the window is
        // shown, activated and waited for; a failure here only warns, and the focus checks that
        // follow then fail.
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the row's window did not become active");
    }

    // The index is a position in the view model's lamel list and must be in range for at(); the
    // cell is looked up by that lamel's id and can be null, which callers check.
    ResizableLamelView *cell(qsizetype index) const
    {
        return view->cellForLamel(*view->viewModel()->lamels().at(index).id);
    }

    // The lamel's whole cell lies inside the part of the row that shows.
    bool showsWhole(qsizetype index) const
    {
        // A missing or hidden cell never counts as shown.
        const ResizableLamelView *shown = cell(index);
        if (!shown || !shown->isVisible())
            return false;
        const QWidget *viewport = view->scrollArea()->viewport();
        // The cell's top-left is mapped into viewport coordinates, so scrolling counts: a cell 310
        // wide mapped to x 500 ends at 810, past a 760-wide viewport, and is not whole.
        const QRect inViewport(shown->mapTo(viewport, QPoint(0, 0)), shown->size());
        return viewport->rect().contains(inViewport);
    }

    // "before", "after", "lamel 2", "lamel 2 trash", "lamel 2 swatch 3"; "none" for no focus.
    QString nameOf(const QWidget *widget) const
    {
        // The checks go from the fields to each lamel's editor, trash button and swatches;
        // anything else is named by its class, so a failing compare still shows what held the
        // focus.
        if (!widget)
            return QStringLiteral("none");
        if (widget == before || widget == after)
            return widget->objectName();
        for (qsizetype index = 0; index < view->viewModel()->lamels().size(); ++index) {
            const ResizableLamelView *lamel = cell(index);
            if (!lamel)
                continue;
            const QString name = QStringLiteral("lamel %1").arg(index);
            if (widget == lamel->textEditor())
                return name;
            if (widget == lamel->trashButton())
                return name + QStringLiteral(" trash");
            // qobject_cast gives null for a widget that is not a swatch, so indexOf finds nothing
            // and the loop goes on to the next lamel.
            const qsizetype swatch =
                lamel->colorSwatches().indexOf(qobject_cast<const ColorSwatch *>(widget));
            if (swatch >= 0)
                return name + QStringLiteral(" swatch %1").arg(swatch);
        }
        return widget->metaObject()->className();
    }

    // Focuses the widget of that name, the way the user would get there.
    void focus(const QString &name)
    {
        // The two fields take the focus as a Tab would bring it, with no scrolling.
        if (name == QLatin1String("before") || name == QLatin1String("after")) {
            window.findChild<QLineEdit *>(name)->setFocus(Qt::TabFocusReason);
            return;
        }
        // "lamel 2 swatch 3" captures "2", "swatch" and "3"; "lamel 2 trash" captures "2" and
        // "trash" with an empty third group; a plain "lamel 2" leaves both optional groups empty.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^lamel (\\d+)(?: (trash|swatch) ?(\\d*))?$"))
                .match(name);
        QVERIFY2(match.hasMatch(), qPrintable(name));
        const qsizetype index = match.captured(1).toInt();
        QScrollBar *scrollBar = view->scrollArea()->horizontalScrollBar();
        // Cells are 310 wide, so lamel n starts at n × 310; scrolling there puts its cell in view
        // before its editor is focused.
        scrollBar->setValue(index * 310);
        ResizableLamelView *lamel = cell(index);
        QVERIFY(lamel);
        // The editor is focused first, as a click would, and the test waits until the focus is
        // inside the lamel; the focus test shows the tool row only on the lamel that holds the
        // focus, so the trash button and swatches are reached only after this.
        lamel->textEditor()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(lamel->hasFocusWithin());
        if (match.captured(2) == QLatin1String("trash"))
            lamel->trashButton()->setFocus(Qt::TabFocusReason);
        else if (match.captured(2) == QLatin1String("swatch"))
            lamel->colorSwatches().at(match.captured(3).toInt())->setFocus(Qt::TabFocusReason);
        // Each start is checked by name, so a test row never begins from a focus other than the
        // one it names.
        QCOMPARE(nameOf(QApplication::focusWidget()), name);
    }

    // The window owns the fields and, once the layout has placed it, the row; these pointers only
    // refer to them.
    QWidget window;
    QLineEdit *before = nullptr;
    LamelListView *view = nullptr;
    QLineEdit *after = nullptr;
};

} // namespace

// Each test builds its own fixture and window, so no state carries from one test row to the next.
class tst_LamelRowKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void focusGoesThroughTheRowInItsOrder_data();
    void focusGoesThroughTheRowInItsOrder();
    void clickOnAHalfShownLamelShowsItWhole();
    void addButtonShowsTheNewLamelWithTheCursorInIt();
    void wheelScrollsTheRowSideways_data();
    void wheelScrollsTheRowSideways();
    void clickOnEmptySpaceTakesTheFocus_data();
    void clickOnEmptySpaceTakesTheFocus();
};

// "keys" are pressed one after another on whatever holds the focus; "typed" is what the lamel that
// ends with the focus must hold, empty when nothing should have been typed.
void tst_LamelRowKeyboard::focusGoesThroughTheRowInItsOrder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("typed");

    const QKeyCombination tab(Qt::Key_Tab);
    // Shift+Tab arrives as Shift with Key_Backtab, so that is the combination sent for it.
    const QKeyCombination backtab(Qt::ShiftModifier, Qt::Key_Backtab);
    const QKeyCombination ctrlTab(Qt::ControlModifier, Qt::Key_Tab);

    QTest::newRow("Tab from before the row: the first lamel")
        << "before" << QList{tab} << "lamel 0" << QString();
    QTest::newRow("Shift+Tab from after the row: the last lamel")
        << "after" << QList{backtab} << "lamel 7" << QString();
    QTest::newRow("Tab in a lamel types a tab")
        << "lamel 2" << QList{tab} << "lamel 2" << QStringLiteral("\t");
    QTest::newRow("Ctrl+Tab: the next lamel")
        << "lamel 2" << QList{ctrlTab} << "lamel 3" << QString();
    QTest::newRow("Ctrl+Tab from the tool row: the next lamel")
        << "lamel 2 swatch 4" << QList{ctrlTab} << "lamel 3" << QString();
    QTest::newRow("Ctrl+Shift+Tab: the previous lamel")
        << "lamel 5" << QList{QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Tab)}
        << "lamel 4" << QString();
    QTest::newRow("Ctrl+Shift+Tab as X11 sends it: the previous lamel")
        << "lamel 5"
        << QList{QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab)}
        << "lamel 4" << QString();
    QTest::newRow("Ctrl+Tab in the last lamel stays there")
        << "lamel 7" << QList{ctrlTab} << "lamel 7" << QString();
    // The tool row is ordered swatches 0 to 6, then trash, then the editor: two Shift+Tabs from
    // the editor pass the trash button and land on swatch 6.
    QTest::newRow("Shift+Tab from the editor: its trash button, then its swatches")
        << "lamel 2" << QList{backtab, backtab} << "lamel 2 swatch 6" << QString();
    // From swatch 5, three Tabs go to swatch 6, the trash button and then the editor.
    QTest::newRow("Tab along the tool row, then into the editor")
        << "lamel 2 swatch 5" << QList{tab, tab, tab} << "lamel 2" << QString();
    QTest::newRow("Shift+Tab from the first swatch: the previous lamel")
        << "lamel 2 swatch 0" << QList{backtab} << "lamel 1" << QString();
    QTest::newRow("Shift+Tab from the first lamel's first swatch leaves the row")
        << "lamel 0 swatch 0" << QList{backtab} << "before" << QString();
}

// The data rows use only lamels 0 to 7 and the two fields.
void tst_LamelRowKeyboard::focusGoesThroughTheRowInItsOrder()
{
    QFETCH(QString, start);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, end);
    QFETCH(QString, typed);

    LamelViewsFixture fixture;
    fixture.insertLamels(lamelCount);
    RowBetweenFields row(fixture);
    row.focus(start);
    // The lamel that ends with the focus is out of sight to begin with.
    QScrollBar *scrollBar = row.view->scrollArea()->horizontalScrollBar();
    // "lamel 2 swatch 6" gives 2; "before" and "after" have no second word and give 0, which only
    // decides the scrolling, since no lamel checks follow for them.
    const qsizetype endIndex = end.section(QLatin1Char(' '), 1, 1).toInt();
    // A lamel in the first half (index below 4) starts with the row scrolled to its end, any other
    // with the row at its start, so reaching the end lamel needs a scroll.
    scrollBar->setValue(endIndex < lamelCount / 2 ? scrollBar->maximum() : 0);

    // Each key goes to the widget that holds the focus at that moment, since the focus moves
    // between keys.
    for (const QKeyCombination key : keys)
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    // QTRY waits, since the focus can settle after the key events have returned.
    QTRY_COMPARE(row.nameOf(QApplication::focusWidget()), end);

    if (end.startsWith(QLatin1String("lamel"))) {
        QVERIFY(row.showsWhole(endIndex));
        // Only one lamel shows a tool row, the one with the focus; cells the view has not made are
        // skipped.
        for (qsizetype index = 0; index < lamelCount; ++index) {
            if (const ResizableLamelView *cell = row.cell(index))
                QCOMPARE(cell->toolRow()->isVisible(), index == endIndex);
        }
        QCOMPARE(row.cell(endIndex)->textEditor()->toPlainText(), typed);
    }
}

// Lamel 2's editor is clicked where it shows, and the row must then scroll it fully in, trash
// button included.
void tst_LamelRowKeyboard::clickOnAHalfShownLamelShowsItWhole()
{
    LamelViewsFixture fixture;
    fixture.insertLamels(lamelCount);
    RowBetweenFields row(fixture);
    QWidget *viewport = row.view->scrollArea()->viewport();
    // Lamel 2 starts at 620: only its first 150 points show, at the right.
    row.view->scrollArea()->horizontalScrollBar()->setValue(620 + 150 - viewport->width());
    QVERIFY(!row.showsWhole(2));
    LamelTextEdit *editor = row.cell(2)->textEditor();
    const QPoint inShownPart =
        editor->viewport()->mapFrom(viewport, QPoint(viewport->width() - 60, 40));
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, inShownPart);

    QVERIFY(editor->hasFocus());
    QVERIFY(row.showsWhole(2));
    QVERIFY(row.cell(2)->trashButton()->isVisible());
    const QRect trash(row.cell(2)->trashButton()->mapTo(viewport, QPoint(0, 0)),
                      row.cell(2)->trashButton()->size());
    QVERIFY(viewport->rect().contains(trash));
}

// The new lamel is added at the end, index 8, and must come into view with its editor focused, so
// typing goes straight into it.
void tst_LamelRowKeyboard::addButtonShowsTheNewLamelWithTheCursorInIt()
{
    LamelViewsFixture fixture;
    fixture.insertLamels(lamelCount);
    RowBetweenFields row(fixture);
    row.before->setFocus();

    QTest::mouseClick(row.view->addButton(), Qt::LeftButton);
    QCOMPARE(row.view->viewModel()->lamels().size(), lamelCount + 1);
    QCOMPARE(row.nameOf(QApplication::focusWidget()), QStringLiteral("lamel 8"));
    QVERIFY(row.showsWhole(lamelCount));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new"));
    QCOMPARE(row.cell(lamelCount)->textEditor()->toPlainText(), QStringLiteral("new"));
}

// "over" names where the wheel turns: "gap" is a cell's padding, "short" lamel 0, "long" lamel 1
// with 100 lines, and "long end" lamel 1 already scrolled to its last line.
void tst_LamelRowKeyboard::wheelScrollsTheRowSideways_data()
{
    QTest::addColumn<QString>("over");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("rowMoves");
    QTest::addColumn<bool>("textMoves");

    QTest::newRow("over the row's empty space")
        << "gap" << Qt::KeyboardModifiers() << true << false;
    QTest::newRow("over a lamel whose text fits")
        << "short" << Qt::KeyboardModifiers() << true << false;
    QTest::newRow("over a lamel with more text than fits: the text")
        << "long" << Qt::KeyboardModifiers() << false << true;
    QTest::newRow("at the end of a long text: nothing")
        << "long end" << Qt::KeyboardModifiers() << false << false;
    QTest::newRow("Shift over a lamel with more text than fits: the row")
        << "long" << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << false;
    QTest::newRow("Shift over the row's empty space")
        << "gap" << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << false;
}

// Lamel 0 holds one short line and lamel 1 a hundred lines; six more make eight lamels, enough for
// the row to scroll.
void tst_LamelRowKeyboard::wheelScrollsTheRowSideways()
{
    QFETCH(QString, over);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, rowMoves);
    QFETCH(bool, textMoves);

    LamelViewsFixture fixture;
    QStringList lines;
    for (int line = 0; line < 100; ++line)
        lines.append(QStringLiteral("line %1").arg(line));
    fixture.insertLamel(QStringLiteral("short"));
    fixture.insertLamel(lines.join(QLatin1Char('\n')));
    fixture.insertLamels(lamelCount - 2);
    RowBetweenFields row(fixture);
    // "gap" also watches lamel 1's text bar, so the check shows its text stays put while the row
    // moves.
    LamelTextEdit *editor = row.cell(over == QLatin1String("short") ? 0 : 1)->textEditor();
    QScrollBar *textBar = editor->verticalScrollBar();
    // The row's premise: only the short text fits, and the long one has a vertical bar that can
    // move.
    QCOMPARE(textBar->maximum() > 0, over != QLatin1String("short"));
    if (over.endsWith(QLatin1String("end")))
        textBar->setValue(textBar->maximum());
    const int textAt = textBar->value();
    QScrollBar *rowBar = row.view->scrollArea()->horizontalScrollBar();
    const int rowAt = rowBar->value();

    // The wheel turned one notch toward the user, as the window system delivers it: to the
    // widget under the pointer, and on to its parents while none takes it.
    QWidget *target = over == QLatin1String("gap")
                          ? row.cell(0) // its padding, before the lamel's colour
                          : editor->viewport();
    const QPointF position = over == QLatin1String("gap") ? QPointF(3, 50) : QPointF(40, 40);
    // An angle delta of −120 is one standard notch of the wheel, turned downwards.
    QWheelEvent wheel(position, target->mapToGlobal(position), QPoint(), QPoint(0, -120),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(target, &wheel);

    // The row starts where it was left and must move forward, never back.
    QCOMPARE(rowBar->value() > rowAt, rowMoves);
    QCOMPARE(textBar->value() != textAt, textMoves);
}

// "after the row" is near the viewport's right edge past both lamels, "gap" is cell 1's padding at
// x 3, and "lamel margin" is just inside cell 1's padding beside its editor.
void tst_LamelRowKeyboard::clickOnEmptySpaceTakesTheFocus_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("focus");

    QTest::newRow("after the last lamel") << "after the row"
                                          << "row";
    QTest::newRow("in the gap before a lamel") << "gap"
                                               << "row";
    QTest::newRow("on a lamel, beside its editor") << "lamel margin"
                                                   << "lamel 1";
}

// A click away from a field in the window, a sidebar's rename field say, ends its editing.
void tst_LamelRowKeyboard::clickOnEmptySpaceTakesTheFocus()
{
    QFETCH(QString, where);
    QFETCH(QString, focus);

    LamelViewsFixture fixture;
    // Two lamels fill 620 points, so 20 points from the right edge of the viewport is empty space
    // past them.
    fixture.insertLamels(2);
    RowBetweenFields row(fixture);
    row.before->setFocus();
    QWidget *viewport = row.view->scrollArea()->viewport();
    QWidget *target = viewport;
    // y 100 is below the tool row's height of the cell and inside the row's height.
    QPoint position(viewport->width() - 20, 100);
    if (where == QLatin1String("gap")) {
        target = row.cell(1);
        position = QPoint(3, 100);
    } else if (where == QLatin1String("lamel margin")) {
        target = row.cell(1);
        position = QPoint(ResizableLamelView::padding + 2, 100);
    }
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, position);

    QVERIFY(!row.before->hasFocus());
    if (focus == QLatin1String("row"))
        QCOMPARE(QApplication::focusWidget(), row.view->scrollArea());
    else
        QCOMPARE(row.nameOf(QApplication::focusWidget()), focus);
}

QTEST_MAIN(tst_LamelRowKeyboard)
#include "tst_LamelRowKeyboard.moc"
