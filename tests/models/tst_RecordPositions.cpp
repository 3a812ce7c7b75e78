#include "models/RecordPositions.h"
#include "storage/Panel.h"

#include <QRandomGenerator>
#include <QTest>

#include <optional>

namespace {

Panel panelWithId(std::optional<qint64> id)
{
    Panel panel;
    panel.id = id;
    return panel;
}

// What a search from the front finds.
qsizetype searchedPosition(const QList<Panel> &panels, const std::optional<qint64> &id)
{
    for (qsizetype position = 0; position < panels.size(); ++position) {
        if (panels.at(position).id == id)
            return position;
    }
    return -1;
}

} // namespace

class tst_RecordPositions : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatASearchFromTheFrontFinds_data();
    void findsWhatASearchFromTheFrontFinds();
};

void tst_RecordPositions::findsWhatASearchFromTheFrontFinds_data()
{
    QTest::addColumn<int>("distinctIds");
    QTest::addColumn<int>("withoutIdEvery");
    QTest::addColumn<int>("startSize");

    QTest::newRow("unique ids") << 100000 << 0 << 30;
    QTest::newRow("ids shared by several records") << 4 << 0 << 12;
    QTest::newRow("some records without an id") << 6 << 3 << 12;
    QTest::newRow("no record with an id") << 1 << 1 << 5;
    QTest::newRow("from an empty list") << 5 << 4 << 0;
}

// Records inserted (at the front, in the middle, at the end) and removed, one at a time, in a
// fixed pseudo-random order: after each change every id is found where a search from the
// front finds it, and an id that no record has is not found.
void tst_RecordPositions::findsWhatASearchFromTheFrontFinds()
{
    QFETCH(int, distinctIds);
    QFETCH(int, withoutIdEvery);
    QFETCH(int, startSize);

    QRandomGenerator random(20241214);
    const auto anyId = [&]() -> std::optional<qint64> {
        if (withoutIdEvery > 0 && random.bounded(withoutIdEvery) == 0)
            return std::nullopt;
        return qint64(random.bounded(distinctIds)) - 2; // some below zero
    };

    QList<Panel> panels;
    for (int index = 0; index < startSize; ++index)
        panels.append(panelWithId(anyId()));
    RecordPositions positions;
    positions.reset(panels);

    const auto check = [&](int step) {
        QList<std::optional<qint64>> ids{std::nullopt, qint64(distinctIds) + 5};
        for (const Panel &panel : std::as_const(panels))
            ids.append(panel.id);
        for (const std::optional<qint64> &id : std::as_const(ids)) {
            if (positions.positionOf(id) != searchedPosition(panels, id)) {
                QFAIL(qPrintable(QStringLiteral("step %1, id %2: found at %3, not %4")
                                     .arg(step)
                                     .arg(id ? QString::number(*id) : QStringLiteral("none"))
                                     .arg(positions.positionOf(id))
                                     .arg(searchedPosition(panels, id))));
            }
        }
    };
    check(0);

    for (int step = 1; step <= 300; ++step) {
        const bool insert = panels.size() < 2 || random.bounded(3) != 0;
        if (insert) {
            const int where = random.bounded(3);
            const qsizetype position = where == 0   ? 0
                                       : where == 1 ? panels.size()
                                                    : random.bounded(panels.size() + 1);
            panels.insert(position, panelWithId(anyId()));
            positions.inserted(panels, position);
        } else {
            const qsizetype position = random.bounded(panels.size());
            const std::optional<qint64> id = panels.takeAt(position).id;
            positions.removed(panels, position, id);
        }
        check(step);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_GUILESS_MAIN(tst_RecordPositions)
#include "tst_RecordPositions.moc"
