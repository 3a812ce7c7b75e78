// A window opens no larger than the screen has room for: here a 1600 by 1000 screen at twice
// the scale, 800 by 500 points, where the usual 900 by 600 would not fit.

#include "app/CheckForUpdatesViewModel.h"
#include "app/MainWindow.h"
#include "app/Updater.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void opensWithinTheScreen();
};

void tst_MainWindow::opensWithinTheScreen()
{
    const QSize available = QGuiApplication::primaryScreen()->availableSize();
    QCOMPARE(available, QSize(800, 500));

    Updater updater(QUrl(), QStringLiteral("1.0"));
    CheckForUpdatesViewModel updates(updater);
    MainWindow window(updates, updater);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(window.size(), QSize(800, 500));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.width() <= available.width());
    QVERIFY(window.height() <= available.height());
}

int main(int argc, char **argv)
{
    // The offscreen platform with one screen of 1600 by 1000 pixels, shown at twice the scale.
    QTemporaryDir directory;
    const QString screens = directory.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly))
        return EXIT_FAILURE;
    file.write(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1600, "height": 1000,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    tst_MainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainWindow.moc"
