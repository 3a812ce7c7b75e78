// The window on a 1600 by 1000 screen at twice the scale, 800 by 500 points.

#include "app/CheckForUpdatesViewModel.h"
#include "app/MainWindow.h"
#include "app/Updater.h"
#include "models/PanelListViewModel.h"
#include "views/ContentView.h"
#include "views/PanelListView.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void opensWithinTheScreen();
    void tabGoesFromTheToolbarToTheSidebar();
};

// Opens no larger than the screen has room for, where the usual 900 by 600 would not fit.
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

// The window opens with the focus in the sidebar. The toolbar is added to the window after its
// content, and a new panel's items after that again; still Tab reaches them, in the order they
// are shown, before the sidebar.
void tst_MainWindow::tabGoesFromTheToolbarToTheSidebar()
{
    Updater updater(QUrl(), QStringLiteral("1.0"));
    CheckForUpdatesViewModel updates(updater);
    MainWindow window(updates, updater);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ContentView *content = window.contentView();
    QCOMPARE(window.focusWidget(), content->sidebarList());

    QToolButton *toggle = nullptr;
    for (QToolButton *button : window.findChildren<QToolButton *>()) {
        if (button->defaultAction() == content->sidebarToggleAction())
            toggle = button;
    }
    QVERIFY(toggle);

    const auto tabGoesThroughTheToolbar = [&](const char *when) {
        QWidget *addButton = nullptr;
        for (QToolButton *button : window.findChildren<QToolButton *>()) {
            if (button->isVisible() && button->accessibleName() == QStringLiteral("Add Lamel"))
                addButton = button;
        }
        QVERIFY2(addButton, when);

        window.activateWindow();
        toggle->setFocus(Qt::OtherFocusReason);
        QVERIFY2(toggle->hasFocus(), when);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(addButton->hasFocus(), when);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(content->sidebarList()->hasFocus(), when);
    };
    tabGoesThroughTheToolbar("at the start");
    if (QTest::currentTestFailed())
        return;
    content->viewModel()->addPanel();
    tabGoesThroughTheToolbar("after another panel is shown");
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
