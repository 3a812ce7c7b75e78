#include "models/SharedPanelList.h"

#include "models/ModelError.h"
#include "models/UnstoredChangeRetries.h"
#include "storage/StoredRecord.h"

#include <QHash>

#include <exception>
#include <utility>

namespace {

// Every list that something holds, by database. The lists are used on the GUI thread only.
QHash<const void *, std::weak_ptr<SharedPanelList>> &lists()
{
    static QHash<const void *, std::weak_ptr<SharedPanelList>> lists;
    return lists;
}

ModelError panelError(const std::exception &error, ModelError::Outcome outcome)
{
    return ModelError::fromDatabaseError(error, ModelError::Record::panel, outcome);
}

} // namespace

std::shared_ptr<SharedPanelList> SharedPanelList::of(const DatabaseHandle &dbWriter)
{
    if (std::shared_ptr<SharedPanelList> list = lists().value(dbWriter.identity()).lock())
        return list;
    std::shared_ptr<SharedPanelList> list(new SharedPanelList(dbWriter));
    lists().insert(dbWriter.identity(), list);
    return list;
}

SharedPanelList::SharedPanelList(DatabaseHandle dbWriter) : m_dbWriter(std::move(dbWriter)) {}

SharedPanelList::~SharedPanelList()
{
    if (lists().value(m_dbWriter.identity()).expired())
        lists().remove(m_dbWriter.identity());
}

void SharedPanelList::load()
{
    setPanels(fetchPanels());
    m_loaded = true;
}

void SharedPanelList::setPanels(QList<Panel> panels)
{
    m_panels = std::move(panels);
    emit panelsReset();
}

QList<Panel> SharedPanelList::fetchPanels() const
{
    try {
        return m_dbWriter.write([](DatabaseConnection &db) { return fetchAllRecords<Panel>(db); });
    } catch (const std::exception &error) {
        throw panelError(error, ModelError::Outcome::nothingDone);
    }
}

void SharedPanelList::addPanel()
{
    // The panel is appended inside the transaction, after a successful insert; the signal
    // waits until the transaction is over, since a receiver may start one of its own and the
    // writer takes one at a time.
    bool appended = false;
    const auto announce = [this, &appended] {
        if (appended)
            emit panelInserted(m_panels.size() - 1);
    };
    try {
        m_dbWriter.write([this, &appended](DatabaseConnection &db) {
            Panel panel;
            insertRecord(db, panel);
            m_panels.append(panel);
            appended = true;
        });
    } catch (const std::exception &error) {
        // A failed commit keeps the new panel in the list; the windows must hear of it.
        announce();
        throw panelError(error, ModelError::Outcome::nothingDone);
    }
    announce();
}

bool SharedPanelList::replacePanelInList(const Panel &panel)
{
    const qsizetype index = indexOfRecord(m_panels, panel.id);
    if (index < 0)
        return false;
    m_panels[index] = panel;
    emit panelReplaced(index);
    return true;
}

bool SharedPanelList::removePanelFromList(const Panel &panel)
{
    const qsizetype index = indexOfRecord(m_panels, panel.id);
    if (index < 0)
        return false;
    removeAt(index);
    return true;
}

void SharedPanelList::removeAt(qsizetype index)
{
    const Panel removed = m_panels.takeAt(index);
    emit panelRemoved(index, removed);
}

void SharedPanelList::storePanel(const Panel &panel)
{
    const Panel stored = panel;
    try {
        m_dbWriter.write([&stored](DatabaseConnection &db) { rewriteRecordRow(db, stored); });
    } catch (const std::exception &error) {
        ModelError failure = panelError(error, ModelError::Outcome::changeKept);
        if (failure.kind() == ModelError::Kind::gone) {
            if (m_unstored.forget(stored.id))
                emit unstoredChangesStored();
            removePanelFromList(stored);
        } else if (stored.id) {
            m_unstored.keepRewrite(*stored.id);
            UnstoredChangeRetries::keep(shared_from_this());
        }
        throw failure;
    }
    if (m_unstored.forget(stored.id))
        emit unstoredChangesStored();
}

void SharedPanelList::storeDeletion(const Panel &panel)
{
    const Panel deleted = panel;
    try {
        m_dbWriter.write([&deleted](DatabaseConnection &db) { deleteRecordRow(db, deleted); });
    } catch (const std::exception &error) {
        m_unstored.keepDeletion(deleted);
        UnstoredChangeRetries::keep(shared_from_this());
        throw panelError(error, ModelError::Outcome::changeKept);
    }
    if (m_unstored.forget(deleted.id))
        emit unstoredChangesStored();
}

void SharedPanelList::storeUnstoredChanges()
{
    if (m_unstored.isEmpty())
        return;
    QList<qint64> gone;
    try {
        gone = m_unstored.store(m_dbWriter, m_panels);
    } catch (const std::exception &error) {
        throw panelError(error, ModelError::Outcome::changeKept);
    }
    for (const qint64 id : std::as_const(gone)) {
        const qsizetype index = indexOfRecord(m_panels, id);
        if (index >= 0)
            removeAt(index);
    }
    emit unstoredChangesStored();
}
