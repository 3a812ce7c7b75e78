#include "models/Debouncer.h"

#include <utility>

Debouncer::Debouncer(std::chrono::milliseconds interval)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(interval);
    // The timer is the context: the connection goes with it when the Debouncer is destroyed,
    // so a pending action is dropped.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { runPendingAction(); });
}

void Debouncer::debounce(std::function<void()> action)
{
    m_pendingAction = std::move(action);
    if (m_pendingAction)
        m_timer.start();
    else
        m_timer.stop();
}

void Debouncer::flush()
{
    m_timer.stop();
    runPendingAction();
}

bool Debouncer::hasPendingAction() const
{
    return static_cast<bool>(m_pendingAction);
}

void Debouncer::runPendingAction()
{
    // Taken out before it runs: the action may debounce or flush again, or destroy this
    // Debouncer, and must not find itself still pending. Nothing here touches a member after
    // the call.
    std::function<void()> action = std::exchange(m_pendingAction, nullptr);
    if (action)
        action();
}
