#include "models/LoadRetry.h"

#include "models/UnstoredChangeRetries.h"
#include "storage/ImpatientWrites.h"

#include <utility>

LoadRetry::LoadRetry(std::function<void()> tryAgain, QObject *parent)
    : QObject(parent), m_tryAgain(std::move(tryAgain))
{
    m_timer.setInterval(UnstoredChangeRetries::interval);
    connect(&m_timer, &QTimer::timeout, this, &LoadRetry::tryNow);
}

void LoadRetry::failed(const QString &reason)
{
    m_error = tr("%1 Lamels keeps trying, and shows them once it can.").arg(reason);
    m_timer.start();
}

void LoadRetry::failedForGood(const QString &message)
{
    m_error = message;
    m_timer.stop();
}

void LoadRetry::succeeded()
{
    if (m_error.isEmpty())
        return;
    m_error.clear();
    m_timer.stop();
    emit loaded();
}

void LoadRetry::tryNow()
{
    if (m_error.isEmpty())
        return;
    const ImpatientWrites impatient;
    m_tryAgain();
}
