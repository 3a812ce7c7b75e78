#include "app/CommandLineOptions.h"

#include "app/LamelsApp.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

void CommandLineOptions::chooseScreenlessPlatformForAnswers(int argc, char **argv)
{
    constexpr std::array<std::string_view, 5> answered = {"-h", "--help", "--help-all", "-v",
                                                          "--version"};
    for (int index = 1; index < argc; ++index) {
        if (std::find(answered.begin(), answered.end(), argv[index]) != answered.end()) {
            qputenv("QT_QPA_PLATFORM", "minimal");
            return;
        }
    }
}

std::optional<int> CommandLineOptions::process(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(LamelsApp::description());
    parser.addHelpOption();
    parser.addVersionOption();

    QString error;
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = tr("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
    if (!error.isEmpty()) {
        const QString program = QFileInfo(arguments.value(0)).fileName();
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(
                         tr("%1: %2\nTry '%1 --help' for more information.").arg(program, error)));
        return usageErrorStatus;
    }

    // Only --help, --help-all and --version are left to it: it prints and exits on those.
    parser.process(arguments);
    return std::nullopt;
}
