#pragma once

#include "storage/DatabaseHandle.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LoadRetry;
class SharedLamelList;

// The lamels of one panel, for one detail: a view of the panel's shared list (the same for
// every window that shows the panel), loaded when the first of them is made. A panel found
// without lamels gets a first one. Every operation changes the shared list and stores the same
// change in one transaction; each throws a ModelError when the file fails it, and the change
// in memory stays (a change the file refused is tried again until it is stored).
class LamelListViewModel : public QObject
{
    Q_OBJECT

public:
    // On the shared application database.
    explicit LamelListViewModel(const Panel &panel, QObject *parent = nullptr);
    LamelListViewModel(const Panel &panel, DatabaseHandle dbWriter, QObject *parent = nullptr);
    ~LamelListViewModel() override;

    const QList<Lamel> &lamels() const;
    void setLamels(QList<Lamel> lamels);
    // Writes one element, found by id from the front, as a binding into the list does: in
    // memory, for every window. Returns false (and changes nothing) when no element has that
    // id.
    bool replaceLamelInList(const Lamel &lamel);
    std::optional<Lamel> lamelWithId(std::optional<qint64> id) const;

    const Panel &panel() const { return m_panel; }

    // Why loading the lamels failed when the model was made, in the user's words; empty when
    // it did not, or once a later try has loaded them.
    QString loadError() const;
    // After a failed load: tries again now, without waiting for another program's lock. The
    // model also tries by itself every few seconds until the lamels are loaded, by it or by
    // another window's model of the panel.
    void retryLoad();
    // Whether some stored values of the loaded lamels could not be read; their defaults stand
    // in for them.
    bool hasUnreadableValues() const;

    QList<Lamel> fetchLamels();
    void addLamel();
    // A lamel whose row is gone (deleted by another program) leaves the list.
    void updateLamel(const Lamel &lamel);
    void deleteLamel(const Lamel &lamel);

    // Changes the file refused, kept in the shared list to be stored at a later try.
    bool hasUnstoredChanges() const;
    bool hasUnstoredChange(std::optional<qint64> lamelId) const;
    // Tries them again now; throws a ModelError when the file still refuses.
    void storeUnstoredChanges();
    // Outlives this model while it holds unstored changes.
    const std::shared_ptr<SharedLamelList> &sharedList() const { return m_list; }

signals:
    // Emitted on every write of the list, also when the new value equals the old one.
    void lamelsChanged();
    // What changed, for views that follow one element at a time.
    void lamelsReset();
    void lamelInserted(qsizetype index);
    void lamelReplaced(qsizetype index);
    void lamelRemoved(qsizetype index, const Lamel &removed);
    // The last change the file had refused is stored now.
    void unstoredChangesStored();
    // The lamels that could not be loaded when the model was made are loaded now.
    void loaded();

private:
    void load();
    void followReset();

    Panel m_panel;
    std::shared_ptr<SharedLamelList> m_list;
    LoadRetry *m_loadRetry = nullptr;
    bool m_loading = false;
};
