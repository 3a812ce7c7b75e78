#pragma once

#include <QAction>

class CheckForUpdatesViewModel;
class Updater;

// The "Check for Updates…" menu item: enabled exactly while its model allows a check; choosing
// it asks the updater to check and does nothing else.
class CheckForUpdatesView : public QAction
{
    Q_OBJECT

public:
    CheckForUpdatesView(CheckForUpdatesViewModel &checkForUpdatesViewModel, Updater &updater,
                        QObject *parent = nullptr);

    void startUpdateCheck();

private:
    Updater &m_updater;
};
