#include "app/CheckForUpdatesViewModel.h"

#include "app/Updater.h"

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater &updater, QObject *parent)
    : QObject(parent)
{
    setCanCheckForUpdates(updater.canCheckForUpdates());
    // The connection ends with this model.
    connect(&updater, &Updater::canCheckForUpdatesChanged, this,
            &CheckForUpdatesViewModel::setCanCheckForUpdates);
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool canCheckForUpdates)
{
    m_canCheckForUpdates = canCheckForUpdates;
    emit canCheckForUpdatesChanged(m_canCheckForUpdates);
}
