#include "app/CommandLineOptions.h"
#include "app/LamelsApp.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignalHandler.h"
#include "storage/AppDatabase.h"
#include "storage/LamelsLog.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    CommandLineOptions::chooseScreenlessPlatformForAnswers(argc, argv);
    QApplication application(argc, argv);
    LamelsApp::setUpIdentity();
    // Before anything reads or claims the data directory: --help and --version touch nothing.
    if (const std::optional<int> exitStatus = CommandLineOptions::process(application.arguments()))
        return *exitStatus;

    // One process per user and data directory writes the notes; a later start only brings
    // that one forward.
    SingleInstance instance(SingleInstance::keyFor(AppDatabase::defaultApplicationDataDirectory()));
    switch (instance.claim()) {
    case SingleInstance::Role::owner:
        break;
    case SingleInstance::Role::secondStart:
        return 0;
    case SingleInstance::Role::ownerNotAnswering:
        qCCritical(lamelsLog).noquote() << instance.errorString();
        return 1;
    case SingleInstance::Role::unguarded:
        qCWarning(lamelsLog).noquote()
            << "Starting without the one-instance guard:" << instance.errorString();
        break;
    }

    TerminationSignalHandler terminationSignals;

    // A database that cannot be opened ends the program here, before any window.
    AppDatabase::setFatalErrorReporter([&terminationSignals](const QString &message) {
        LamelsApp::reportFatalError(message, &terminationSignals);
    });
    AppDatabase::shared();

    LamelsApp app;
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     &LamelsApp::bringForward);
    QObject::connect(&terminationSignals, &TerminationSignalHandler::terminationRequested, &app,
                     &LamelsApp::quitWithoutAsking);
    app.openWindow();
    const int status = application.exec();
    // Everything was written when the loop ended, or left as a copy. The file goes, with its
    // -wal and -shm, and then its lock.
    AppDatabase::shared().close();
    return status != 0 ? status : app.exitStatus();
}
