// Renders a row of coloured lamels, one focused with its tool row and one wider than the
// default, and checks its proportions against the layout values. With LAMELS_SCREENSHOT set
// to a file name, the picture is saved there to be looked at.

#include "LamelViewsFixture.h"

#include "models/LamelListViewModel.h"
#include "views/LamelListView.h"
#include "views/LamelTextEdit.h"
#include "views/ResizableLamelView.h"

#include <QFrame>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

class tst_LamelRowScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void rowOfLamels();
};

void tst_LamelRowScreenshot::rowOfLamels()
{
    LamelViewsFixture fixture;
    const Lamel plain = fixture.insertLamel(QStringLiteral("Groceries\n- bread\n- milk\n- eggs"));
    const Lamel focused = fixture.insertLamel(
        QStringLiteral("Ideas\n\nA column per topic,\nside by side."), 300, 0xD0EBFF);
    const Lamel wide = fixture.insertLamel(
        QStringLiteral("This lamel is wider than the others: 420 points of room for longer "
                       "lines of text, wrapped at the column's edge."),
        420, 0xFFF3BF);
    const Lamel narrow =
        fixture.insertLamel(QStringLiteral("Stored at 120, shown at 250"), 120, 0xFFE3E3);

    LamelListView view(new LamelListViewModel(fixture.panel(), fixture.dbWriter()));
    view.setTitle(QStringLiteral("Screenshot"));
    view.resize(1400, 420);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    ResizableLamelView *focusedCell = view.cellForLamel(*focused.id);
    QVERIFY(focusedCell);
    focusedCell->textEditor()->setFocus();
    QTRY_VERIFY(focusedCell->hasFocusWithin());
    QVERIFY(focusedCell->toolRow()->isVisible());

    const QImage image = view.grab().toImage();
    if (const QByteArray path = qgetenv("LAMELS_SCREENSHOT"); !path.isEmpty())
        QVERIFY(image.save(QString::fromLocal8Bit(path)));

    // Cells are the lamel's width (at least 250) plus 10 of leading padding, side by side.
    const int widths[] = {310, 310, 430, 260};
    int left = 0;
    const Lamel lamels[] = {plain, focused, wide, narrow};
    for (int i = 0; i < 4; ++i) {
        ResizableLamelView *cell = view.cellForLamel(*lamels[i].id);
        QVERIFY(cell);
        QCOMPARE(cell->geometry().left(), left);
        QCOMPARE(cell->width(), widths[i]);
        // Inside the padding, the lamel's own colour is painted.
        const QPoint inside = cell->mapTo(&view, QPoint(cell->width() - 8, cell->height() - 14));
        QCOMPARE(image.pixelColor(inside).rgb(), QColor::fromRgb(QRgb(lamels[i].background)).rgb());
        left += widths[i];
    }

    // The focused lamel's border is darker than an unfocused one's, at the same spot.
    const int y = focusedCell->height() / 2;
    const QColor focusedBorder = image.pixelColor(focusedCell->mapTo(&view, QPoint(10, y)));
    ResizableLamelView *wideCell = view.cellForLamel(*wide.id);
    const QColor plainBorder = image.pixelColor(wideCell->mapTo(&view, QPoint(10, y)));
    QVERIFY2(focusedBorder.lightness() < plainBorder.lightness(),
             qPrintable(QStringLiteral("%1 vs %2").arg(focusedBorder.name(), plainBorder.name())));

    // The delete popover, saved beside the row as <name>-popover.png.
    focusedCell->askDelete();
    QVERIFY(focusedCell->deletePopover());
    const QImage popover = focusedCell->deletePopover()->grab().toImage();
    QVERIFY(popover.width() > focusedCell->trashButton()->width());
    if (const QByteArray path = qgetenv("LAMELS_SCREENSHOT"); !path.isEmpty()) {
        QString popoverPath = QString::fromLocal8Bit(path);
        popoverPath.insert(popoverPath.lastIndexOf(QLatin1Char('.')), QStringLiteral("-popover"));
        QVERIFY(popover.save(popoverPath));
    }
}

QTEST_MAIN(tst_LamelRowScreenshot)
#include "tst_LamelRowScreenshot.moc"
