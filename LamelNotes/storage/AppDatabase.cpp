#include "storage/AppDatabase.h"

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseErrors.h"
#include "storage/TableDefinition.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <mutex>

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

DatabaseHandle openMigratedDatabase(const QString &applicationDataDirectory)
{
    if (applicationDataDirectory.isEmpty())
        throw DatabaseError(QStringLiteral("no directory for application data was found"));
    makePrivateDirectory(QDir(applicationDataDirectory).filePath(QStringLiteral("Database")));
    return DatabaseHandle::open(AppDatabase::databaseFilePath(applicationDataDirectory));
}

} // namespace

AppDatabase::AppDatabase(const QString &applicationDataDirectory)
    : dbWriter(openMigratedDatabase(applicationDataDirectory))
{
    dbWriter.writeOutsideTransaction([](DatabaseConnection &connection) {
        DatabaseMigrator(schemaMigrations()).migrate(connection);
    });
}

AppDatabase &AppDatabase::shared()
{
    static AppDatabase *instance = [] {
        try {
            return new AppDatabase(defaultApplicationDataDirectory());
        } catch (const std::exception &error) {
            const QString message =
                QStringLiteral("Unresolved error: %1").arg(QString::fromUtf8(error.what()));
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

QString AppDatabase::defaultApplicationDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppDatabase::databaseFilePath(const QString &applicationDataDirectory)
{
    return QDir(applicationDataDirectory).filePath(QStringLiteral("Database/db.sqlite"));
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
