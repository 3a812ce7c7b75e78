#include "models/Debouncer.h"

#include <algorithm>
#include <utility>

Debouncer::Debouncer(std::chrono::milliseconds interval, std::chrono::milliseconds maximumWait)
    : m_interval(interval), m_maximumWait(std::max(interval, maximumWait))
{
    m_timer.setSingleShot(true);
    // The timer is the context: the connection goes with it when the Debouncer is destroyed,
    // so a pending action is dropped.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { runPendingAction(); });
}

void Debouncer::debounce(std::function<void()> action)
{
    const bool burstBegins = !m_pendingAction;
    m_pendingAction = std::move(action);
    if (!m_pendingAction) {
        m_timer.stop();
        return;
    }
    if (burstBegins)
        m_burstAge.start();
    const std::chrono::milliseconds leftOfBurst =
        m_maximumWait - std::chrono::milliseconds(m_burstAge.elapsed());
    m_timer.start(std::clamp(leftOfBurst, std::chrono::milliseconds(0), m_interval));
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
