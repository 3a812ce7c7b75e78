#pragma once

// Shared by the lamel view tests: a real database in a temporary directory, rows read back
// through a raw SQLite connection of their own, and a log of every UPDATE of a lamel row
// (kept by a trigger, so it counts the writes that really reached the file).

#include "AppDatabase.h"
#include "Lamel.h"
#include "LamelListView.h"
#include "LamelListViewModel.h"
#include "Panel.h"
#include "StoredRecord.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>
#include <optional>

struct StoredLamel
{
    QString text;
    double width = 0;
    quint64 background = 0;
};

// One raw connection to the file, not the application's.
class RawDatabase
{
public:
    explicit RawDatabase(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        sqlite3_busy_timeout(m_db, 2000);
    }
    ~RawDatabase() { sqlite3_close_v2(m_db); }
    Q_DISABLE_COPY_MOVE(RawDatabase)

    void execute(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error);
            sqlite3_free(error);
            qFatal("%s: %s", sql, qPrintable(message));
        }
    }

    std::optional<StoredLamel> lamel(qint64 id)
    {
        const auto rows = select("SELECT text, width, background FROM lamel WHERE id = ?", id);
        return rows.isEmpty() ? std::nullopt : std::optional(rows.first());
    }

    // Every UPDATE of that lamel's row since the log was installed, oldest first.
    QList<StoredLamel> updates(qint64 id)
    {
        return select("SELECT text, width, background FROM lamelUpdateLog WHERE lamelId = ? "
                      "ORDER BY rowid",
                      id);
    }

    qint64 lamelCount()
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT count(*) FROM lamel", -1, &statement, nullptr);
        sqlite3_step(statement);
        const qint64 count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return count;
    }

private:
    QList<StoredLamel> select(const char *sql, qint64 id)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
        sqlite3_bind_int64(statement, 1, id);
        QList<StoredLamel> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            StoredLamel row;
            row.text = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            row.width = sqlite3_column_double(statement, 1);
            row.background = quint64(sqlite3_column_int64(statement, 2));
            rows.append(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    sqlite3 *m_db = nullptr;
};

class LamelViewsFixture
{
public:
    LamelViewsFixture()
        : m_database(std::make_unique<AppDatabase>(m_directory.path())),
          m_raw(AppDatabase::databaseFilePath(m_directory.path()))
    {
        m_raw.execute("CREATE TABLE lamelUpdateLog(lamelId INTEGER, text TEXT, width REAL, "
                      "background INTEGER);"
                      "CREATE TRIGGER logLamelUpdate AFTER UPDATE ON lamel BEGIN "
                      "INSERT INTO lamelUpdateLog VALUES (new.id, new.text, new.width, "
                      "new.background); END;");
        m_panel = dbWriter().write([](DatabaseConnection &connection) {
            Panel panel;
            insertRecord(connection, panel);
            return panel;
        });
    }

    const DatabaseHandle &dbWriter() const { return m_database->dbWriter; }
    const Panel &panel() const { return m_panel; }
    RawDatabase &raw() { return m_raw; }
    QString databasePath() const { return AppDatabase::databaseFilePath(m_directory.path()); }

    Lamel insertLamel(const QString &text = {}, double width = Lamel::defaultWidth,
                      quint64 background = Lamel::defaultBackground)
    {
        return dbWriter().write([&](DatabaseConnection &connection) {
            Lamel lamel(*m_panel.id);
            lamel.text = text;
            lamel.width = width;
            lamel.background = background;
            insertRecord(connection, lamel);
            return lamel;
        });
    }

    // Many default lamels at once, in one transaction.
    void insertLamels(int count)
    {
        dbWriter().write([&](DatabaseConnection &connection) {
            for (int i = 0; i < count; ++i) {
                Lamel lamel(*m_panel.id);
                insertRecord(connection, lamel);
            }
        });
    }

    // The row of this panel's lamels in an active window of its own.
    std::unique_ptr<LamelListView> showRow(QSize size = QSize(1200, 400))
    {
        auto view = std::make_unique<LamelListView>(new LamelListViewModel(m_panel, dbWriter()));
        view->resize(size);
        view->show();
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get()))
            qWarning("the row's window did not become active");
        // Alone in its window the first editor would take the focus; in the application the
        // sidebar has it. Start from no focus, as a freshly shown detail does.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        return view;
    }

private:
    QTemporaryDir m_directory;
    std::unique_ptr<AppDatabase> m_database;
    RawDatabase m_raw;
    Panel m_panel;
};

// Holds the database's write lock from another connection, as another program might.
class WriteLock
{
public:
    explicit WriteLock(const QString &path) : m_raw(path) { m_raw.execute("BEGIN IMMEDIATE"); }
    ~WriteLock() { m_raw.execute("ROLLBACK"); }

private:
    RawDatabase m_raw;
};
