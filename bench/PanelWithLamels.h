#pragma once

#include "storage/AppDatabase.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QString>
#include <QTemporaryDir>

// The text of the index-th sample lamel: a line or two, about as long as a short note.
inline QString sampleText(int index)
{
    return QStringLiteral("Lamel %1\nA line or two of ordinary note text, about as long as a "
                          "short paragraph.")
        .arg(index);
}

// Widths of 250 to 400 in turn, so that a row of sample lamels is not uniform.
inline double sampleWidth(int index)
{
    return 250 + (index % 4) * 50;
}

// A migrated notes database in a temporary directory holding one panel with lamelCount sample
// lamels, written through our storage layer in one transaction.
class PanelWithLamels
{
public:
    explicit PanelWithLamels(int lamelCount) : m_database(m_directory.path())
    {
        m_database.dbWriter.write([&](DatabaseConnection &connection) {
            insertRecord(connection, m_panel);
            for (int index = 0; index < lamelCount; ++index) {
                Lamel lamel(*m_panel.id);
                lamel.text = sampleText(index);
                lamel.width = sampleWidth(index);
                insertRecord(connection, lamel);
            }
        });
    }
    Q_DISABLE_COPY_MOVE(PanelWithLamels)

    const AppDatabase &database() const { return m_database; }
    const DatabaseHandle &handle() const { return m_database.dbWriter; }
    const Panel &panel() const { return m_panel; }

private:
    QTemporaryDir m_directory;
    AppDatabase m_database;
    Panel m_panel;
};
