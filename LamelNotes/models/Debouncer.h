#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

// Runs only the last action of a burst, once `interval` has passed without another call.
// Lives on the GUI thread; destroying it drops an action that is still pending.
class Debouncer
{
public:
    explicit Debouncer(std::chrono::milliseconds interval = std::chrono::seconds(1));
    Q_DISABLE_COPY_MOVE(Debouncer)

    // Replaces the pending action, if any, and restarts the interval.
    void debounce(std::function<void()> action);
    // Runs the pending action now, if there is one; afterwards nothing is pending.
    void flush();
    bool hasPendingAction() const;

private:
    void runPendingAction();

    QTimer m_timer;
    std::function<void()> m_pendingAction;
};
