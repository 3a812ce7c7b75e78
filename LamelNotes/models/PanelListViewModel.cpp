#include "models/PanelListViewModel.h"

#include "models/LoadRetry.h"
#include "models/ModelError.h"
#include "models/SharedPanelList.h"
#include "models/UnstoredChangeRetries.h"
#include "storage/AppDatabase.h"
#include "storage/Lamel.h"
#include "storage/StoredRecord.h"

#include <QScopedValueRollback>

#include <exception>

#include <utility>

PanelListViewModel::PanelListViewModel(QObject *parent)
    : PanelListViewModel(AppDatabase::shared().dbWriter, parent)
{
}

PanelListViewModel::PanelListViewModel(DatabaseHandle dbWriter, QObject *parent)
    : QAbstractListModel(parent), m_list(SharedPanelList::of(dbWriter))
{
    m_loadRetry = new LoadRetry(
        [this] {
            if (!m_list->isLoaded())
                loadSharedList();
        },
        this);
    connect(m_loadRetry, &LoadRetry::loaded, this, &PanelListViewModel::loaded);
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

bool PanelListViewModel::hasUnreadableValues() const
{
    return someValuesUnreadable(m_panels);
}

void PanelListViewModel::load()
{
    if (!m_list->isLoaded()) {
        loadSharedList();
        return;
    }
    m_panels = m_list->panels();
    m_positions.reset(m_panels);
    if (!m_panels.isEmpty())
        m_selected = m_panels.constFirst();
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
        // The panels read to see whether there are any are the list: reading them again
        // would cost as much once more.
        QList<Panel> panels = fetchPanels();
        if (panels.isEmpty()) {
            addPanel();
            // Read back: the first panel is listed as stored, not renaming.
            panels = fetchPanels();
        }
        m_list->load(std::move(panels));
        selectFirst();
    } catch (const ModelError &error) {
        m_loadRetry->failed(error.reason());
        return;
    }
    m_loadRetry->succeeded();
}

QString PanelListViewModel::loadError() const
{
    return m_loadRetry->error();
}

void PanelListViewModel::retryLoad()
{
    m_loadRetry->tryNow();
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
    const qsizetype index = m_positions.positionOf(panel.id);
    if (index < 0)
        return false;
    replaceListed(index, panel);
    return true;
}

std::optional<Panel> PanelListViewModel::panelWithId(std::optional<qint64> id) const
{
    const qsizetype index = m_positions.positionOf(id);
    if (index < 0)
        return std::nullopt;
    return m_panels.at(index);
}

QModelIndex PanelListViewModel::indexOfPanel(std::optional<qint64> id) const
{
    const qsizetype position = m_positions.positionOf(id);
    return position < 0 ? QModelIndex() : index(int(position));
}

void PanelListViewModel::setSelected(std::optional<Panel> panel)
{
    m_selected = std::move(panel);
    emit selectedChanged();
}

void PanelListViewModel::selectFirst()
{
    setSelected(m_panels.isEmpty() ? std::nullopt : std::optional<Panel>(m_panels.constFirst()));
}

QList<Panel> PanelListViewModel::fetchPanels()
{
    return m_list->fetchPanels();
}

qint64 PanelListViewModel::storedLamelCount(const Panel &panel) const
{
    if (!panel.id)
        return 0;
    try {
        return dbWriter().write([&panel](DatabaseConnection &connection) {
            return Panel::lamels().count(connection, *panel.id);
        });
    } catch (const std::exception &error) {
        throw ModelError::fromDatabaseError(error, ModelError::Record::panel,
                                            ModelError::Outcome::nothingDone);
    }
}

void PanelListViewModel::addPanel()
{
    // The new panel arrives through followInsertion, once the transaction is over: a
    // receiver of the signals may start a transaction of its own.
    const QScopedValueRollback adding(m_adding, true);
    m_list->addPanel();
}

void PanelListViewModel::deletePanel(const Panel &panel)
{
    // A copy: the argument may be an element of the list that is about to go.
    const Panel deleted = panel;
    const qsizetype index = m_positions.positionOf(deleted.id);
    {
        const QScopedValueRollback changing(m_changing, true);
        m_list->removePanelFromList(deleted);
    }
    if (index >= 0)
        removeListed(index);
    // Whichever panel was selected.
    selectFirst();
    m_list->storeDeletion(deleted);
}

void PanelListViewModel::updatePanel(const Panel &panel)
{
    const Panel updated = panel;
    const qsizetype index = m_positions.positionOf(updated.id);
    {
        Panel stored = updated;
        stored.isEditing = false;
        const QScopedValueRollback changing(m_changing, true);
        m_list->replacePanelInList(stored);
    }
    if (index >= 0) {
        replaceListed(index, updated);
        const std::optional<qint64> selectedId = m_selected ? m_selected->id : std::nullopt;
        if (selectedId == updated.id)
            setSelected(updated);
    }
    m_list->storePanel(updated);
}

void PanelListViewModel::storeUnstoredChanges()
{
    UnstoredChangeRetries::tryAllNow();
}

int PanelListViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_panels.size());
}

QVariant PanelListViewModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Panel &panel = m_panels.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return panel.title;
    case Qt::AccessibleTextRole:
        // A screen reader says something for a panel whose title is empty, too.
        return panel.title.isEmpty() ? tr("Panel without a title") : panel.title;
    case PanelIdRole:
        return panel.id ? QVariant(*panel.id) : QVariant();
    case IsEditingRole:
        return panel.isEditing;
    default:
        return QVariant();
    }
}

Qt::ItemFlags PanelListViewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void PanelListViewModel::insertListed(qsizetype index, const Panel &panel)
{
    beginInsertRows(QModelIndex(), int(index), int(index));
    m_panels.insert(index, panel);
    m_positions.inserted(m_panels, index);
    endInsertRows();
}

void PanelListViewModel::replaceListed(qsizetype index, const Panel &panel)
{
    // The id stays, and so does every position.
    m_panels[index] = panel;
    const QModelIndex row = this->index(int(index));
    emit dataChanged(row, row);
}

void PanelListViewModel::removeListed(qsizetype index)
{
    beginRemoveRows(QModelIndex(), int(index), int(index));
    const Panel removed = m_panels.takeAt(index);
    m_positions.removed(m_panels, index, removed.id);
    endRemoveRows();
}

void PanelListViewModel::followInsertion(qsizetype index)
{
    Panel panel = m_list->panels().at(index);
    // Only the window that adds the panel renames it, and selects it.
    panel.isEditing = m_adding;
    insertListed(index, panel);
    if (m_adding)
        setSelected(panel);
}

void PanelListViewModel::followReplacement(qsizetype index)
{
    if (m_changing)
        return;
    Panel panel = m_list->panels().at(index);
    // A rename in progress here goes on, over the new title.
    panel.isEditing = m_panels.at(index).isEditing;
    replaceListed(index, panel);
    if (m_selected && m_selected->id == panel.id)
        setSelected(panel);
}

void PanelListViewModel::followRemoval(qsizetype index, const Panel &removed)
{
    if (m_changing)
        return;
    removeListed(index);
    if (m_selected && m_selected->id == removed.id)
        selectFirst();
}

void PanelListViewModel::followReset()
{
    beginResetModel();
    m_panels = m_list->panels();
    m_positions.reset(m_panels);
    endResetModel();
    // A window whose panel is no longer listed (or that had none yet) shows the first.
    if (!m_selected || m_positions.positionOf(m_selected->id) < 0)
        selectFirst();
    // Another window's try has loaded the panels this one could not.
    if (!m_loading && m_list->isLoaded())
        m_loadRetry->succeeded();
}
