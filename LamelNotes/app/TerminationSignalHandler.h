#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT (Ctrl+C in a terminal), SIGTERM (sent at logout), SIGHUP (the terminal closed)
// and SIGQUIT into a Qt signal on the GUI thread, so the application can quit the usual way
// and save what is pending. SIGPIPE is ignored while the handler exists. The
// signal handler only writes a byte to a pipe; everything else runs from the event loop.
// A second signal of the same kind, while the first is still being handled, ends the
// process at once. One handler per process at a time.
class TerminationSignalHandler : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignalHandler(QObject *parent = nullptr);
    ~TerminationSignalHandler() override;
    Q_DISABLE_COPY_MOVE(TerminationSignalHandler)

signals:
    void terminationRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
