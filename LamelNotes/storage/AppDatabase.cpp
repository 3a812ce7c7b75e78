#include "storage/AppDatabase.h"

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseErrors.h"
#include "storage/TableDefinition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(const QString &)> &fatalErrorReporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}

// Creates path and any missing parents, each new one readable by its owner only: these are
// private notes.
void makePrivateDirectory(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (info.exists())
        throw DatabaseError(QStringLiteral("%1 exists and is not a directory").arg(path));
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath())
        makePrivateDirectory(parent);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QDir().mkdir(path, ownerOnly) && !QFileInfo(path).isDir())
        throw DatabaseError(QStringLiteral("could not create the directory %1").arg(path));
}

// For a file that exists and stays as it is.
DatabaseError cannotOpen(const QString &path, const QString &reason)
{
    return DatabaseError(
        QStringLiteral("Cannot open the notes file %1: %2. It has not been changed.")
            .arg(path, reason));
}

QString systemReason(int error)
{
    QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    return reason;
}

// Creates the notes file owner-only when it is missing; SQLite gives its -wal and -shm the
// file's mode. A link at the file's own place is refused, as is anything but a regular file
// that the user may read and write: each with the reason, before SQLite sees it. Links in the
// directories above are the user's own business and followed.
void prepareNotesFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int created =
        ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (created >= 0) {
        ::close(created);
        return;
    }
    if (errno != EEXIST)
        throw DatabaseError(
            QStringLiteral("Cannot create the notes file %1: %2.").arg(path, systemReason(errno)));
    // An existing file is only looked at: closing a descriptor of it would drop every lock
    // that this process holds on it.
    struct stat status
    {
    };
    if (::lstat(name.constData(), &status) != 0)
        throw cannotOpen(path, systemReason(errno));
    if (S_ISLNK(status.st_mode))
        throw cannotOpen(path, QStringLiteral("it is a symbolic link, not a file"));
    if (S_ISDIR(status.st_mode))
        throw cannotOpen(path, QStringLiteral("it is a directory"));
    if (!S_ISREG(status.st_mode))
        throw cannotOpen(path, QStringLiteral("it is not a regular file"));
    if (::access(name.constData(), R_OK | W_OK) != 0)
        throw cannotOpen(path, systemReason(errno));
}

// For a file that is left as it was.
DatabaseError refused(const QString &path, const QString &why)
{
    return DatabaseError(QStringLiteral("The file %1 %2. It has not been changed.").arg(path, why));
}

DatabaseError refused(const QString &path, const SQLite::Exception &error)
{
    switch (error.getErrorCode()) {
    case SQLITE_NOTADB:
        return refused(path,
                       QStringLiteral("is not a Lamels notes file: it is not an SQLite database"));
    case SQLITE_CORRUPT:
        return refused(path, QStringLiteral("is damaged"));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return refused(path, QStringLiteral("is in use by another program"));
    default:
        return refused(
            path, QStringLiteral("could not be read (%1)").arg(QString::fromUtf8(error.what())));
    }
}

// Reads the file through a connection that cannot write: it must be empty or hold our
// bookkeeping table, and pass SQLite's quick check. Without a log to replay, the file alone
// holds everything: read as unchanging, it takes no lock and gets no companion files.
void checkIsIntactNotesFile(const QString &path, bool replayLog)
{
    std::string name = path.toStdString();
    int flags = SQLite::OPEN_READONLY;
    if (!replayLog) {
        name =
            QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString() + "?immutable=1";
        flags |= SQLite::OPEN_URI;
    }
    SQLite::Database file(name, flags);
    SQLite::Statement schema(file, "SELECT count(*), count(CASE WHEN type = 'table' AND name = ? "
                                   "THEN 1 END) FROM sqlite_master");
    schema.bind(1, DatabaseMigrator::bookkeepingTableName);
    schema.executeStep();
    const bool hasSchema = schema.getColumn(0).getInt64() > 0;
    const bool hasBookkeeping = schema.getColumn(1).getInt64() > 0;
    if (hasSchema && !hasBookkeeping)
        throw refused(path, QStringLiteral("is not a Lamels notes file: it holds another "
                                           "program's tables"));
    if (file.execAndGet("PRAGMA quick_check").getString() != "ok")
        throw refused(path, QStringLiteral("is damaged"));
}

// Refuses a file that is neither new nor ours, or that is damaged, before anything is
// written: the file stays as it was, and no -wal or -shm is left beside it.
void checkNotesFile(const QString &path)
{
    const QString log = path + QStringLiteral("-wal");
    const QString index = path + QStringLiteral("-shm");
    const bool logHasFrames = QFileInfo(log).size() > 0;
    if (QFileInfo(path).size() == 0 && !logHasFrames)
        return; // new
    // A log left by a crashed run is read through, which may create the -shm.
    const bool indexExisted = QFileInfo::exists(index);
    try {
        checkIsIntactNotesFile(path, logHasFrames);
    } catch (const SQLite::Exception &error) {
        if (!indexExisted)
            QFile::remove(index);
        throw refused(path, error);
    } catch (...) {
        if (!indexExisted)
            QFile::remove(index);
        throw;
    }
}

// A second program on the file would overwrite the first one's text. The single-instance
// socket keeps a second start in the same session out; this lock, beside the file, keeps out
// one that cannot see that socket: another machine sharing the home, or another runtime
// directory. A lock whose holder on this machine has ended is taken over.
std::unique_ptr<QLockFile> lockDatabaseDirectory(const QString &applicationDataDirectory)
{
    if (applicationDataDirectory.isEmpty())
        throw DatabaseError(QStringLiteral("no directory for application data was found"));
    makePrivateDirectory(QDir(applicationDataDirectory).filePath(QStringLiteral("Database")));
    const QString path = AppDatabase::lockFilePath(applicationDataDirectory);
    auto lock = std::make_unique<QLockFile>(path);
    // Only a holder that has ended makes the lock stale, however long it has run.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    qint64 process = 0;
    QString host;
    QString application;
    if (lock->error() == QLockFile::LockFailedError &&
        lock->getLockInfo(&process, &host, &application)) {
        QString message = QStringLiteral("The notes file %1 is in use by %2, process %3 on host "
                                         "%4. It has not been changed.")
                              .arg(AppDatabase::databaseFilePath(applicationDataDirectory),
                                   application, QString::number(process), host);
        // A holder on another machine cannot be seen to have ended.
        if (host != QSysInfo::machineHostName())
            message += QStringLiteral(" If that program has ended there, remove %1 and start "
                                      "again.")
                           .arg(path);
        throw DatabaseError(message);
    }
    throw DatabaseError(QStringLiteral("Cannot take the lock %1 of the notes file: %2.")
                            .arg(path, lock->error() == QLockFile::PermissionError
                                           ? QStringLiteral("permission denied")
                                           : QStringLiteral("it could not be created or read")));
}

DatabaseHandle openMigratedDatabase(const QString &applicationDataDirectory)
{
    const QString path = AppDatabase::databaseFilePath(applicationDataDirectory);
    prepareNotesFile(path);
    checkNotesFile(path);
    try {
        return DatabaseHandle::open(path);
    } catch (const SQLite::Exception &error) {
        throw DatabaseError(QStringLiteral("Cannot open the notes file %1: %2.")
                                .arg(path, QString::fromUtf8(error.what())));
    }
}

} // namespace

AppDatabase::AppDatabase(const QString &applicationDataDirectory)
    : m_lock(lockDatabaseDirectory(applicationDataDirectory)),
      dbWriter(openMigratedDatabase(applicationDataDirectory))
{
    dbWriter.writeOutsideTransaction([](DatabaseConnection &connection) {
        DatabaseMigrator(schemaMigrations()).migrate(connection);
    });
}

AppDatabase::~AppDatabase()
{
    close();
}

void AppDatabase::close()
{
    dbWriter.close();
    m_lock.reset();
}

AppDatabase &AppDatabase::shared()
{
    static AppDatabase *instance = [] {
        try {
            return new AppDatabase(defaultApplicationDataDirectory());
        } catch (const std::exception &error) {
            const QString message =
                QStringLiteral("Unresolved error: %1").arg(QString::fromUtf8(error.what()));
            // Written as it is rather than through the logging category: this one line is how
            // a failed start answers, and no logging rule or message pattern may drop or
            // reword it.
            std::fprintf(stderr, "%s\n", qUtf8Printable(message));
            std::fflush(stderr);
            if (fatalErrorReporter())
                fatalErrorReporter()(message);
            std::exit(EXIT_FAILURE);
        }
    }();
    return *instance;
}

void AppDatabase::setFatalErrorReporter(std::function<void(const QString &)> reporter)
{
    fatalErrorReporter() = std::move(reporter);
}

void AppDatabase::checkpoint() const
{
    // SQLite answers a checkpoint that a reader kept from finishing with a row whose first
    // column is 1, not with an error.
    const DatabaseValue busy = dbWriter.writeOutsideTransaction([](DatabaseConnection &connection) {
        return connection.scalar("PRAGMA wal_checkpoint(TRUNCATE)");
    });
    if (busy != DatabaseValue(qint64(0)))
        throw DatabaseError(QStringLiteral(
            "could not fold the write-ahead log into the database file: the database is busy"));
}

QString AppDatabase::defaultApplicationDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppDatabase::databaseFilePath(const QString &applicationDataDirectory)
{
    return QDir(applicationDataDirectory).filePath(QStringLiteral("Database/db.sqlite"));
}

QString AppDatabase::lockFilePath(const QString &applicationDataDirectory)
{
    return databaseFilePath(applicationDataDirectory) + QStringLiteral(".lock");
}

QList<DatabaseMigration> AppDatabase::schemaMigrations()
{
    using Nullability = TableDefinition::Nullability;
    return {
        {QStringLiteral("createPanel"),
         [](DatabaseConnection &connection) {
             TableDefinition(QStringLiteral("panel"))
                 .autoIncrementedPrimaryKey(QStringLiteral("id"))
                 .column(QStringLiteral("title"), QStringLiteral("TEXT"))
                 .column(QStringLiteral("created"), QStringLiteral("TEXT"), Nullability::notNull)
                 .create(connection);
         }},
        {QStringLiteral("createLamel"),
         [](DatabaseConnection &connection) {
             TableDefinition(QStringLiteral("lamel"))
                 .autoIncrementedPrimaryKey(QStringLiteral("id"))
                 .column(QStringLiteral("text"), QStringLiteral("TEXT"))
                 .column(QStringLiteral("width"), QStringLiteral("INTEGER"))
                 .column(QStringLiteral("background"), QStringLiteral("INTEGER"))
                 .column(QStringLiteral("created"), QStringLiteral("TEXT"), Nullability::notNull)
                 .belongsTo(QStringLiteral("panel"), TableDefinition::DeleteAction::cascade,
                            Nullability::notNull)
                 .create(connection);
         }},
    };
}
