#include "models/Debouncer.h"

#include <QElapsedTimer>
#include <QList>
#include <QTest>

#include <chrono>
#include <memory>

// Timing bounds are generous on purpose: the machines are shared, so only "not before about
// a second" and "within a few seconds" are checked, never a tight window.
namespace {
constexpr qint64 earliestRunMs = 900;
constexpr int patienceMs = 5000;
// For tests about what runs rather than when: keeps them quick.
constexpr std::chrono::milliseconds shortInterval{200};
} // namespace

class tst_Debouncer : public QObject
{
    Q_OBJECT

private slots:
    void burstRunsOnlyItsLastAction_data();
    void burstRunsOnlyItsLastAction();
    void callAfterARunRunsAgain();
    void burstWithoutPauseRunsWithinTheMaximumWait();
    void destroyedBeforeDeadlineRunsNothing();
    void flush_data();
    void flush();
    void actionMayDebounceAgain_data();
    void actionMayDebounceAgain();
    void actionMayFlushItsOwnDebouncer();
};

void tst_Debouncer::burstRunsOnlyItsLastAction_data()
{
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("gapMs");

    QTest::newRow("one call") << 1 << 0;
    QTest::newRow("three calls 400 ms apart") << 3 << 400;
    QTest::newRow("ten calls at once") << 10 << 0;
}

void tst_Debouncer::burstRunsOnlyItsLastAction()
{
    QFETCH(int, calls);
    QFETCH(int, gapMs);

    Debouncer debouncer;
    QList<int> ran;
    QElapsedTimer sinceLastCall;
    qint64 lastRunAfterMs = -1;
    for (int call = 0; call < calls; ++call) {
        if (call > 0 && gapMs > 0)
            QTest::qWait(gapMs);
        debouncer.debounce([&ran, &sinceLastCall, &lastRunAfterMs, call] {
            ran.append(call);
            lastRunAfterMs = sinceLastCall.elapsed();
        });
        sinceLastCall.start();
        QVERIFY(debouncer.hasPendingAction());
    }
    QVERIFY2(ran.isEmpty(), "an action ran before a quiet interval had passed");

    QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 1, patienceMs);
    QCOMPARE(ran.first(), calls - 1);
    QVERIFY2(lastRunAfterMs >= earliestRunMs, qPrintable(QString::number(lastRunAfterMs)));
    QVERIFY(!debouncer.hasPendingAction());

    // Nothing else is left to run.
    QTest::qWait(300);
    QCOMPARE(ran.size(), 1);
}

void tst_Debouncer::callAfterARunRunsAgain()
{
    Debouncer debouncer;
    int firstRuns = 0;
    int secondRuns = 0;
    debouncer.debounce([&firstRuns] { ++firstRuns; });
    QTRY_COMPARE_WITH_TIMEOUT(firstRuns, 1, patienceMs);

    QElapsedTimer sinceCall;
    qint64 secondRunAfterMs = -1;
    debouncer.debounce([&] {
        ++secondRuns;
        secondRunAfterMs = sinceCall.elapsed();
    });
    sinceCall.start();
    QTRY_COMPARE_WITH_TIMEOUT(secondRuns, 1, patienceMs);
    QVERIFY2(secondRunAfterMs >= earliestRunMs, qPrintable(QString::number(secondRunAfterMs)));
    QCOMPARE(firstRuns, 1);
}

// Typing that never pauses for the interval is still stored every few seconds. The calls come
// far quicker than the interval, so without the maximum wait nothing would run until they end.
void tst_Debouncer::burstWithoutPauseRunsWithinTheMaximumWait()
{
    const std::chrono::milliseconds maximumWait = 3 * shortInterval;
    Debouncer debouncer(shortInterval, maximumWait);
    int callsMade = 0;
    QList<int> ranWithCallsMade;
    QElapsedTimer burst;
    burst.start();
    while (burst.elapsed() < 6 * maximumWait.count()) {
        const int call = ++callsMade;
        debouncer.debounce([&ranWithCallsMade, &callsMade, call] {
            // What runs is the latest action handed over, never an older one.
            QCOMPARE(call, callsMade);
            ranWithCallsMade.append(call);
        });
        QTest::qWait(int(shortInterval.count() / 5));
    }
    QVERIFY2(ranWithCallsMade.size() >= 2,
             qPrintable(QStringLiteral("%1 runs during the burst").arg(ranWithCallsMade.size())));
    QVERIFY(debouncer.hasPendingAction());

    // The burst's last action still runs once the calls stop.
    QTRY_COMPARE_WITH_TIMEOUT(ranWithCallsMade.constLast(), callsMade, patienceMs);
    QVERIFY(!debouncer.hasPendingAction());
}

void tst_Debouncer::destroyedBeforeDeadlineRunsNothing()
{
    auto debouncer = std::make_unique<Debouncer>();
    bool ran = false;
    debouncer->debounce([&ran] { ran = true; });
    QTest::qWait(500);
    debouncer.reset();

    QTest::qWait(1000);
    QVERIFY(!ran);
}

void tst_Debouncer::flush_data()
{
    QTest::addColumn<bool>("debounceFirst");
    QTest::addColumn<bool>("waitForTheTimer");
    QTest::addColumn<int>("runsAfterFlush");

    QTest::newRow("pending action runs at once") << true << false << 1;
    QTest::newRow("nothing ever pending") << false << false << 0;
    QTest::newRow("action already run by the timer") << true << true << 1;
}

void tst_Debouncer::flush()
{
    QFETCH(bool, debounceFirst);
    QFETCH(bool, waitForTheTimer);
    QFETCH(int, runsAfterFlush);

    Debouncer debouncer(shortInterval);
    int runs = 0;
    if (debounceFirst)
        debouncer.debounce([&runs] { ++runs; });
    if (waitForTheTimer)
        QTRY_COMPARE_WITH_TIMEOUT(runs, 1, patienceMs);

    debouncer.flush();
    QCOMPARE(runs, runsAfterFlush);
    QVERIFY(!debouncer.hasPendingAction());

    // The deadline that a flushed action had must not run it a second time.
    QTest::qWait(3 * shortInterval.count());
    QCOMPARE(runs, runsAfterFlush);
}

void tst_Debouncer::actionMayDebounceAgain_data()
{
    QTest::addColumn<bool>("runByFlush");

    QTest::newRow("run by the timer") << false;
    QTest::newRow("run by flush") << true;
}

void tst_Debouncer::actionMayDebounceAgain()
{
    QFETCH(bool, runByFlush);

    Debouncer debouncer(shortInterval);
    int firstRuns = 0;
    int followUpRuns = 0;
    debouncer.debounce([&] {
        ++firstRuns;
        debouncer.debounce([&followUpRuns] { ++followUpRuns; });
    });
    if (runByFlush)
        debouncer.flush();
    QTRY_COMPARE_WITH_TIMEOUT(firstRuns, 1, patienceMs);

    // The action scheduled from inside the first one stays pending and runs in its turn.
    QVERIFY(debouncer.hasPendingAction());
    QCOMPARE(followUpRuns, 0);
    QTRY_COMPARE_WITH_TIMEOUT(followUpRuns, 1, patienceMs);
    QCOMPARE(firstRuns, 1);
    QVERIFY(!debouncer.hasPendingAction());
}

void tst_Debouncer::actionMayFlushItsOwnDebouncer()
{
    Debouncer debouncer(shortInterval);
    int runs = 0;
    debouncer.debounce([&] {
        ++runs;
        debouncer.flush();
    });
    debouncer.flush();
    QCOMPARE(runs, 1);
    QVERIFY(!debouncer.hasPendingAction());
}

QTEST_GUILESS_MAIN(tst_Debouncer)
#include "tst_Debouncer.moc"
