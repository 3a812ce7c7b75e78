/*
 * Tests a drag-to-resize strip that reads and writes a width through a getter and setter pair, by
 * sending synthetic mouse, enter and leave events straight to it. BoundHandle owns the width, a
 * window and the strip inside it, and each test builds one, presses, moves and releases, then
 * checks the width, the dragEnded signal and the cursors. Each position in a drag is measured from
 * the press, and the width is kept at 250 or more.
 */
#include "views/ResizeHandle.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A handle bound to a plain number, in a window of its own.
struct BoundHandle
{
    // The lambdas capture this. Because width is declared before window, it is destroyed after the
    // window, which deletes its child handle.
    explicit BoundHandle(double initialWidth, Qt::LayoutDirection direction = Qt::LeftToRight)
        : width(initialWidth)
    {
        // The handle is created as the window's child after this, so it picks up the direction.
        window.setLayoutDirection(direction);
        window.resize(400, 200);
        handle =
            new ResizeHandle([this] { return width; }, [this](double w) { width = w; }, &window);
        // The strip sits at x = 300 on the right edge of the 400-wide window.
        handle->setGeometry(300, 0, ResizeHandle::stripWidth, 200);
        window.show();
    }

    // The event's button is always LeftButton and the caller passes only the held buttons, so a
    // release passes NoButton.
    void send(QEvent::Type type, double globalX, Qt::MouseButtons buttons)
    {
        const QPointF global(globalX, 50);
        // The local point is mapped from the same global point, so the handle sees both positions
        // consistently.
        QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &event);
    }

    double width;
    QWidget window;
    ResizeHandle *handle;
};

void enter(QWidget *widget)
{
    // The local point (1, 1) lies inside the strip.
    QEnterEvent event(QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)),
                      widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class tst_ResizeHandle : public QObject
{
    Q_OBJECT

private slots:
    void dragFollowsPointer_data();
    void dragFollowsPointer();
    void releaseReportsWidthBeforeAndAfter();
    void otherButtonsDoNothing();
    void hoverShowsResizeCursorAndRestores();
    void hiddenOrDeletedWhileHoveredLeavesNoCursor();
};

void tst_ResizeHandle::dragFollowsPointer_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<double>("initialWidth");
    QTest::addColumn<QList<double>>("moves");
    QTest::addColumn<QList<double>>("widths");

    // Pointer positions are relative to the press.
    const Qt::LayoutDirection leftToRight = Qt::LeftToRight;
    QTest::newRow("press without moving")
        << leftToRight << 300.0 << QList<double>{0} << QList<double>{300};
    // Pressing clamps the stored width: 120 is raised to 250 before any move.
    QTest::newRow("narrow stored width becomes 250 on press")
        << leftToRight << 120.0 << QList<double>{0} << QList<double>{250};
    QTest::newRow("wider, step by step, not summed")
        << leftToRight << 300.0 << QList<double>{10, 20, 50} << QList<double>{310, 320, 350};
    // Each move is taken from the press at 300: -40 gives 260, -100 gives 200 then clamps to 250,
    // and -30 gives 270.
    QTest::newRow("never narrower than 250")
        << leftToRight << 300.0 << QList<double>{-40, -100, -30} << QList<double>{260, 250, 270};
    // The press starts at 250. Then -60 gives 190 and -10 gives 240, both clamped to 250, and +15
    // gives 265.
    QTest::newRow("grows again only past the grabbed edge")
        << leftToRight << 120.0 << QList<double>{-60, -10, 15} << QList<double>{250, 250, 265};
    QTest::newRow("no upper bound")
        << leftToRight << 300.0 << QList<double>{5000} << QList<double>{5300};
    // The handle is on the left, the trailing edge: the pointer going left widens.
    QTest::newRow("right to left: wider to the left, never narrower than 250")
        << Qt::RightToLeft << 300.0 << QList<double>{-10, -50, 30, 200}
        << QList<double>{310, 350, 270, 250};
}

void tst_ResizeHandle::dragFollowsPointer()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(double, initialWidth);
    QFETCH(QList<double>, moves);
    QFETCH(QList<double>, widths);

    BoundHandle bound(initialWidth, direction);
    // The press point is an arbitrary global x, since only offsets from it matter.
    const double pressX = 1000;
    bound.send(QEvent::MouseButtonPress, pressX, Qt::LeftButton);
    QCOMPARE(bound.width, std::max(250.0, initialWidth));
    QVERIFY(bound.handle->isDragging());
    for (qsizetype i = 0; i < moves.size(); ++i) {
        // In right to left the offset is subtracted: 300 minus -10 gives 310, minus 30 gives 270,
        // and minus 200 gives 100, which clamps to 250.
        bound.send(QEvent::MouseMove, pressX + moves[i], Qt::LeftButton);
        QCOMPARE(bound.width, widths[i]);
    }
    // Every data row has at least one move, so last() has an element.
    bound.send(QEvent::MouseButtonRelease, pressX + moves.last(), Qt::NoButton);
    QCOMPARE(bound.width, widths.last());
    QVERIFY(!bound.handle->isDragging());
}

void tst_ResizeHandle::releaseReportsWidthBeforeAndAfter()
{
    BoundHandle bound(300);
    QSignalSpy ended(bound.handle, &ResizeHandle::dragEnded);
    bound.send(QEvent::MouseButtonPress, 500, Qt::LeftButton);
    bound.send(QEvent::MouseMove, 540, Qt::LeftButton);
    bound.send(QEvent::MouseMove, 580, Qt::LeftButton);
    QCOMPARE(ended.count(), 0);
    bound.send(QEvent::MouseButtonRelease, 580, Qt::NoButton);
    QCOMPARE(ended.count(), 1);
    // dragEnded carries the width at the press and the width at the release: 300, then 300 + 80 =
    // 380.
    QCOMPARE(ended.first().at(0).toDouble(), 300.0);
    QCOMPARE(ended.first().at(1).toDouble(), 380.0);
}

void tst_ResizeHandle::otherButtonsDoNothing()
{
    BoundHandle bound(300);
    QSignalSpy ended(bound.handle, &ResizeHandle::dragEnded);
    const QPointF global(500, 50);
    // Built by hand because send always reports LeftButton as the event's button.
    QMouseEvent press(QEvent::MouseButtonPress, bound.handle->mapFromGlobal(global), global,
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bound.handle, &press);
    bound.send(QEvent::MouseMove, 600, Qt::RightButton);
    QCOMPARE(bound.width, 300.0);
    QCOMPARE(ended.count(), 0);
}

// The strip has the resize cursor of its own, so the pointer shows it exactly while over the
// strip; around it, the cursor that was there before stays.
void tst_ResizeHandle::hoverShowsResizeCursorAndRestores()
{
    BoundHandle bound(300);
    bound.window.setCursor(Qt::IBeamCursor); // whatever was there before
    enter(bound.handle);
    // The strip shows the resize cursor through a cursor set on itself, not an application
    // override cursor.
    QVERIFY(bound.handle->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(bound.handle->cursor().shape(), Qt::SizeHorCursor);
    leave(bound.handle);
    QCOMPARE(bound.window.cursor().shape(), Qt::IBeamCursor);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_ResizeHandle::hiddenOrDeletedWhileHoveredLeavesNoCursor()
{
    {
        BoundHandle bound(300);
        enter(bound.handle);
        bound.handle->hide();
        QVERIFY(!QGuiApplication::overrideCursor());
        // The window never had a cursor set, so it keeps the default arrow.
        QCOMPARE(bound.window.cursor().shape(), Qt::ArrowCursor);
        leave(bound.handle);
        QVERIFY(!QGuiApplication::overrideCursor());
    }
    {
        // Held in a unique_ptr so the window and handle can be destroyed while the strip is still
        // hovered.
        auto bound = std::make_unique<BoundHandle>(300);
        enter(bound->handle);
        bound.reset();
        QVERIFY(!QGuiApplication::overrideCursor());
    }
}

QTEST_MAIN(tst_ResizeHandle)
#include "tst_ResizeHandle.moc"
