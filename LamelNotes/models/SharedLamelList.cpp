#include "models/SharedLamelList.h"

#include "models/ModelError.h"
#include "models/UnstoredChangeRetries.h"
#include "storage/StoredRecord.h"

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

ModelError lamelError(const std::exception &error, ModelError::Outcome outcome)
{
    return ModelError::fromDatabaseError(error, ModelError::Record::lamel, outcome);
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
    : m_panelId(panel.id), m_dbWriter(std::move(dbWriter))
{
}

SharedLamelList::~SharedLamelList()
{
    if (!m_panelId)
        return;
    const ListKey key(m_dbWriter.identity(), *m_panelId);
    if (lists().value(key).expired())
        lists().remove(key);
}

void SharedLamelList::load()
{
    setLamels(fetchLamels());
    m_loaded = true;
}

void SharedLamelList::setLamels(QList<Lamel> lamels)
{
    m_lamels = std::move(lamels);
    emit lamelsReset();
    emit lamelsChanged();
}

bool SharedLamelList::replaceLamelInList(const Lamel &lamel)
{
    const qsizetype index = indexOfRecord(m_lamels, lamel.id);
    if (index < 0)
        return false;
    replaceAt(index, lamel);
    return true;
}

void SharedLamelList::replaceAt(qsizetype index, const Lamel &lamel)
{
    m_lamels[index] = lamel;
    emit lamelReplaced(index);
    emit lamelsChanged();
}

void SharedLamelList::removeAt(qsizetype index)
{
    const Lamel removed = m_lamels.takeAt(index);
    emit lamelRemoved(index, removed);
    emit lamelsChanged();
}

QList<Lamel> SharedLamelList::fetchLamels() const
{
    if (!m_panelId)
        return {};
    const qint64 panelId = *m_panelId;
    try {
        return m_dbWriter.write(
            [panelId](DatabaseConnection &db) { return Panel::lamels().fetchAll(db, panelId); });
    } catch (const std::exception &error) {
        throw lamelError(error, ModelError::Outcome::nothingDone);
    }
}

void SharedLamelList::addLamel()
{
    if (!m_panelId)
        throw ModelError(ModelError::Kind::failed,
                         tr("the panel has not been stored, so it cannot hold lamels."));
    const qint64 panelId = *m_panelId;
    // The lamel is appended inside the transaction, after a successful insert; the signals
    // wait until the transaction is over, since a receiver may start one of its own and the
    // writer takes one at a time.
    bool appended = false;
    const auto announce = [this, &appended] {
        if (!appended)
            return;
        emit lamelInserted(m_lamels.size() - 1);
        emit lamelsChanged();
    };
    try {
        m_dbWriter.write([this, panelId, &appended](DatabaseConnection &db) {
            Lamel lamel(panelId);
            insertRecord(db, lamel);
            m_lamels.append(lamel);
            appended = true;
        });
    } catch (const std::exception &error) {
        // A failed commit keeps the new lamel in the list; the windows must hear of it.
        announce();
        throw lamelError(error, ModelError::Outcome::nothingDone);
    }
    announce();
}

void SharedLamelList::updateLamel(const Lamel &lamel)
{
    // A copy: the argument may be a reference into the list that is about to change.
    const Lamel updated = lamel;
    replaceLamelInList(updated);
    try {
        m_dbWriter.write([&updated](DatabaseConnection &db) { rewriteRecordRow(db, updated); });
    } catch (const std::exception &error) {
        ModelError failure = lamelError(error, ModelError::Outcome::changeKept);
        if (failure.kind() == ModelError::Kind::gone) {
            if (m_unstored.forget(updated.id))
                emit unstoredChangesStored();
            const qsizetype index = indexOfRecord(m_lamels, updated.id);
            if (index >= 0)
                removeAt(index);
        } else if (updated.id) {
            m_unstored.keepRewrite(*updated.id);
            UnstoredChangeRetries::keep(shared_from_this());
        }
        throw failure;
    }
    // The whole lamel is stored now, whatever was kept of it before.
    if (m_unstored.forget(updated.id))
        emit unstoredChangesStored();
}

void SharedLamelList::deleteLamel(const Lamel &lamel)
{
    const Lamel deleted = lamel;
    const qsizetype index = indexOfRecord(m_lamels, deleted.id);
    if (index >= 0)
        removeAt(index);
    try {
        m_dbWriter.write([&deleted](DatabaseConnection &db) { deleteRecordRow(db, deleted); });
    } catch (const std::exception &error) {
        m_unstored.keepDeletion(deleted);
        UnstoredChangeRetries::keep(shared_from_this());
        throw lamelError(error, ModelError::Outcome::changeKept);
    }
    if (m_unstored.forget(deleted.id))
        emit unstoredChangesStored();
}

void SharedLamelList::storeUnstoredChanges()
{
    if (m_unstored.isEmpty())
        return;
    QList<qint64> gone;
    try {
        gone = m_unstored.store(m_dbWriter, m_lamels);
    } catch (const std::exception &error) {
        throw lamelError(error, ModelError::Outcome::changeKept);
    }
    dropGone(gone);
    emit unstoredChangesStored();
}

void SharedLamelList::dropGone(const QList<qint64> &lamelIds)
{
    for (const qint64 id : lamelIds) {
        const qsizetype index = indexOfRecord(m_lamels, id);
        if (index >= 0)
            removeAt(index);
    }
}
