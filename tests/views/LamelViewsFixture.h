#pragma once

#include "StoredRows.h"
#include "TemporaryDatabase.h"
#include "models/LamelListViewModel.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"
#include "views/LamelListView.h"

#include <QApplication>
#include <QList>
#include <QSize>
#include <QString>
#include <QTest>

#include <memory>
#include <optional>

// Shared by the lamel view tests: a real database with one panel, the row of its lamels shown
// in a window, and a log of every UPDATE of a lamel row (kept by a trigger, so it counts the
// writes that really reached the file).
class LamelViewsFixture
{
public:
    LamelViewsFixture()
    {
        raw().execute(QStringLiteral(
            "CREATE TABLE lamelUpdateLog(lamelId INTEGER, text TEXT, width REAL, "
            "background INTEGER);"
            "CREATE TRIGGER logLamelUpdate AFTER UPDATE ON lamel BEGIN "
            "INSERT INTO lamelUpdateLog VALUES (new.id, new.text, new.width, new.background); "
            "END;"));
        m_panel = dbWriter().write([](DatabaseConnection &connection) {
            Panel panel;
            insertRecord(connection, panel);
            return panel;
        });
    }
    Q_DISABLE_COPY_MOVE(LamelViewsFixture)

    const DatabaseHandle &dbWriter() const { return m_database.handle(); }
    const Panel &panel() const { return m_panel; }
    RawConnection &raw() { return m_database.raw(); }
    QString databasePath() const { return m_database.filePath(); }

    // The lamel's row as the file holds it now; none once it is deleted.
    std::optional<Lamel> storedLamel(qint64 id) { return StoredRows::lamel(raw(), id); }
    qsizetype storedLamelCount() { return StoredRows::lamels(raw()).size(); }

    // Every UPDATE of that lamel's row since the fixture was made, oldest first: its text,
    // width and background as each left them.
    QList<Lamel> updates(qint64 id)
    {
        QList<Lamel> result;
        for (const QVariantList &row :
             raw().rows(QStringLiteral("SELECT text, width, background FROM lamelUpdateLog "
                                       "WHERE lamelId = ? ORDER BY rowid"),
                        {id})) {
            Lamel update(*m_panel.id);
            update.id = id;
            update.text = row.at(0).toString();
            update.width = row.at(1).toDouble();
            update.background = row.at(2).toULongLong();
            result.append(update);
        }
        return result;
    }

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
    TemporaryDatabase m_database;
    Panel m_panel;
};
