#include "models/LamelListViewModel.h"

#include "storage/AppDatabase.h"
#include "storage/DatabaseErrors.h"
#include "storage/StoredRecord.h"

#include <exception>
#include <utility>

LamelListViewModel::LamelListViewModel(const Panel &panel, QObject *parent)
    : LamelListViewModel(panel, AppDatabase::shared().dbWriter, parent)
{
}

LamelListViewModel::LamelListViewModel(const Panel &panel, DatabaseHandle dbWriter, QObject *parent)
    : QObject(parent), m_panel(panel), m_dbWriter(std::move(dbWriter))
{
    load();
}

void LamelListViewModel::load()
{
    // An unstored panel has no lamels, and a first lamel could not name its panel.
    if (!m_panel.id) {
        m_loadError = tr("The panel has not been stored, so it has no lamels");
        return;
    }
    // The detail that makes the model cannot handle an exception here: a failure leaves
    // what the steps so far produced and is kept for the view to show.
    try {
        setLamels(fetchLamels());
        m_hasUnreadableValues = someValuesUnreadable(m_lamels);
        if (m_lamels.isEmpty())
            addLamel();
    } catch (const std::exception &error) {
        m_loadError = QString::fromUtf8(error.what());
    } catch (...) {
        m_loadError = tr("Unknown error while loading the lamels");
    }
}

void LamelListViewModel::setLamels(QList<Lamel> lamels)
{
    m_lamels = std::move(lamels);
    emit lamelsChanged();
}

bool LamelListViewModel::replaceLamelInList(const Lamel &lamel)
{
    const qsizetype index = indexOfRecord(m_lamels, lamel.id);
    if (index < 0)
        return false;
    m_lamels[index] = lamel;
    emit lamelsChanged();
    return true;
}

std::optional<Lamel> LamelListViewModel::lamelWithId(std::optional<qint64> id) const
{
    return recordWithId(m_lamels, id);
}

QList<Lamel> LamelListViewModel::fetchLamels()
{
    if (!m_panel.id)
        return {};
    const qint64 panelId = *m_panel.id;
    return m_dbWriter.write(
        [panelId](DatabaseConnection &db) { return Panel::lamels().fetchAll(db, panelId); });
}

void LamelListViewModel::addLamel()
{
    if (!m_panel.id)
        throw DatabaseError(tr("A lamel cannot be added to a panel that has not been stored"));
    const qint64 panelId = *m_panel.id;
    // The lamel is appended inside the transaction, after a successful insert; the signal
    // waits until the transaction is over, since a receiver may start one of its own and the
    // writer takes one at a time.
    bool appended = false;
    try {
        m_dbWriter.write([this, panelId, &appended](DatabaseConnection &db) {
            Lamel lamel(panelId);
            insertRecord(db, lamel);
            m_lamels.append(lamel);
            appended = true;
        });
    } catch (...) {
        // A failed commit keeps the new lamel in the list; the views must hear of it.
        if (appended)
            emit lamelsChanged();
        throw;
    }
    emit lamelsChanged();
}

void LamelListViewModel::updateLamel(const Lamel &lamel)
{
    // A copy: the argument may be a reference into the list that is about to change.
    const Lamel updated = lamel;
    replaceLamelInList(updated);
    m_dbWriter.write([&updated](DatabaseConnection &db) { rewriteRecordRow(db, updated); });
}

void LamelListViewModel::deleteLamel(const Lamel &lamel)
{
    const Lamel deleted = lamel;
    const qsizetype index = indexOfRecord(m_lamels, deleted.id);
    if (index >= 0) {
        m_lamels.removeAt(index);
        emit lamelsChanged();
    }
    m_dbWriter.write([&deleted](DatabaseConnection &db) { deleteRecordRow(db, deleted); });
}
