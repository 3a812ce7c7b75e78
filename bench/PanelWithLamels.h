#pragma once

#include "storage/AppDatabase.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QString>
#include <QStringList>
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

// About `bytes` of plain ASCII note text: lines of 20 to 100 characters, a blank line after
// every eighth, as a long journal kept in one lamel would be.
inline QString largeNoteText(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 128);
    for (int line = 0; text.size() < bytes; ++line) {
        text += QStringLiteral("%1 ").arg(line);
        const int length = 20 + (line * 37) % 81;
        for (int column = 0; column < length; ++column)
            text +=
                column % 6 == 5 ? QLatin1Char(' ') : QLatin1Char(char('a' + (line + column) % 26));
        text += line % 8 == 7 ? QStringLiteral("\n\n") : QStringLiteral("\n");
    }
    text.truncate(bytes);
    return text;
}

// A migrated notes database in a temporary directory holding one panel with lamelCount sample
// lamels, written through our storage layer in one transaction.
class PanelWithLamels
{
public:
    explicit PanelWithLamels(int lamelCount) : PanelWithLamels(sampleTexts(lamelCount)) {}
    // One lamel for each text, in order.
    explicit PanelWithLamels(const QStringList &texts) : m_database(m_directory.path())
    {
        m_database.dbWriter.write([&](DatabaseConnection &connection) {
            insertRecord(connection, m_panel);
            for (int index = 0; index < texts.size(); ++index) {
                Lamel lamel(*m_panel.id);
                lamel.text = texts.at(index);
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
    static QStringList sampleTexts(int lamelCount)
    {
        QStringList texts;
        for (int index = 0; index < lamelCount; ++index)
            texts.append(sampleText(index));
        return texts;
    }

    QTemporaryDir m_directory;
    AppDatabase m_database;
    Panel m_panel;
};
