#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs only the last action of a burst, once `interval` has passed without another call.
// A burst that never pauses still runs its latest action once `maximumWait` has passed since
// the burst began, so continuous typing is stored every few seconds instead of never.
// Lives on the GUI thread; destroying it drops an action that is still pending.
class Debouncer
{
public:
    explicit Debouncer(std::chrono::milliseconds interval = std::chrono::seconds(1),
                       std::chrono::milliseconds maximumWait = std::chrono::seconds(3));
    Q_DISABLE_COPY_MOVE(Debouncer)

    // Replaces the pending action, if any, and restarts the interval, never beyond the
    // maximum wait of the burst.
    void debounce(std::function<void()> action);
    // Runs the pending action now, if there is one; afterwards nothing is pending.
    void flush();
    bool hasPendingAction() const;

private:
    void runPendingAction();

    QTimer m_timer;
    std::chrono::milliseconds m_interval;
    std::chrono::milliseconds m_maximumWait;
    // Since the first call of the pending burst.
    QElapsedTimer m_burstAge;
    std::function<void()> m_pendingAction;
};
