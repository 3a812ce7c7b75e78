#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

// A plain sqlite3 connection of its own, to look at the file the way any other program would,
// independent of the layer under test. Foreign keys stay off, as they are by default.
class RawConnection
{
public:
    explicit RawConnection(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_database, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error(errorMessage());
    }
    ~RawConnection() { sqlite3_close_v2(m_database); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    // Runs statements that take no parameters; returns SQLite's result code.
    int tryExecute(const QString &sql)
    {
        return sqlite3_exec(m_database, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }

    void execute(const QString &sql)
    {
        if (tryExecute(sql) != SQLITE_OK)
            throw std::runtime_error(errorMessage() + " in: " + sql.toStdString());
    }

    // Every row as its columns joined by '|', NULL written as "NULL".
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

    // The first column of the first row: NULL as an invalid QVariant, otherwise qint64,
    // double, QString or QByteArray as stored.
    QVariant value(const QString &sql, const QVariantList &arguments = {})
    {
        QVariant result;
        bool first = true;
        forEachRow(sql, arguments, [&](sqlite3_stmt *statement) {
            if (!first)
                return;
            first = false;
            switch (sqlite3_column_type(statement, 0)) {
            case SQLITE_INTEGER:
                result = QVariant::fromValue<qint64>(sqlite3_column_int64(statement, 0));
                break;
            case SQLITE_FLOAT:
                result = sqlite3_column_double(statement, 0);
                break;
            case SQLITE_TEXT:
                result = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
                break;
            case SQLITE_BLOB:
                result = QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)),
                                    sqlite3_column_bytes(statement, 0));
                break;
            default:
                break;
            }
        });
        return result;
    }

    qint64 count(const QString &sql, const QVariantList &arguments = {})
    {
        return value(sql, arguments).toLongLong();
    }

private:
    template<typename Visit>
    void forEachRow(const QString &sql, const QVariantList &arguments, Visit visit)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_database, sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(errorMessage() + " in: " + sql.toStdString());
        for (int index = 0; index < arguments.size(); ++index)
            bind(statement, index + 1, arguments.at(index));
        int result;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW)
            visit(statement);
        sqlite3_finalize(statement);
        if (result != SQLITE_DONE)
            throw std::runtime_error(errorMessage() + " in: " + sql.toStdString());
    }

    static void bind(sqlite3_stmt *statement, int index, const QVariant &argument)
    {
        switch (argument.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(statement, index);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(statement, index, argument.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(statement, index, argument.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = argument.toByteArray();
            sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_text(statement, index, argument.toString().toUtf8().constData(), -1,
                              SQLITE_TRANSIENT);
            break;
        }
    }

    std::string errorMessage() const { return sqlite3_errmsg(m_database); }

    sqlite3 *m_database = nullptr;
};
