#pragma once

#include "models/StoredRecordList.h"
#include "storage/DatabaseHandle.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The lamels of one panel as this program holds them: one list per panel and open database,
// shared by every window that shows the panel, so that none of them keeps a copy of its own
// that could go stale. Every operation changes the list and stores the same change in one
// transaction, and announces the change as what it is (one lamel added, replaced or removed),
// so that a window pays for what changed, not for the whole list. A change the notes file
// refuses stays in the list and is tried again until it is stored; the list stays alive for
// that even when no window shows it any more. Failures come out as ModelErrors.
class UnstoredNotes;

class SharedLamelList : public QObject, public std::enable_shared_from_this<SharedLamelList>
{
    Q_OBJECT

public:
    // The list of that panel's lamels on that database, made (not yet loaded) when nothing
    // else holds it. A panel without an id gets a list of its own, with no lamels.
    static std::shared_ptr<SharedLamelList> of(const Panel &panel, const DatabaseHandle &dbWriter);
    ~SharedLamelList() override;

    // Read from the file once, when first shown; a failed load is tried again by the next
    // detail that shows the panel.
    bool isLoaded() const { return m_loaded; }
    void load();

    const QList<Lamel> &lamels() const { return m_list.records(); }
    // The whole list written at once.
    void setLamels(QList<Lamel> lamels) { m_list.setRecords(std::move(lamels)); }
    // Writes one element, found by id from the front, in memory only. Returns false (and
    // changes nothing) when no element has that id.
    bool replaceLamelInList(const Lamel &lamel) { return m_list.replace(lamel); }

    QList<Lamel> fetchLamels() const;
    void addLamel();
    // A lamel whose row is gone leaves the list.
    void updateLamel(const Lamel &lamel);
    void deleteLamel(const Lamel &lamel);

    bool hasUnstoredChanges() const { return m_list.hasUnstoredChanges(); }
    bool hasUnstoredChange(std::optional<qint64> lamelId) const
    {
        return m_list.hasUnstoredChange(lamelId);
    }
    // Tries again, now, what the file refused before; throws when it still does.
    void storeUnstoredChanges() { m_list.storeUnstoredChanges(); }
    // Adds what the file refused, and why, to notes.
    void describeUnstoredChanges(UnstoredNotes &notes) const;

signals:
    void lamelsReset();
    void lamelInserted(qsizetype index);
    void lamelReplaced(qsizetype index);
    void lamelRemoved(qsizetype index, const Lamel &removed);
    // After every one of the above.
    void lamelsChanged();
    // The last change the file had refused is stored now.
    void unstoredChangesStored();

private:
    friend class StoredRecordList<Lamel, SharedLamelList>;

    SharedLamelList(const Panel &panel, DatabaseHandle dbWriter);

    void recordsReset();
    void recordInserted(qsizetype index);
    void recordReplaced(qsizetype index);
    void recordRemoved(qsizetype index, const Lamel &removed);
    void keepUntilStored();
    // As the panel list has it, or as it was when this list was made.
    QString panelTitle() const;

    const std::optional<qint64> m_panelId;
    const QString m_panelTitle;
    StoredRecordList<Lamel, SharedLamelList> m_list;
    bool m_loaded = false;
};
