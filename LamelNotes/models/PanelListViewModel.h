#pragma once

#include "models/RecordPositions.h"
#include "storage/DatabaseHandle.h"
#include "storage/Panel.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class LoadRetry;
class SharedPanelList;

// The panels of one window and the selected one. The panels are the program's shared list
// (the same in every window, loaded when the first window is made); the selection and which
// panel is being renamed belong to this window alone. A panel added, renamed or deleted in
// any window appears so here at once; when the selected panel goes, the first one is selected.
// Every operation changes the list and stores the same change in one transaction; each throws
// a ModelError when the file fails it, and the change in memory stays (a change the file
// refused is tried again until it is stored).
// It is also the item model of the window's sidebar: one row per panel, each change of the
// list told once, as the rows it touched (inserted, changed, removed, or all of them reset).
class PanelListViewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        PanelIdRole = Qt::UserRole, // qint64; none for a panel without an id
        IsEditingRole,              // bool: the row is renaming its panel
    };

    // On the shared application database.
    explicit PanelListViewModel(QObject *parent = nullptr);
    explicit PanelListViewModel(DatabaseHandle dbWriter, QObject *parent = nullptr);
    ~PanelListViewModel() override;

    const QList<Panel> &panels() const { return m_panels; }
    // The whole list written at once, for every window.
    void setPanels(QList<Panel> panels);
    // Writes this window's element, found by id from the front, as a binding into the list
    // does (a rename in progress, say); other windows do not see it. Returns false (and
    // changes nothing) when no element has that id.
    bool replacePanelInList(const Panel &panel);
    // Found through an index of the ids, the first from the front.
    std::optional<Panel> panelWithId(std::optional<qint64> id) const;
    // The panel's row; invalid when no panel has that id.
    QModelIndex indexOfPanel(std::optional<qint64> id) const;

    const std::optional<Panel> &selected() const { return m_selected; }
    void setSelected(std::optional<Panel> panel);

    const DatabaseHandle &dbWriter() const;

    // Why loading the panels failed when the model was made, in the user's words; empty
    // when it did not, or once a later try has loaded them.
    QString loadError() const;
    // After a failed load: tries again now, without waiting for another program's lock. The
    // model also tries by itself every few seconds until the panels are loaded, here or in
    // another window.
    void retryLoad();
    // Whether some stored values of the loaded panels could not be read; their defaults stand
    // in for them.
    bool hasUnreadableValues() const;

    QList<Panel> fetchPanels();
    // How many lamels the file holds for the panel.
    qint64 storedLamelCount(const Panel &panel) const;
    void addPanel();
    void deletePanel(const Panel &panel);
    // A panel whose row is gone (deleted by another program) leaves the list.
    void updatePanel(const Panel &panel);

    // Tries again, now, every change of the notes that the file refused before, in every
    // window's lists; what it still refuses stays kept, quietly.
    static void storeUnstoredChanges();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // Emitted on every write, also when the new value equals the old one; writes of the
    // panels are told by the item model's own signals, one for each write.
    void selectedChanged();
    // The last change of the panel list that the file had refused is stored now.
    void unstoredChangesStored();
    // The panels that could not be loaded when the model was made are loaded now.
    void loaded();

private:
    void load();
    // Reads the shared list from the file, with a first panel when it has none.
    void loadSharedList();
    void followInsertion(qsizetype index);
    void followReplacement(qsizetype index);
    void followRemoval(qsizetype index, const Panel &removed);
    void followReset();
    void selectFirst();
    void insertListed(qsizetype index, const Panel &panel);
    void replaceListed(qsizetype index, const Panel &panel);
    void removeListed(qsizetype index);

    std::shared_ptr<SharedPanelList> m_list;
    // The shared list as this window shows it: the same panels, each with this window's own
    // isEditing.
    QList<Panel> m_panels;
    RecordPositions m_positions;
    std::optional<Panel> m_selected;
    LoadRetry *m_loadRetry = nullptr;
    bool m_loading = false;
    // This window makes the change the shared list announces, and follows it its own way.
    bool m_changing = false;
    bool m_adding = false;
};
