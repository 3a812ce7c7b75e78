#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <optional>

// The program's own options: --help and --version. Qt's options (-platform, -style, -reverse,
// ...) are taken out of the arguments by QApplication before these are read.
class CommandLineOptions
{
    Q_DECLARE_TR_FUNCTIONS(CommandLineOptions)

public:
    // Before QApplication: when the arguments ask for help or the version, which need no
    // screen, Qt starts on its minimal platform, so that they are answered also where there is
    // no display (over ssh, on a console). A -platform argument still wins.
    static void chooseScreenlessPlatformForAnswers(int argc, char **argv);

    // Answers --help, --help-all and --version on stdout and ends the process with status 0.
    // Refuses an unknown option or any other argument with a message on stderr and returns
    // the exit status for it. Returns nothing when the program is to start.
    static std::optional<int> process(const QStringList &arguments);

    // The status of a command line that could not be understood.
    static constexpr int usageErrorStatus = 2;
};
