#include "views/DeleteConfirmationView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class tst_DeleteConfirmationView : public QObject
{
    Q_OBJECT

private slots:
    void asksAndRunsTheActionOnDelete();
};

void tst_DeleteConfirmationView::asksAndRunsTheActionOnDelete()
{
    int confirmed = 0;
    DeleteConfirmationView view([&confirmed] { ++confirmed; });
    view.show();

    const auto labels = view.findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("Delete this lamel?"));
    // One button only: dismissing the popover is the way not to delete.
    QCOMPARE(view.findChildren<QPushButton *>().size(), 1);
    QCOMPARE(view.deleteButton()->text(), QStringLiteral("Delete"));
    QCOMPARE(confirmed, 0);

    QTest::mouseClick(view.deleteButton(), Qt::LeftButton);
    QCOMPARE(confirmed, 1);
}

QTEST_MAIN(tst_DeleteConfirmationView)
#include "tst_DeleteConfirmationView.moc"
