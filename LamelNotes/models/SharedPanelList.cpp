#include "models/SharedPanelList.h"

#include "models/ModelError.h"
#include "models/UnstoredChangeRetries.h"
#include "models/UnstoredNotes.h"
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

} // namespace

std::shared_ptr<SharedPanelList> SharedPanelList::of(const DatabaseHandle &dbWriter)
{
    if (std::shared_ptr<SharedPanelList> list = lists().value(dbWriter.identity()).lock())
        return list;
    std::shared_ptr<SharedPanelList> list(new SharedPanelList(dbWriter));
    lists().insert(dbWriter.identity(), list);
    return list;
}

SharedPanelList::SharedPanelList(DatabaseHandle dbWriter) : m_list(*this, std::move(dbWriter)) {}

SharedPanelList::~SharedPanelList()
{
    if (lists().value(dbWriter().identity()).expired())
        lists().remove(dbWriter().identity());
}

void SharedPanelList::load(QList<Panel> fetched)
{
    // Loaded by the time the windows hear of it.
    m_loaded = true;
    setPanels(std::move(fetched));
}

QList<Panel> SharedPanelList::fetchPanels() const
{
    try {
        return dbWriter().write([](DatabaseConnection &db) { return fetchAllRecords<Panel>(db); });
    } catch (const std::exception &error) {
        throw m_list.failure(error, ModelError::Outcome::nothingDone);
    }
}

void SharedPanelList::describeUnstoredChanges(UnstoredNotes &notes) const
{
    if (!hasUnstoredChanges())
        return;
    m_list.forEachUnstored([&notes](const Panel &panel, qsizetype index) {
        notes.panels.append({panel.title, index < 0});
    });
    notes.reason = m_list.unstoredReason();
}

void SharedPanelList::keepUntilStored()
{
    // Held by the retries, not by this list itself: it goes once its changes are stored and
    // no window holds it.
    UnstoredChangeRetries::keep(shared_from_this());
}
