#include "models/UnstoredChangeRetries.h"

#include "storage/ImpatientWrites.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace {

struct KeptList
{
    std::shared_ptr<void> list;
    std::function<bool()> tryAgain;
    std::function<void(UnstoredNotes &)> describe;
};

QHash<const void *, KeptList> &keptLists()
{
    static QHash<const void *, KeptList> lists;
    return lists;
}

QPointer<QTimer> &retryTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

// The lists go before the application does, so none of them outlives it.
void releaseKeptLists()
{
    keptLists().clear();
}

void startRetryTimer()
{
    QPointer<QTimer> &timer = retryTimer();
    if (!timer) {
        if (!QCoreApplication::instance())
            return;
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(UnstoredChangeRetries::interval);
        // Runs by itself: a lock held for long must not freeze the window every few seconds.
        QObject::connect(timer, &QTimer::timeout, [] {
            const ImpatientWrites impatient;
            UnstoredChangeRetries::tryAllNow();
        });
        qAddPostRoutine(releaseKeptLists);
    }
    if (!timer->isActive())
        timer->start();
}

} // namespace

void UnstoredChangeRetries::keep(std::shared_ptr<void> list, std::function<bool()> tryAgain,
                                 std::function<void(UnstoredNotes &)> describe)
{
    const void *key = list.get();
    if (!keptLists().contains(key))
        keptLists().insert(key,
                           KeptList{std::move(list), std::move(tryAgain), std::move(describe)});
    startRetryTimer();
}

void UnstoredChangeRetries::tryAllNow()
{
    static bool trying = false;
    if (trying)
        return;
    trying = true;
    // A copy holds every list until the end: a list whose last change is stored here may go
    // away, but not while one of its own calls is still running.
    const QHash<const void *, KeptList> lists = keptLists();
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        if (it->tryAgain())
            keptLists().remove(it.key());
    }
    if (keptLists().isEmpty() && retryTimer())
        retryTimer()->stop();
    trying = false;
}

UnstoredNotes UnstoredChangeRetries::unstoredNotes()
{
    UnstoredNotes notes;
    for (const KeptList &kept : std::as_const(keptLists()))
        kept.describe(notes);
    return notes;
}
