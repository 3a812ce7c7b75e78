#include "LamelViewsFixture.h"

#include "WriteLock.h"
#include "models/LamelListViewModel.h"
#include "views/ColorSwatch.h"
#include "views/ErrorBanner.h"
#include "views/LamelColors.h"
#include "views/LamelListView.h"
#include "views/LamelTextEdit.h"
#include "views/ResizableLamelView.h"
#include "views/ResizeHandle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

class tst_LamelListView : public QObject
{
    Q_OBJECT

private slots:
    void buildsOnlyCellsNearTheVisiblePart();
    void cellsKeepTheirStateAcrossListChanges();
    void addButtonAppendsAndIgnoresFailure();
    void toolbarItemsShowTheTitleWholeAndGoWithTheView();
    void loadFailureIsShown();
    void rightToLeftRowStartsAtTheRight_data();
    void rightToLeftRowStartsAtTheRight();
};

void tst_LamelListView::buildsOnlyCellsNearTheVisiblePart()
{
    LamelViewsFixture fixture;
    fixture.insertLamels(1000);
    auto view = fixture.showRow(QSize(1000, 400));
    const QList<Lamel> &lamels = view->viewModel()->lamels();
    QCOMPARE(lamels.size(), 1000);

    const QList<ResizableLamelView *> built = view->builtCells();
    QVERIFY2(!built.isEmpty() && built.size() <= 12, qPrintable(QString::number(built.size())));
    QCOMPARE(built.first(), view->cellForLamel(*lamels.first().id));
    QVERIFY(!view->cellForLamel(*lamels.last().id));

    // The row is as wide as all its cells, and scrolls.
    QScrollBar *scrollBar = view->scrollArea()->horizontalScrollBar();
    QCOMPARE(view->scrollArea()->widget()->width(), 1000 * 310);
    QVERIFY(scrollBar->isVisible());

    // Scrolling builds the cells coming into view; those built before stay.
    QPointer<ResizableLamelView> first = built.first();
    scrollBar->setValue(scrollBar->maximum());
    ResizableLamelView *last = view->cellForLamel(*lamels.last().id);
    QVERIFY(last);
    QCOMPARE(last->geometry().right(), 1000 * 310 - 1);
    QVERIFY(view->builtCells().size() <= 2 * 12);
    QTest::qWait(0);
    QCOMPARE(view->cellForLamel(*lamels.first().id), first.data());
}

void tst_LamelListView::cellsKeepTheirStateAcrossListChanges()
{
    LamelViewsFixture fixture;
    const Lamel first = fixture.insertLamel();
    const Lamel middle = fixture.insertLamel();
    const Lamel last = fixture.insertLamel();
    auto view = fixture.showRow();
    ResizableLamelView *cell = view->cellForLamel(*middle.id);
    cell->textEditor()->setFocus();
    QTest::keyClicks(cell->textEditor(), "pending");
    QVERIFY(cell->hasPendingSave());

    auto unchanged = [&] {
        return view->cellForLamel(*middle.id) == cell && cell->hasPendingSave() &&
               cell->textEditor()->toPlainText() == QLatin1String("pending") &&
               cell->textEditor()->hasFocus();
    };

    // As another window's add button would ("+" here takes the focus to the new lamel).
    view->viewModel()->addLamel();
    QVERIFY(unchanged());
    const Lamel added = view->viewModel()->lamels().last();
    QCOMPARE(view->cellForLamel(*added.id)->x(), 3 * 310);

    view->viewModel()->deleteLamel(first);
    QVERIFY(unchanged());
    QCOMPARE(cell->x(), 0);
    QCOMPARE(view->cellForLamel(*last.id)->x(), 310);

    Lamel recoloured = *view->viewModel()->lamelWithId(last.id);
    recoloured.background = 0xFFE3E3;
    view->viewModel()->updateLamel(recoloured);
    QVERIFY(unchanged());
    QCOMPARE(view->cellForLamel(*last.id)->shownLamel().background, quint64(0xFFE3E3));

    QCOMPARE(fixture.storedLamel(*middle.id)->text, QString());
    view->flushPendingSaves();
    QCOMPARE(fixture.storedLamel(*middle.id)->text, QStringLiteral("pending"));
    QVERIFY(!cell->hasPendingSave());
}

void tst_LamelListView::addButtonAppendsAndIgnoresFailure()
{
    LamelViewsFixture fixture;
    const Lamel only = fixture.insertLamel();
    auto view = fixture.showRow();
    view->viewModel()->deleteLamel(only);
    QVERIFY(view->builtCells().isEmpty());
    QVERIFY(view->addButton()->isEnabled());

    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
    const QList<Lamel> &lamels = view->viewModel()->lamels();
    QCOMPARE(lamels.size(), 3);
    QCOMPARE(fixture.storedLamelCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(*lamels[i].id > *only.id);
        QCOMPARE(view->cellForLamel(*lamels[i].id)->x(), i * 310);
    }

    {
        WriteLock lock(fixture.databasePath());
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
    }
    QCOMPARE(view->viewModel()->lamels().size(), 3);
    QCOMPARE(view->builtCells().size(), 3);
    QVERIFY(view->errorBanner()->isHidden());
}

void tst_LamelListView::toolbarItemsShowTheTitleWholeAndGoWithTheView()
{
    LamelViewsFixture fixture;
    fixture.insertLamel();
    auto view = fixture.showRow();
    QPointer<QWidget> items = view->toolbarItems();
    auto *title = items->findChild<QLabel *>();
    QVERIFY(title);

    view->setTitle(QStringLiteral("<b>not bold</b>"));
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(title->text(), QStringLiteral("<b>not bold</b>"));
    view->setTitle(QString());
    QCOMPARE(title->text(), QString());

    // A long title gets its whole width wherever the window has room for it.
    const QString longTitle(120, QLatin1Char('W'));
    const int longTitleWidth = title->fontMetrics().horizontalAdvance(longTitle);
    view->setTitle(longTitle);
    QMainWindow window;
    auto *toolbar = window.addToolBar(QStringLiteral("main"));
    toolbar->addWidget(items);
    window.resize(longTitleWidth + 200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(title->width() >= longTitleWidth);
    QCOMPARE(title->text(), longTitle);

    // A title wider than the window neither widens it nor pushes the add button out of it.
    window.resize(300, 200);
    QTRY_COMPARE(window.width(), 300);
    QVERIFY(window.minimumSizeHint().width() <= 300);
    const QRect addButton(view->addButton()->mapTo(&window, QPoint(0, 0)),
                          view->addButton()->size());
    QVERIFY(window.rect().contains(addButton));
    QVERIFY(title->width() < longTitleWidth);
    QCOMPARE(title->text(), longTitle);
    // Title, then the flexible space, then the add button.
    auto *layout = qobject_cast<QHBoxLayout *>(items->layout());
    QCOMPARE(layout->itemAt(0)->widget(), title);
    QVERIFY(layout->itemAt(1)->spacerItem());
    QCOMPARE(layout->itemAt(2)->widget(), view->addButton());
    QVERIFY(!view->addButton()->icon().isNull());

    view.reset();
    QVERIFY(!items);
    toolbar->addAction(QStringLiteral("still works"));
    QTest::qWait(0);
}

void tst_LamelListView::loadFailureIsShown()
{
    LamelViewsFixture fixture;
    std::unique_ptr<LamelListView> view;
    {
        WriteLock lock(fixture.databasePath());
        view = std::make_unique<LamelListView>(
            new LamelListViewModel(fixture.panel(), fixture.dbWriter()));
    }
    view->show();
    QVERIFY(!view->errorBanner()->isHidden());
    QVERIFY2(view->errorBanner()->message().contains(QStringLiteral("in use by another program")),
             qPrintable(view->errorBanner()->message()));
    QVERIFY(view->builtCells().isEmpty());

    // The add button still works once the file is free again.
    view->addLamel();
    QCOMPARE(view->builtCells().size(), 1);
}

void tst_LamelListView::rightToLeftRowStartsAtTheRight_data()
{
    QTest::addColumn<int>("lamelCount");
    QTest::newRow("a row narrower than the view") << 2;
    QTest::newRow("a row wider than the view") << 8;
}

void tst_LamelListView::rightToLeftRowStartsAtTheRight()
{
    QFETCH(int, lamelCount);

    LamelViewsFixture fixture;
    for (int index = 0; index < lamelCount; ++index)
        fixture.insertLamel({}, 300, hexValue(backgroundColors()[index % 7]));
    auto view = fixture.showRow(QSize(1000, 400));
    view->setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<Lamel> &lamels = view->viewModel()->lamels();
    QWidget *viewport = view->scrollArea()->viewport();
    const QImage image = viewport->grab().toImage();

    // The first lamel stands at the right edge of the view, each next one to its left.
    int right = viewport->width();
    for (qsizetype index = 0; index < std::min<qsizetype>(lamelCount, 3); ++index) {
        ResizableLamelView *cell = view->cellForLamel(*lamels[index].id);
        QVERIFY(cell);
        const QRect shown(cell->mapTo(viewport, QPoint(0, 0)), cell->size());
        QCOMPARE(shown.right() + 1, right);
        right = shown.left();
        // The padding is on the right, the leading edge; the handle on the left, the trailing.
        const QColor colour = colorFromHex(lamels[index].background);
        QCOMPARE(image.pixelColor(shown.left() + 6, shown.center().y()).rgb(), colour.rgb());
        QVERIFY(image.pixelColor(shown.right() - 3, shown.center().y()).rgb() != colour.rgb());
        QCOMPARE(cell->resizeHandle()->geometry().left(), 0);
        const QRect editor = cell->textEditor()->geometry();
        QCOMPARE(editor.left(), ResizableLamelView::editorPadding);
        QCOMPARE(editor.right() + 1,
                 cell->width() - ResizableLamelView::padding - ResizableLamelView::editorPadding);
    }

    // The tool row too stands on the lamel's colour, the swatches from its right.
    ResizableLamelView *first = view->cellForLamel(*lamels[0].id);
    first->textEditor()->setFocus();
    QTRY_VERIFY(first->toolRow()->isVisible());
    QCOMPARE(first->toolRow()->geometry().left(), 0);
    QCOMPARE(first->toolRow()->geometry().right() + 1,
             first->width() - ResizableLamelView::padding);
    QCOMPARE(first->colorSwatches().first()->geometry().right() + 1,
             first->toolRow()->width() - ResizableLamelView::toolRowPadding);
    QVERIFY(first->trashButton()->x() < first->colorSwatches().last()->x());
}

QTEST_MAIN(tst_LamelListView)
#include "tst_LamelListView.moc"
