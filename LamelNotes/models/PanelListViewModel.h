#pragma once

#include "storage/DatabaseHandle.h"
#include "storage/Panel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The panels of one window and the selected one. Loads once when made, then keeps its own
// list: every operation changes the list and stores the same change in one transaction.
// Operations throw the database's errors; the in-memory change is not undone.
class PanelListViewModel : public QObject
{
    Q_OBJECT

public:
    // On the shared application database.
    explicit PanelListViewModel(QObject *parent = nullptr);
    explicit PanelListViewModel(DatabaseHandle dbWriter, QObject *parent = nullptr);

    const QList<Panel> &panels() const { return m_panels; }
    void setPanels(QList<Panel> panels);
    // Writes one element, found by id from the front, as a binding into the list does.
    // Returns false (and changes nothing) when no element has that id.
    bool replacePanelInList(const Panel &panel);
    std::optional<Panel> panelWithId(std::optional<qint64> id) const;

    const std::optional<Panel> &selected() const { return m_selected; }
    void setSelected(std::optional<Panel> panel);

    const DatabaseHandle &dbWriter() const { return m_dbWriter; }

    // Why loading the panels failed when the model was made; empty when it did not.
    QString loadError() const { return m_loadError; }
    // Whether some stored values of the loaded panels could not be read; their defaults stand
    // in for them.
    bool hasUnreadableValues() const { return m_hasUnreadableValues; }

    QList<Panel> fetchPanels();
    void addPanel();
    void deletePanel(const Panel &panel);
    void updatePanel(const Panel &panel);

signals:
    // Emitted on every write, also when the new value equals the old one.
    void panelsChanged();
    void selectedChanged();

private:
    void load();

    QList<Panel> m_panels;
    std::optional<Panel> m_selected;
    DatabaseHandle m_dbWriter;
    QString m_loadError;
    bool m_hasUnreadableValues = false;
};
