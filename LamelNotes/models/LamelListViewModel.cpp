#include "models/LamelListViewModel.h"

#include "models/LoadRetry.h"
#include "models/ModelError.h"
#include "models/SharedLamelList.h"
#include "storage/AppDatabase.h"
#include "storage/StoredRecord.h"

#include <QScopedValueRollback>

#include <utility>

LamelListViewModel::LamelListViewModel(const Panel &panel, QObject *parent)
    : LamelListViewModel(panel, AppDatabase::shared().dbWriter, parent)
{
}

LamelListViewModel::LamelListViewModel(const Panel &panel, DatabaseHandle dbWriter, QObject *parent)
    : QObject(parent), m_panel(panel), m_list(SharedLamelList::of(panel, dbWriter))
{
    m_loadRetry = new LoadRetry([this] { load(); }, this);
    connect(m_loadRetry, &LoadRetry::loaded, this, &LamelListViewModel::loaded);
    SharedLamelList *list = m_list.get();
    connect(list, &SharedLamelList::lamelsChanged, this, &LamelListViewModel::lamelsChanged);
    connect(list, &SharedLamelList::lamelsReset, this, &LamelListViewModel::followReset);
    connect(list, &SharedLamelList::lamelInserted, this, &LamelListViewModel::lamelInserted);
    connect(list, &SharedLamelList::lamelReplaced, this, &LamelListViewModel::lamelReplaced);
    connect(list, &SharedLamelList::lamelRemoved, this, &LamelListViewModel::lamelRemoved);
    connect(list, &SharedLamelList::unstoredChangesStored, this,
            &LamelListViewModel::unstoredChangesStored);
    load();
}

LamelListViewModel::~LamelListViewModel() = default;

bool LamelListViewModel::hasUnreadableValues() const
{
    return someValuesUnreadable(lamels());
}

void LamelListViewModel::load()
{
    // An unstored panel has no lamels, and a first lamel could not name its panel.
    if (!m_panel.id) {
        m_loadRetry->failedForGood(tr("the panel has not been stored, so it has no lamels."));
        return;
    }
    // The detail that makes the model cannot handle an exception here: a failure leaves
    // what the steps so far produced and is kept for the view to show.
    const QScopedValueRollback loading(m_loading, true);
    try {
        if (!m_list->isLoaded())
            m_list->load();
        if (lamels().isEmpty())
            addLamel();
    } catch (const ModelError &error) {
        m_loadRetry->failed(error.reason());
        return;
    }
    m_loadRetry->succeeded();
}

QString LamelListViewModel::loadError() const
{
    return m_loadRetry->error();
}

void LamelListViewModel::retryLoad()
{
    m_loadRetry->tryNow();
}

void LamelListViewModel::followReset()
{
    emit lamelsReset();
    // Another detail's try has loaded the lamels this one could not.
    if (!m_loading && m_list->isLoaded())
        m_loadRetry->succeeded();
}

const QList<Lamel> &LamelListViewModel::lamels() const
{
    return m_list->lamels();
}

void LamelListViewModel::setLamels(QList<Lamel> lamels)
{
    m_list->setLamels(std::move(lamels));
}

bool LamelListViewModel::replaceLamelInList(const Lamel &lamel)
{
    return m_list->replaceLamelInList(lamel);
}

std::optional<Lamel> LamelListViewModel::lamelWithId(std::optional<qint64> id) const
{
    return recordWithId(lamels(), id);
}

QList<Lamel> LamelListViewModel::fetchLamels()
{
    return m_list->fetchLamels();
}

void LamelListViewModel::addLamel()
{
    m_list->addLamel();
}

void LamelListViewModel::updateLamel(const Lamel &lamel)
{
    m_list->updateLamel(lamel);
}

void LamelListViewModel::deleteLamel(const Lamel &lamel)
{
    m_list->deleteLamel(lamel);
}

bool LamelListViewModel::hasUnstoredChanges() const
{
    return m_list->hasUnstoredChanges();
}

bool LamelListViewModel::hasUnstoredChange(std::optional<qint64> lamelId) const
{
    return m_list->hasUnstoredChange(lamelId);
}

void LamelListViewModel::storeUnstoredChanges()
{
    m_list->storeUnstoredChanges();
}
