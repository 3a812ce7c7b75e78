#include "models/UnstoredNotes.h"

#include "StoredRows.h"
#include "TemporaryDatabase.h"
#include "ThrownModelError.h"
#include "WriteLock.h"
#include "models/LamelListViewModel.h"
#include "models/PanelListViewModel.h"
#include "models/UnstoredChangeRetries.h"

#include <QTest>

#include <memory>
#include <optional>

namespace {

Lamel typed(Lamel lamel, const QString &text)
{
    lamel.text = text;
    return lamel;
}

} // namespace

// What the file refused, as the question before quitting counts it and the copy left at the
// end holds it.
class tst_UnstoredNotes : public QObject
{
    Q_OBJECT

private slots:
    void refusedChangesAreToldAndCopied_data();
    void refusedChangesAreToldAndCopied();
};

void tst_UnstoredNotes::refusedChangesAreToldAndCopied_data()
{
    // Changes, each a word: "text1" the first lamel of the first panel typed into, "text2" its
    // second, "other" the first lamel of the second panel, "delete2" the second lamel deleted,
    // "rename" the first panel renamed to "Renamed".
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("copied"); // sections of the copy, in order
    QTest::addColumn<QStringList>("notCopied");

    const QString why = QStringLiteral(": the notes file is in use by another program.");
    QTest::newRow("one text") << QStringList{"text1"}
                              << "1 lamel in 1 panel has changes that could not be saved" + why
                              << QStringList{"== Lamel 1 of the panel \"Work\" ==\ntyped 1\n"}
                              << QStringList{};
    QTest::newRow("two texts of one panel")
        << QStringList{"text2", "text1"}
        << "2 lamels in 1 panel have changes that could not be saved" + why
        << QStringList{"== Lamel 1 of the panel \"Work\" ==\ntyped 1\n",
                       "== Lamel 2 of the panel \"Work\" ==\ntyped 2\n"}
        << QStringList{};
    QTest::newRow("texts of two panels")
        << QStringList{"other", "text1"}
        << "2 lamels in 2 panels have changes that could not be saved" + why
        << QStringList{"== Lamel 1 of the panel \"Work\" ==\ntyped 1\n",
                       "== Lamel 1 of the panel \"Home\" ==\ntyped at home\n"}
        << QStringList{};
    // A deletion leaves no text to copy: the lamel is still in the file.
    QTest::newRow("a text and a deletion")
        << QStringList{"text1", "delete2"}
        << "2 lamels in 1 panel have changes that could not be saved" + why
        << QStringList{"== Lamel 1 of the panel \"Work\" ==\ntyped 1\n"} << QStringList{"Lamel 2"};
    QTest::newRow("a panel renamed")
        << QStringList{"rename"} << "1 panel has changes that could not be saved" + why
        << QStringList{"== New title of a panel ==\nRenamed\n"} << QStringList{"== Lamel"};
    // The text goes under the title the panel has now.
    QTest::newRow("a text, then its panel renamed")
        << QStringList{"text1", "rename"}
        << "1 lamel in 1 panel and 1 panel have changes that could not be saved" + why
        << QStringList{"== Lamel 1 of the panel \"Renamed\" ==\ntyped 1\n",
                       "== New title of a panel ==\nRenamed\n"}
        << QStringList{"\"Work\""};
}

void tst_UnstoredNotes::refusedChangesAreToldAndCopied()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, summary);
    QFETCH(QStringList, copied);
    QFETCH(QStringList, notCopied);

    TemporaryDatabase database;
    const QList<qint64> panelIds = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    StoredRows::insertLamels(database.raw(), panelIds.at(0), {"first", "second"});
    StoredRows::insertLamels(database.raw(), panelIds.at(1), {"at home"});
    auto panels = std::make_unique<PanelListViewModel>(database.handle());
    auto work = std::make_unique<LamelListViewModel>(panels->panels().at(0), database.handle());
    auto home = std::make_unique<LamelListViewModel>(panels->panels().at(1), database.handle());
    QVERIFY(UnstoredChangeRetries::unstoredNotes().isEmpty());

    std::optional<WriteLock> lock(std::in_place, database.filePath());
    for (const QString &change : std::as_const(changes)) {
        std::optional<ModelError> error;
        if (change == QLatin1String("text1"))
            error = thrownModelError(
                [&] { work->updateLamel(typed(work->lamels().at(0), "typed 1")); });
        else if (change == QLatin1String("text2"))
            error = thrownModelError(
                [&] { work->updateLamel(typed(work->lamels().at(1), "typed 2")); });
        else if (change == QLatin1String("other"))
            error = thrownModelError(
                [&] { home->updateLamel(typed(home->lamels().at(0), "typed at home")); });
        else if (change == QLatin1String("delete2"))
            error = thrownModelError([&] { work->deleteLamel(work->lamels().at(1)); });
        else if (change == QLatin1String("rename"))
            error = thrownModelError([&] {
                Panel renamed = panels->panels().at(0);
                renamed.title = QStringLiteral("Renamed");
                panels->updatePanel(renamed);
            });
        QVERIFY(error && error->changeKept());
    }
    // As the program ends: the windows and their models are gone, the kept lists are not.
    work.reset();
    home.reset();
    if (!changes.contains(QStringLiteral("rename")))
        panels.reset();

    const UnstoredNotes notes = UnstoredChangeRetries::unstoredNotes();
    QCOMPARE(notes.summary(), summary);
    const QString copy = notes.plainText(QStringLiteral("/home/someone/notes.sqlite"),
                                         QDateTime(QDate(2026, 12, 14), QTime(15, 30)));
    QVERIFY2(copy.startsWith(QStringLiteral(
                 "Lamels could not save this text into its notes file /home/someone/notes.sqlite "
                 "before it ended, on 2026-12-14 15:30:00: the notes file is in use by another "
                 "program.\n")),
             qPrintable(copy));
    qsizetype from = 0;
    for (const QString &section : std::as_const(copied)) {
        const qsizetype at = copy.indexOf(section, from);
        QVERIFY2(at >= 0, qPrintable(section + QStringLiteral(" in:\n") + copy));
        from = at + section.size();
    }
    for (const QString &absent : std::as_const(notCopied))
        QVERIFY2(!copy.contains(absent), qPrintable(copy));

    lock.reset();
    PanelListViewModel::storeUnstoredChanges();
    QVERIFY(UnstoredChangeRetries::unstoredNotes().isEmpty());
}

QTEST_GUILESS_MAIN(tst_UnstoredNotes)
#include "tst_UnstoredNotes.moc"
