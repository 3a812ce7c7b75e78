#include "models/PanelListViewModel.h"

#include "models/ModelError.h"
#include "models/SharedPanelList.h"
#include "models/UnstoredChangeRetries.h"
#include "storage/AppDatabase.h"
#include "storage/ImpatientWrites.h"
#include "storage/StoredRecord.h"

#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

PanelListViewModel::PanelListViewModel(QObject *parent)
    : PanelListViewModel(AppDatabase::shared().dbWriter, parent)
{
}

PanelListViewModel::PanelListViewModel(DatabaseHandle dbWriter, QObject *parent)
    : QObject(parent), m_list(SharedPanelList::of(dbWriter))
{
    SharedPanelList *list = m_list.get();
    connect(list, &SharedPanelList::panelInserted, this, &PanelListViewModel::followInsertion);
    connect(list, &SharedPanelList::panelReplaced, this, &PanelListViewModel::followReplacement);
    connect(list, &SharedPanelList::panelRemoved, this, &PanelListViewModel::followRemoval);
    connect(list, &SharedPanelList::panelsReset, this, &PanelListViewModel::followReset);
    connect(list, &SharedPanelList::unstoredChangesStored, this,
            &PanelListViewModel::unstoredChangesStored);
    load();
}

PanelListViewModel::~PanelListViewModel() = default;

void PanelListViewModel::load()
{
    if (!m_list->isLoaded()) {
        loadSharedList();
        return;
    }
    m_panels = m_list->panels();
    if (!m_panels.isEmpty())
        m_selected = m_panels.first();
    m_hasUnreadableValues = someValuesUnreadable(m_panels);
}

void PanelListViewModel::loadSharedList()
{
    // The window that makes the model has no way to handle an exception here, so a failure
    // leaves whatever the steps so far produced and is kept for the view to show.
    const QScopedValueRollback loading(m_loading, true);
    // A first panel whose commit failed at an earlier try has no row, and the window that
    // made that try holds it: this try starts every window over, and adds its own.
    if (!m_list->panels().isEmpty())
        m_list->setPanels({});
    try {
        if (fetchPanels().isEmpty())
            addPanel();
        m_list->load();
        selectFirst();
    } catch (const ModelError &error) {
        loadFailed(error.reason());
        return;
    }
    m_hasUnreadableValues = someValuesUnreadable(m_panels);
    if (!m_loadError.isEmpty())
        finishLoading();
}

void PanelListViewModel::loadFailed(const QString &reason)
{
    m_loadError = tr("%1 Lamels keeps trying, and shows them once it can.").arg(reason);
    if (!m_loadRetry) {
        m_loadRetry = new QTimer(this);
        m_loadRetry->setInterval(UnstoredChangeRetries::interval);
        connect(m_loadRetry, &QTimer::timeout, this, &PanelListViewModel::retryLoad);
    }
    m_loadRetry->start();
}

void PanelListViewModel::retryLoad()
{
    if (m_loadError.isEmpty() || m_list->isLoaded())
        return;
    const ImpatientWrites impatient;
    loadSharedList();
}

void PanelListViewModel::finishLoading()
{
    m_loadError.clear();
    m_loadRetry->stop();
    emit loaded();
}

const DatabaseHandle &PanelListViewModel::dbWriter() const
{
    return m_list->dbWriter();
}

void PanelListViewModel::setPanels(QList<Panel> panels)
{
    m_list->setPanels(std::move(panels));
}

bool PanelListViewModel::replacePanelInList(const Panel &panel)
{
    const qsizetype index = indexOfRecord(m_panels, panel.id);
    if (index < 0)
        return false;
    m_panels[index] = panel;
    emit panelsChanged();
    return true;
}

std::optional<Panel> PanelListViewModel::panelWithId(std::optional<qint64> id) const
{
    return recordWithId(m_panels, id);
}

void PanelListViewModel::setSelected(std::optional<Panel> panel)
{
    m_selected = std::move(panel);
    emit selectedChanged();
}

void PanelListViewModel::selectFirst()
{
    setSelected(m_panels.isEmpty() ? std::nullopt : std::optional<Panel>(m_panels.first()));
}

QList<Panel> PanelListViewModel::fetchPanels()
{
    return m_list->fetchPanels();
}

void PanelListViewModel::addPanel()
{
    // The new panel is appended and selected, in rename mode, inside the transaction; this
    // window's signals wait until the transaction is over, since a receiver may start one of
    // its own.
    const QScopedValueRollback adding(m_adding, true);
    m_added = false;
    const auto announce = [this] {
        if (!std::exchange(m_added, false))
            return;
        emit selectedChanged();
        emit panelsChanged();
    };
    try {
        m_list->addPanel();
    } catch (const ModelError &) {
        // A failed commit keeps the new panel in the list; the views must hear of it.
        announce();
        throw;
    }
    announce();
}

void PanelListViewModel::deletePanel(const Panel &panel)
{
    // A copy: the argument may be an element of the list that is about to go.
    const Panel deleted = panel;
    {
        const QScopedValueRollback changing(m_changing, true);
        m_list->removePanelFromList(deleted);
    }
    const qsizetype index = indexOfRecord(m_panels, deleted.id);
    if (index >= 0) {
        m_panels.removeAt(index);
        emit panelsChanged();
    }
    // Whichever panel was selected.
    selectFirst();
    m_list->storeDeletion(deleted);
}

void PanelListViewModel::updatePanel(const Panel &panel)
{
    const Panel updated = panel;
    {
        Panel stored = updated;
        stored.isEditing = false;
        const QScopedValueRollback changing(m_changing, true);
        m_list->replacePanelInList(stored);
    }
    const qsizetype index = indexOfRecord(m_panels, updated.id);
    if (index >= 0) {
        m_panels[index] = updated;
        emit panelsChanged();
        const std::optional<qint64> selectedId = m_selected ? m_selected->id : std::nullopt;
        if (selectedId == updated.id)
            setSelected(m_panels.at(index));
    }
    m_list->storePanel(updated);
}

void PanelListViewModel::storeUnstoredChanges()
{
    UnstoredChangeRetries::tryAllNow();
}

void PanelListViewModel::followInsertion(qsizetype index)
{
    Panel panel = m_list->panels().at(index);
    if (m_adding) {
        // Only the window that adds the panel renames it.
        panel.isEditing = true;
        m_selected = panel;
        m_panels.insert(index, panel);
        m_added = true;
        return;
    }
    panel.isEditing = false;
    m_panels.insert(index, panel);
    emit panelsChanged();
}

void PanelListViewModel::followReplacement(qsizetype index)
{
    if (m_changing)
        return;
    Panel panel = m_list->panels().at(index);
    // A rename in progress here goes on, over the new title.
    panel.isEditing = m_panels.at(index).isEditing;
    m_panels[index] = panel;
    emit panelsChanged();
    if (m_selected && m_selected->id == panel.id)
        setSelected(panel);
}

void PanelListViewModel::followRemoval(qsizetype index, const Panel &removed)
{
    if (m_changing)
        return;
    m_panels.removeAt(index);
    emit panelsChanged();
    if (m_selected && m_selected->id == removed.id)
        selectFirst();
}

void PanelListViewModel::followReset()
{
    m_panels = m_list->panels();
    emit panelsChanged();
    // A window whose panel is no longer listed (or that had none yet) shows the first.
    if (!m_selected || indexOfRecord(m_panels, m_selected->id) < 0)
        selectFirst();
    // Another window's try has loaded the panels this one could not.
    if (!m_loading && !m_loadError.isEmpty() && m_list->isLoaded()) {
        m_hasUnreadableValues = someValuesUnreadable(m_panels);
        finishLoading();
    }
}
