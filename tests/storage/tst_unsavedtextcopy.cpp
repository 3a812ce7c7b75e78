#include "PermissionBits.h"
#include "storage/DatabaseErrors.h"
#include "storage/UnsavedTextCopy.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

QString contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_UnsavedTextCopy : public QObject
{
    Q_OBJECT

private slots:
    void copyIsPrivateWholeAndNamedByItsMoment();
    void failureNamesTheFileAndLeavesNothing();
};

void tst_UnsavedTextCopy::copyIsPrivateWholeAndNamedByItsMoment()
{
    QTemporaryDir folder;
    const QString notesFile = folder.filePath(QStringLiteral("db.sqlite"));
    const QDateTime moment(QDate(2026, 12, 14), QTime(15, 30, 0));
    QFile other(folder.filePath(QStringLiteral("notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    UnsavedTextCopy copy(notesFile);
    QCOMPARE(copy.path(), QString());
    copy.write(QStringLiteral("first words\n"), moment);
    QCOMPARE(copy.path(), folder.filePath(QStringLiteral("unsaved-2026-12-14T15-30-00.txt")));
    QCOMPARE(permissionBits(copy.path()), 0600);
    QCOMPARE(contents(copy.path()), QStringLiteral("first words\n"));

    // A later write of the same end replaces it, whatever the moment.
    copy.write(QStringLiteral("more words, ä\n"), moment.addSecs(5));
    QCOMPARE(copy.path(), folder.filePath(QStringLiteral("unsaved-2026-12-14T15-30-00.txt")));
    QCOMPARE(contents(copy.path()), QStringLiteral("more words, ä\n"));

    // Another run's copy of the same second keeps the first one.
    UnsavedTextCopy another(notesFile);
    another.write(QStringLiteral("another run\n"), moment);
    QCOMPARE(another.path(), folder.filePath(QStringLiteral("unsaved-2026-12-14T15-30-00-2.txt")));
    UnsavedTextCopy earlier(notesFile);
    earlier.write(QStringLiteral("a day before\n"), moment.addDays(-1));

    QStringList copies = UnsavedTextCopy::existingCopies(notesFile);
    QCOMPARE(copies.size(), 3);
    QCOMPARE(copies.takeFirst(), earlier.path());
    std::sort(copies.begin(), copies.end());
    QCOMPARE(copies, (QStringList{another.path(), copy.path()}));
    // Only the copies, never half a copy.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 4);

    another.remove();
    QCOMPARE(another.path(), QString());
    QCOMPARE(UnsavedTextCopy::existingCopies(notesFile),
             (QStringList{earlier.path(), copy.path()}));
}

void tst_UnsavedTextCopy::failureNamesTheFileAndLeavesNothing()
{
    QTemporaryDir folder;
    const QString gone = folder.filePath(QStringLiteral("gone"));
    UnsavedTextCopy copy(gone + QStringLiteral("/db.sqlite"));
    try {
        copy.write(QStringLiteral("words"), QDateTime(QDate(2026, 12, 14), QTime(15, 30, 0)));
        QFAIL("the copy was written into a folder that does not exist");
    } catch (const DatabaseError &error) {
        QVERIFY2(
            error.description().contains(gone + QStringLiteral("/unsaved-2026-12-14T15-30-00.txt")),
            qPrintable(error.description()));
    }
    QCOMPARE(copy.path(), QString());
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(tst_UnsavedTextCopy)
#include "tst_unsavedtextcopy.moc"
