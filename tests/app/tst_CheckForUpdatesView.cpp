#include "app/CheckForUpdatesView.h"
#include "app/CheckForUpdatesViewModel.h"
#include "app/Updater.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// A build without a feed: its checks need no network and finish on the next turn of the
// event loop, which is all these tests need of a check.
class tst_CheckForUpdatesView : public QObject
{
    Q_OBJECT

private slots:
    void modelTakesTheCurrentValue_data();
    void modelTakesTheCurrentValue();
    void modelFollowsTheUpdater();
    void itemIsEnabledExactlyWhileChecksMayStart();
    void choosingTheItemStartsACheck();
    void windowsShareOneModel();
};

void tst_CheckForUpdatesView::modelTakesTheCurrentValue_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("updater not started") << false;
    QTest::newRow("updater started") << true;
}

void tst_CheckForUpdatesView::modelTakesTheCurrentValue()
{
    QFETCH(bool, started);
    Updater updater(QUrl(), QStringLiteral("1.0.0"));
    if (started)
        updater.start();

    CheckForUpdatesViewModel model(updater);
    QCOMPARE(model.canCheckForUpdates(), started);

    CheckForUpdatesView item(model, updater);
    QCOMPARE(item.isEnabled(), started);
}

void tst_CheckForUpdatesView::modelFollowsTheUpdater()
{
    Updater updater(QUrl(), QStringLiteral("1.0.0"));
    CheckForUpdatesViewModel model(updater);
    QSignalSpy changes(&model, &CheckForUpdatesViewModel::canCheckForUpdatesChanged);

    updater.start();
    QVERIFY(model.canCheckForUpdates());
    updater.checkForUpdates();
    QVERIFY(!model.canCheckForUpdates());
    QTRY_VERIFY(model.canCheckForUpdates());
    QCOMPARE(changes.size(), 3);

    // Every write is announced, also one that keeps the value.
    model.setCanCheckForUpdates(true);
    QCOMPARE(changes.size(), 4);
    QCOMPARE(changes.constLast().at(0).toBool(), true);
}

void tst_CheckForUpdatesView::itemIsEnabledExactlyWhileChecksMayStart()
{
    Updater updater(QUrl(), QStringLiteral("1.0.0"));
    CheckForUpdatesViewModel model(updater);
    CheckForUpdatesView item(model, updater);
    QCOMPARE(item.text(), QStringLiteral("Check for Updates\u2026"));
    QVERIFY(!item.isEnabled());

    // The flag changes with no action of the user; the item follows.
    updater.start();
    QVERIFY(item.isEnabled());
    model.setCanCheckForUpdates(false);
    QVERIFY(!item.isEnabled());
    model.setCanCheckForUpdates(true);
    QVERIFY(item.isEnabled());
}

void tst_CheckForUpdatesView::choosingTheItemStartsACheck()
{
    Updater updater(QUrl(), QStringLiteral("1.0.0"));
    updater.start();
    CheckForUpdatesViewModel model(updater);
    CheckForUpdatesView item(model, updater);
    QSignalSpy finished(&updater, &Updater::checkFinished);
    QMenu menu;
    menu.addAction(&item);

    item.trigger();
    QVERIFY(!item.isEnabled());
    // A disabled item cannot start a second check.
    item.trigger();
    QVERIFY(finished.wait(5000));
    QTRY_VERIFY(item.isEnabled());
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
}

void tst_CheckForUpdatesView::windowsShareOneModel()
{
    Updater updater(QUrl(), QStringLiteral("1.0.0"));
    CheckForUpdatesViewModel model(updater);
    CheckForUpdatesView firstWindowItem(model, updater);
    CheckForUpdatesView secondWindowItem(model, updater);

    updater.start();
    QVERIFY(firstWindowItem.isEnabled());
    QVERIFY(secondWindowItem.isEnabled());
    secondWindowItem.trigger();
    QVERIFY(!firstWindowItem.isEnabled());
    QVERIFY(!secondWindowItem.isEnabled());
    QTRY_VERIFY(firstWindowItem.isEnabled() && secondWindowItem.isEnabled());
}

QTEST_MAIN(tst_CheckForUpdatesView)
#include "tst_CheckForUpdatesView.moc"
