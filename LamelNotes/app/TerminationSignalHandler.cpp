#include "app/TerminationSignalHandler.h"

#include "storage/LamelsLog.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Each asks the program to end: Ctrl+C, logout or kill, the terminal that started it going
// away, Ctrl+\.
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

int signalPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(handledSignals)];
struct sigaction previousBrokenPipeAction;

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignalHandler::TerminationSignalHandler(QObject *parent) : QObject(parent)
{
    Q_ASSERT(signalPipe[0] < 0);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lamelsLog, "Cannot watch for termination signals: %s", strerror(errno));
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignalHandler::readPipe);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a second Ctrl+C still ends a program that hangs while quitting.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t index = 0; index < std::size(handledSignals); ++index)
        ::sigaction(handledSignals[index], &action, &previousActions[index]);

    // A reader that went away (a closed terminal or pipe) is no reason to end without saving:
    // the write fails with EPIPE instead.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previousBrokenPipeAction);
}

TerminationSignalHandler::~TerminationSignalHandler()
{
    if (signalPipe[0] < 0)
        return;
    for (std::size_t index = 0; index < std::size(handledSignals); ++index)
        ::sigaction(handledSignals[index], &previousActions[index], nullptr);
    ::sigaction(SIGPIPE, &previousBrokenPipeAction, nullptr);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignalHandler::readPipe()
{
    char bytes[16];
    ssize_t count;
    while ((count = ::read(signalPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t index = 0; index < count; ++index)
            emit terminationRequested(int(bytes[index]));
}
