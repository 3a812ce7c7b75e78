// Renders a window of three panels, one of them being renamed and one with a title too long
// for the sidebar, beside the detail of its lamels, in a light and a dark palette, and checks
// the parts that the eye would look for. With LAMELS_SCREENSHOT set to a file name, each
// picture is saved there to be looked at, the palette's name put before the suffix
// (shot.png: shot-light.png, shot-dark.png).

#include "ContentViewTesting.h"
#include "StoredRows.h"
#include "TemporaryDatabase.h"
#include "models/LamelListViewModel.h"
#include "views/ContentView.h"
#include "views/LamelListView.h"
#include "views/SidebarRowColors.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

using namespace ContentViewTesting;

class tst_ContentViewScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void threePanelsOneRenaming_data();
    void threePanelsOneRenaming();
};

void tst_ContentViewScreenshot::threePanelsOneRenaming_data()
{
    QTest::addColumn<QPalette>("palette");

    QTest::newRow("light") << QApplication::palette();
    QTest::newRow("dark") << darkPalette();
}

void tst_ContentViewScreenshot::threePanelsOneRenaming()
{
    QFETCH(QPalette, palette);
    const PaletteInUse inUse(palette);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(
        database.raw(),
        {"Work", "Reading list", "Holidays in the mountains with the whole family"});
    StoredRows::insertLamels(database.raw(), ids.at(1),
                             {QStringLiteral("Novels\n- Middlemarch\n- The Leopard"),
                              QStringLiteral("Essays\n- Montaigne"), QStringLiteral("Later")});

    QMainWindow window;
    auto *content = new ContentView(database.handle());
    window.setCentralWidget(content);
    QToolBar *toolbar = window.addToolBar(QStringLiteral("Main"));
    toolbar->setMovable(false);
    toolbar->addWidget(content->toolbarContent());
    window.resize(1100, 480);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QLineEdit *renaming = startRename(*content, ids.at(1));
    QVERIFY(renaming);
    QCOMPARE(content->detail()->viewModel()->panel().id, ids.at(1));

    const QImage image = window.grab().toImage();
    if (const QByteArray path = qgetenv("LAMELS_SCREENSHOT"); !path.isEmpty()) {
        const QFileInfo file(QString::fromLocal8Bit(path));
        QVERIFY(image.save(file.path() + u'/' + file.completeBaseName() + u'-' +
                           QString::fromLatin1(QTest::currentDataTag()) + u'.' + file.suffix()));
    }

    // The renaming row is selected and shows its field; the others show their titles.
    QVERIFY(isRowSelected(*content, ids.at(1)));
    QVERIFY(renaming->isVisible());
    QVERIFY(!renameField(*content, ids.at(0)));
    QVERIFY(!renameField(*content, ids.at(2)));
    const QPoint insideSelection =
        renaming->mapTo(&window, QPoint(renaming->width() - 3, renaming->height() / 2));
    QCOMPARE(image.pixelColor(insideSelection),
             SidebarRowColors::from(content->sidebarList()->palette()).selection);
    QCOMPARE(content->sidebar()->width(), 250);
}

QTEST_MAIN(tst_ContentViewScreenshot)
#include "tst_ContentViewScreenshot.moc"
