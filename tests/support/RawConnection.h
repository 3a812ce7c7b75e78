#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

#include <stdexcept>

// A plain sqlite3 connection of the test's own, beside the program's: it reads what really
// reached the file, seeds rows and breaks things on purpose, the way any other program
// could. Foreign keys stay off, as SQLite has them by default. Every failure throws.
class RawConnection
{
public:
    enum class Access { readWrite, readOnly };

    explicit RawConnection(const QString &path, Access access = Access::readWrite)
    {
        const int flags = access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_database, flags, nullptr) != SQLITE_OK) {
            const QString message = failure(QStringLiteral("open ") + path);
            sqlite3_close_v2(m_database);
            throw std::runtime_error(message.toStdString());
        }
        // A program running beside the test may hold a lock for a moment; wait as a patient
        // reader would instead of failing by chance.
        sqlite3_busy_timeout(m_database, 2000);
    }
    ~RawConnection() { sqlite3_close_v2(m_database); }
    Q_DISABLE_COPY_MOVE(RawConnection)

    // Without arguments, sql may hold several statements; with them, it is one statement
    // and the arguments are bound to it by position.
    void execute(const QString &sql, const QVariantList &arguments = {})
    {
        if (!arguments.isEmpty()) {
            forEachRow(sql, arguments, [](sqlite3_stmt *) {});
            return;
        }
        if (sqlite3_exec(m_database, sql.toUtf8().constData(), nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            fail(sql);
    }

    // Every row, each column as stored: NULL as a null QVariant, otherwise qint64, double,
    // QString or QByteArray.
    QList<QVariantList> rows(const QString &sql, const QVariantList &arguments = {})
    {
        QList<QVariantList> result;
        forEachRow(sql, arguments, [&result](sqlite3_stmt *statement) {
            QVariantList row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                row.append(value(statement, column));
            result.append(row);
        });
        return result;
    }

    // Every row as SQLite's own text of its columns joined by '|', NULL written as "NULL".
    QStringList lines(const QString &sql, const QVariantList &arguments = {})
    {
        QStringList result;
        forEachRow(sql, arguments, [&result](sqlite3_stmt *statement) {
            QStringList columns;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                if (sqlite3_column_type(statement, column) == SQLITE_NULL)
                    columns.append(QStringLiteral("NULL"));
                else
                    columns.append(QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(statement, column))));
            }
            result.append(columns.join(QLatin1Char('|')));
        });
        return result;
    }

    // The first column of the first row; a null QVariant when there is no row.
    QVariant value(const QString &sql, const QVariantList &arguments = {})
    {
        const QList<QVariantList> result = rows(sql, arguments);
        return result.isEmpty() ? QVariant() : result.first().value(0);
    }

    qint64 count(const QString &sql, const QVariantList &arguments = {})
    {
        return value(sql, arguments).toLongLong();
    }

    qint64 lastInsertRowId() const { return sqlite3_last_insert_rowid(m_database); }

private:
    template<typename Visit>
    void forEachRow(const QString &sql, const QVariantList &arguments, Visit visit)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_database, sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK)
            fail(sql);
        for (int index = 0; index < arguments.size(); ++index)
            bind(statement, index + 1, arguments.at(index));
        int status;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW)
            visit(statement);
        sqlite3_finalize(statement);
        if (status != SQLITE_DONE)
            fail(sql);
    }

    static void bind(sqlite3_stmt *statement, int position, const QVariant &argument)
    {
        switch (argument.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            sqlite3_bind_null(statement, position);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            sqlite3_bind_int64(statement, position, argument.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(statement, position, argument.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = argument.toByteArray();
            sqlite3_bind_blob(statement, position, bytes.constData(), int(bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_text(statement, position, argument.toString().toUtf8().constData(), -1,
                              SQLITE_TRANSIENT);
            break;
        }
    }

    static QVariant value(sqlite3_stmt *statement, int column)
    {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
            return QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column));
        default:
            return QVariant();
        }
    }

    QString failure(const QString &what) const
    {
        return QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_database)));
    }

    [[noreturn]] void fail(const QString &what) const
    {
        throw std::runtime_error(failure(what).toStdString());
    }

    sqlite3 *m_database = nullptr;
};
