#pragma once

#include "AppDatabase.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

// A migrated notes database in a temporary directory, with a raw SQLite connection of its
// own for seeding rows, breaking things on purpose and checking what reached the file.
class TestDatabase
{
public:
    TestDatabase()
    {
        if (!m_directory.isValid())
            throw std::runtime_error("no temporary directory");
        m_appDatabase = std::make_unique<AppDatabase>(m_directory.path());
        m_path = AppDatabase::databaseFilePath(m_directory.path());
    }

    DatabaseHandle handle() const { return m_appDatabase->dbWriter; }
    QString path() const { return m_path; }

    // Runs sql on a fresh connection; fails the test on an error.
    void execute(const QString &sql) const
    {
        withConnection([&sql](sqlite3 *database) {
            char *message = nullptr;
            if (sqlite3_exec(database, sql.toUtf8().constData(), nullptr, nullptr, &message) !=
                SQLITE_OK) {
                const QString text = QString::fromUtf8(message);
                sqlite3_free(message);
                throw std::runtime_error(text.toStdString());
            }
        });
    }

    // Every row of the query's result, each as its columns' values, read on a fresh connection.
    QList<QVariantList> rows(const QString &sql) const
    {
        QList<QVariantList> result;
        withConnection([&](sqlite3 *database) {
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(database, sql.toUtf8().constData(), -1, &statement, nullptr) !=
                SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(database));
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QVariantList row;
                for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                    switch (sqlite3_column_type(statement, column)) {
                    case SQLITE_INTEGER:
                        row.append(qint64(sqlite3_column_int64(statement, column)));
                        break;
                    case SQLITE_FLOAT:
                        row.append(sqlite3_column_double(statement, column));
                        break;
                    case SQLITE_NULL:
                        row.append(QVariant());
                        break;
                    default:
                        row.append(QString::fromUtf8(reinterpret_cast<const char *>(
                            sqlite3_column_text(statement, column))));
                    }
                }
                result.append(row);
            }
            sqlite3_finalize(statement);
        });
        return result;
    }

    QStringList panelTitles() const
    {
        QStringList titles;
        for (const QVariantList &row : rows(QStringLiteral("SELECT title FROM panel ORDER BY id")))
            titles.append(row.at(0).toString());
        return titles;
    }

    QList<qint64> panelIds() const
    {
        QList<qint64> ids;
        for (const QVariantList &row : rows(QStringLiteral("SELECT id FROM panel ORDER BY id")))
            ids.append(row.at(0).toLongLong());
        return ids;
    }

    int lamelCount(qint64 panelId) const
    {
        return rows(QStringLiteral("SELECT count(*) FROM lamel WHERE panelId = %1").arg(panelId))
            .at(0)
            .at(0)
            .toInt();
    }

    QStringList lamelTexts(qint64 panelId) const
    {
        QStringList texts;
        for (const QVariantList &row :
             rows(QStringLiteral("SELECT text FROM lamel WHERE panelId = %1 ORDER BY id")
                      .arg(panelId)))
            texts.append(row.at(0).toString());
        return texts;
    }

    // Stored panels with these titles, in this order; returns their ids.
    QList<qint64> addPanels(const QStringList &titles) const
    {
        for (const QString &title : titles) {
            QString quoted = title;
            quoted.replace(QLatin1Char('\''), QLatin1String("''"));
            execute(QStringLiteral("INSERT INTO panel (title, created) VALUES ('%1', "
                                   "strftime('%Y-%m-%d %H:%M:%f', 'now'))")
                        .arg(quoted));
        }
        return panelIds().mid(panelIds().size() - titles.size());
    }

    void addLamel(qint64 panelId, const QString &text) const
    {
        execute(QStringLiteral("INSERT INTO lamel (panelId, text, width, background, created) "
                               "VALUES (%1, '%2', 300, 16777215, "
                               "strftime('%Y-%m-%d %H:%M:%f', 'now'))")
                    .arg(panelId)
                    .arg(text));
    }

private:
    template<typename Body> void withConnection(Body &&body) const
    {
        sqlite3 *database = nullptr;
        if (sqlite3_open_v2(m_path.toUtf8().constData(), &database, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(database);
            throw std::runtime_error("cannot open the test database");
        }
        sqlite3_exec(database, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        try {
            body(database);
        } catch (...) {
            sqlite3_close(database);
            throw;
        }
        sqlite3_close(database);
    }

    QTemporaryDir m_directory;
    std::unique_ptr<AppDatabase> m_appDatabase;
    QString m_path;
};
