#pragma once

#include "models/StoredRecordList.h"
#include "storage/DatabaseHandle.h"
#include "storage/Panel.h"

#include <QList>
#include <QObject>

#include <memory>

// The panels as this program holds them: one list per open database, shared by the models of
// every window, so that a panel added, renamed or deleted in one window is so in all of them at
// once. It holds the panels' stored values; what belongs to one window (its selection, a
// rename in progress) stays with that window's model. Changes are announced as what they are
// (one panel added, replaced or removed). A change the notes file refuses stays in the list
// and is tried again until it is stored. Failures come out as ModelErrors.
class UnstoredNotes;

class SharedPanelList : public QObject, public std::enable_shared_from_this<SharedPanelList>
{
    Q_OBJECT

public:
    // The list of that database, made (not yet loaded) when nothing else holds it.
    static std::shared_ptr<SharedPanelList> of(const DatabaseHandle &dbWriter);
    ~SharedPanelList() override;

    const DatabaseHandle &dbWriter() const { return m_list.dbWriter(); }

    bool isLoaded() const { return m_loaded; }
    // Takes the panels just read from the file (fetchPanels) as the list. Until a window has
    // loaded it, the next window made reads the file again.
    void load(QList<Panel> fetched);

    const QList<Panel> &panels() const { return m_list.records(); }
    void setPanels(QList<Panel> panels) { m_list.setRecords(std::move(panels)); }

    QList<Panel> fetchPanels() const;
    // Inserts a new panel and appends it, inside the transaction.
    void addPanel() { m_list.add(Panel()); }
    // In memory only; the element with that id, found from the front. False when none has it.
    bool replacePanelInList(const Panel &panel) { return m_list.replace(panel); }
    bool removePanelFromList(const Panel &panel) { return m_list.remove(panel.id); }
    // Rewrites the panel's row. A panel whose row is gone leaves the list.
    void storePanel(const Panel &panel) { m_list.storeRewrite(panel); }
    void storeDeletion(const Panel &panel) { m_list.storeDeletion(panel); }

    bool hasUnstoredChanges() const { return m_list.hasUnstoredChanges(); }
    // Tries again, now, what the file refused before; throws when it still does.
    void storeUnstoredChanges() { m_list.storeUnstoredChanges(); }
    // Adds what the file refused, and why, to notes.
    void describeUnstoredChanges(UnstoredNotes &notes) const;

signals:
    void panelsReset();
    void panelInserted(qsizetype index);
    void panelReplaced(qsizetype index);
    void panelRemoved(qsizetype index, const Panel &removed);
    // The last change the file had refused is stored now.
    void unstoredChangesStored();

private:
    friend class StoredRecordList<Panel, SharedPanelList>;

    explicit SharedPanelList(DatabaseHandle dbWriter);

    void recordsReset() { emit panelsReset(); }
    void recordInserted(qsizetype index) { emit panelInserted(index); }
    void recordReplaced(qsizetype index) { emit panelReplaced(index); }
    void recordRemoved(qsizetype index, const Panel &removed) { emit panelRemoved(index, removed); }
    void keepUntilStored();

    StoredRecordList<Panel, SharedPanelList> m_list;
    bool m_loaded = false;
};
