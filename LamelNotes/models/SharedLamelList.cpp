#include "models/SharedLamelList.h"

#include "models/ModelError.h"
#include "models/SharedPanelList.h"
#include "models/UnstoredChangeRetries.h"
#include "models/UnstoredNotes.h"

#include <QHash>

#include <exception>
#include <utility>

namespace {

using ListKey = std::pair<const void *, qint64>;

// Every list that something holds, by database and panel id. The lists are used on the GUI
// thread only.
QHash<ListKey, std::weak_ptr<SharedLamelList>> &lists()
{
    static QHash<ListKey, std::weak_ptr<SharedLamelList>> lists;
    return lists;
}

} // namespace

std::shared_ptr<SharedLamelList> SharedLamelList::of(const Panel &panel,
                                                     const DatabaseHandle &dbWriter)
{
    if (!panel.id)
        return std::shared_ptr<SharedLamelList>(new SharedLamelList(panel, dbWriter));
    const ListKey key(dbWriter.identity(), *panel.id);
    if (std::shared_ptr<SharedLamelList> list = lists().value(key).lock())
        return list;
    std::shared_ptr<SharedLamelList> list(new SharedLamelList(panel, dbWriter));
    lists().insert(key, list);
    return list;
}

SharedLamelList::SharedLamelList(const Panel &panel, DatabaseHandle dbWriter)
    : m_panelId(panel.id), m_panelTitle(panel.title), m_list(*this, std::move(dbWriter))
{
}

SharedLamelList::~SharedLamelList()
{
    if (!m_panelId)
        return;
    const ListKey key(m_list.dbWriter().identity(), *m_panelId);
    if (lists().value(key).expired())
        lists().remove(key);
}

void SharedLamelList::load()
{
    QList<Lamel> lamels = fetchLamels();
    // Loaded by the time the views hear of it.
    m_loaded = true;
    setLamels(std::move(lamels));
}

QList<Lamel> SharedLamelList::fetchLamels() const
{
    if (!m_panelId)
        return {};
    const qint64 panelId = *m_panelId;
    try {
        return m_list.dbWriter().write(
            [panelId](DatabaseConnection &db) { return Panel::lamels().fetchAll(db, panelId); });
    } catch (const std::exception &error) {
        throw m_list.failure(error, ModelError::Outcome::nothingDone);
    }
}

void SharedLamelList::addLamel()
{
    if (!m_panelId)
        throw ModelError(ModelError::Kind::failed,
                         tr("the panel has not been stored, so it cannot hold lamels."));
    m_list.add(Lamel(*m_panelId));
}

void SharedLamelList::updateLamel(const Lamel &lamel)
{
    // A copy: the argument may be a reference into the list that is about to change.
    const Lamel updated = lamel;
    m_list.replace(updated);
    m_list.storeRewrite(updated);
}

void SharedLamelList::deleteLamel(const Lamel &lamel)
{
    const Lamel deleted = lamel;
    m_list.remove(deleted.id);
    m_list.storeDeletion(deleted);
}

void SharedLamelList::recordsReset()
{
    emit lamelsReset();
    emit lamelsChanged();
}

void SharedLamelList::recordInserted(qsizetype index)
{
    emit lamelInserted(index);
    emit lamelsChanged();
}

void SharedLamelList::recordReplaced(qsizetype index)
{
    emit lamelReplaced(index);
    emit lamelsChanged();
}

void SharedLamelList::recordRemoved(qsizetype index, const Lamel &removed)
{
    emit lamelRemoved(index, removed);
    emit lamelsChanged();
}

void SharedLamelList::keepUntilStored()
{
    // Held by the retries, not by this list itself: it goes once its changes are stored and
    // no window shows it.
    UnstoredChangeRetries::keep(shared_from_this());
}

void SharedLamelList::describeUnstoredChanges(UnstoredNotes &notes) const
{
    if (!m_panelId || !hasUnstoredChanges())
        return;
    const QString title = panelTitle();
    m_list.forEachUnstored([&](const Lamel &lamel, qsizetype index) {
        notes.lamels.append({*m_panelId, title, index + 1, lamel.text, index < 0});
    });
    notes.reason = m_list.unstoredReason();
}

QString SharedLamelList::panelTitle() const
{
    const std::shared_ptr<SharedPanelList> panels = SharedPanelList::of(m_list.dbWriter());
    if (const std::optional<Panel> panel = recordWithId(panels->panels(), m_panelId))
        return panel->title;
    return m_panelTitle;
}
