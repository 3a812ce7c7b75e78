#pragma once

#include "storage/DatabaseHandle.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The lamels of one panel. Loads once when made (adding a first lamel when the panel has
// none), then keeps its own list: every operation changes the list and stores the same
// change in one transaction. Operations throw the database's errors; the in-memory change
// is not undone.
class LamelListViewModel : public QObject
{
    Q_OBJECT

public:
    // On the shared application database.
    explicit LamelListViewModel(const Panel &panel, QObject *parent = nullptr);
    LamelListViewModel(const Panel &panel, DatabaseHandle dbWriter, QObject *parent = nullptr);

    const QList<Lamel> &lamels() const { return m_lamels; }
    void setLamels(QList<Lamel> lamels);
    // Writes one element, found by id from the front, as a binding into the list does.
    // Returns false (and changes nothing) when no element has that id.
    bool replaceLamelInList(const Lamel &lamel);
    std::optional<Lamel> lamelWithId(std::optional<qint64> id) const;

    const Panel &panel() const { return m_panel; }

    // Why loading the lamels failed when the model was made; empty when it did not.
    QString loadError() const { return m_loadError; }
    // Whether some stored values of the loaded lamels could not be read; their defaults stand
    // in for them.
    bool hasUnreadableValues() const { return m_hasUnreadableValues; }

    QList<Lamel> fetchLamels();
    void addLamel();
    void updateLamel(const Lamel &lamel);
    void deleteLamel(const Lamel &lamel);

signals:
    // Emitted on every write of the list, also when the new value equals the old one.
    void lamelsChanged();

private:
    void load();

    QList<Lamel> m_lamels;
    Panel m_panel;
    DatabaseHandle m_dbWriter;
    QString m_loadError;
    bool m_hasUnreadableValues = false;
};
