#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <stdexcept>

// A plain SQLite connection to a database file, beside the program's own: tests read what
// was really saved through it, seed rows, and hold the file's write lock to make the
// program's writes fail.
class RawConnection
{
public:
    explicit RawConnection(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_database, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            fail(QStringLiteral("open ") + path);
        execute("PRAGMA foreign_keys = ON");
    }
    ~RawConnection() { sqlite3_close_v2(m_database); }
    Q_DISABLE_COPY_MOVE(RawConnection)

    // One statement, its values bound as parameters.
    void execute(const QString &sql, const QVariantList &arguments = {}) { rows(sql, arguments); }

    // Every row of one statement, each column as a QVariant (NULL as a null QVariant).
    QList<QVariantList> rows(const QString &sql, const QVariantList &arguments = {})
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_database, sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK)
            fail(sql);
        for (int index = 0; index < arguments.size(); ++index)
            bind(statement, index + 1, arguments.at(index));
        QList<QVariantList> result;
        int status;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            QVariantList row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                row.append(value(statement, column));
            result.append(row);
        }
        sqlite3_finalize(statement);
        if (status != SQLITE_DONE)
            fail(sql);
        return result;
    }

    QVariant scalar(const QString &sql, const QVariantList &arguments = {})
    {
        const QList<QVariantList> result = rows(sql, arguments);
        return result.isEmpty() ? QVariant() : result.first().value(0);
    }

private:
    static void bind(sqlite3_stmt *statement, int position, const QVariant &argument)
    {
        switch (argument.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            sqlite3_bind_null(statement, position);
            break;
        case QMetaType::Double:
            sqlite3_bind_double(statement, position, argument.toDouble());
            break;
        case QMetaType::QString:
            sqlite3_bind_text(statement, position, argument.toString().toUtf8().constData(), -1,
                              SQLITE_TRANSIENT);
            break;
        default:
            sqlite3_bind_int64(statement, position, argument.toLongLong());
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
        default:
            return QVariant();
        }
    }

    [[noreturn]] void fail(const QString &what)
    {
        throw std::runtime_error(QStringLiteral("%1: %2")
                                     .arg(what, QString::fromUtf8(sqlite3_errmsg(m_database)))
                                     .toStdString());
    }

    sqlite3 *m_database = nullptr;
};
