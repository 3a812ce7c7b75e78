#include "app/CheckForUpdatesView.h"

#include "app/CheckForUpdatesViewModel.h"
#include "app/Updater.h"

CheckForUpdatesView::CheckForUpdatesView(CheckForUpdatesViewModel &checkForUpdatesViewModel,
                                         Updater &updater, QObject *parent)
    : QAction(tr("Check for Updates…"), parent), m_updater(updater)
{
    setMenuRole(QAction::ApplicationSpecificRole);
    setEnabled(checkForUpdatesViewModel.canCheckForUpdates());
    connect(&checkForUpdatesViewModel, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, this,
            &QAction::setEnabled);
    connect(this, &QAction::triggered, this, &CheckForUpdatesView::startUpdateCheck);
}

void CheckForUpdatesView::startUpdateCheck()
{
    m_updater.checkForUpdates();
}
