#include "app/StandardShortcuts.h"

#include <QTest>

class TestStandardShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void usualKeyJoinsTheDesktopsBindings_data();
    void usualKeyJoinsTheDesktopsBindings();
};

void TestStandardShortcuts::usualKeyJoinsTheDesktopsBindings_data()
{
    QTest::addColumn<QList<QKeySequence>>("desktopBindings");
    QTest::addColumn<QList<QKeySequence>>("expected");

    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    QTest::newRow("a scheme without keys for it") << QList<QKeySequence>{} << QList{ctrlW};
    QTest::newRow("a scheme binding it elsewhere") << QList{ctrlF4} << QList{ctrlF4, ctrlW};
    QTest::newRow("a scheme that has it") << QList{ctrlW, ctrlF4} << QList{ctrlW, ctrlF4};
}

void TestStandardShortcuts::usualKeyJoinsTheDesktopsBindings()
{
    QFETCH(QList<QKeySequence>, desktopBindings);
    QFETCH(QList<QKeySequence>, expected);
    QCOMPARE(standardShortcuts(desktopBindings, QKeySequence(Qt::CTRL | Qt::Key_W)), expected);
}

QTEST_APPLESS_MAIN(TestStandardShortcuts)
#include "tst_StandardShortcuts.moc"
