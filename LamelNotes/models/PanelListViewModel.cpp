#include "models/PanelListViewModel.h"

#include "storage/AppDatabase.h"
#include "storage/StoredRecord.h"

#include <exception>
#include <utility>

PanelListViewModel::PanelListViewModel(QObject *parent)
    : PanelListViewModel(AppDatabase::shared().dbWriter, parent)
{
}

PanelListViewModel::PanelListViewModel(DatabaseHandle dbWriter, QObject *parent)
    : QObject(parent), m_dbWriter(std::move(dbWriter))
{
    load();
}

void PanelListViewModel::load()
{
    // The window that makes the model has no way to handle an exception here, so a failure
    // leaves whatever the steps so far produced and is kept for the view to show.
    try {
        if (fetchPanels().isEmpty())
            addPanel();
        setPanels(fetchPanels());
        m_hasUnreadableValues = someValuesUnreadable(m_panels);
        setSelected(m_panels.isEmpty() ? std::nullopt : std::optional<Panel>(m_panels.first()));
    } catch (const std::exception &error) {
        m_loadError = QString::fromUtf8(error.what());
    } catch (...) {
        m_loadError = tr("Unknown error while loading the panels");
    }
}

void PanelListViewModel::setPanels(QList<Panel> panels)
{
    m_panels = std::move(panels);
    emit panelsChanged();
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

QList<Panel> PanelListViewModel::fetchPanels()
{
    return m_dbWriter.write([](DatabaseConnection &db) { return fetchAllRecords<Panel>(db); });
}

void PanelListViewModel::addPanel()
{
    // The list and the selection change inside the transaction, after a successful insert;
    // the signals wait until the transaction is over, since a receiver may start one of its
    // own and the writer takes one at a time.
    bool changed = false;
    try {
        m_dbWriter.write([this, &changed](DatabaseConnection &db) {
            Panel panel;
            insertRecord(db, panel);
            panel.isEditing = true;
            m_selected = panel;
            m_panels.append(panel);
            changed = true;
        });
    } catch (...) {
        // A failed commit keeps the new panel in the list; the views must hear of it.
        if (changed) {
            emit selectedChanged();
            emit panelsChanged();
        }
        throw;
    }
    emit selectedChanged();
    emit panelsChanged();
}

void PanelListViewModel::deletePanel(const Panel &panel)
{
    // A copy: the argument may be an element of the list that is about to go.
    const Panel deleted = panel;
    const qsizetype index = indexOfRecord(m_panels, deleted.id);
    if (index >= 0) {
        m_panels.removeAt(index);
        emit panelsChanged();
    }
    setSelected(m_panels.isEmpty() ? std::nullopt : std::optional<Panel>(m_panels.first()));
    m_dbWriter.write([&deleted](DatabaseConnection &db) { deleteRecordRow(db, deleted); });
}

void PanelListViewModel::updatePanel(const Panel &panel)
{
    const Panel updated = panel;
    const qsizetype index = indexOfRecord(m_panels, updated.id);
    if (index >= 0) {
        m_panels[index] = updated;
        emit panelsChanged();
        const std::optional<qint64> selectedId = m_selected ? m_selected->id : std::nullopt;
        if (selectedId == updated.id)
            setSelected(m_panels.at(index));
    }
    m_dbWriter.write([&updated](DatabaseConnection &db) { rewriteRecordRow(db, updated); });
}
