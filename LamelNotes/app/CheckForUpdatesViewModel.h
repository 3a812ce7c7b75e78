#pragma once

#include <QObject>

class Updater;

// Mirrors the updater's may-check-now flag for the menu item.
class CheckForUpdatesViewModel : public QObject
{
    Q_OBJECT

public:
    // Starts false, takes the updater's current value and then follows every change of it.
    explicit CheckForUpdatesViewModel(Updater &updater, QObject *parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    void setCanCheckForUpdates(bool canCheckForUpdates);

signals:
    // Emitted on every write, also when the value stays the same.
    void canCheckForUpdatesChanged(bool canCheckForUpdates);

private:
    bool m_canCheckForUpdates = false;
};
