#pragma once

#include "models/ModelError.h"
#include "models/UnstoredNotes.h"

#include <chrono>
#include <functional>
#include <memory>

// Keeps alive every shared list that holds changes the notes file refused, and tries them
// again every few seconds and whenever asked, until they are stored, so that nothing the user
// changed is dropped with the last window that showed it.
class UnstoredChangeRetries
{
public:
    static constexpr std::chrono::seconds interval{3};

    // The list stays alive until a try leaves it with no unstored change. A try that the
    // file refuses again is quiet: whoever made the change has told the user already.
    template<typename List> static void keep(const std::shared_ptr<List> &list)
    {
        const std::weak_ptr<List> weak = list;
        keep(
            list,
            [weak] {
                const std::shared_ptr<List> kept = weak.lock();
                if (!kept)
                    return true;
                try {
                    kept->storeUnstoredChanges();
                } catch (const ModelError &) {
                }
                return !kept->hasUnstoredChanges();
            },
            [weak](UnstoredNotes &notes) {
                if (const std::shared_ptr<List> kept = weak.lock())
                    kept->describeUnstoredChanges(notes);
            });
    }

    // Every kept list, now. The tries every few seconds do not wait for another program's
    // lock on the file; these do as any write does.
    static void tryAllNow();

    // What every kept list holds unstored, now.
    static UnstoredNotes unstoredNotes();

private:
    // tryAgain tells whether nothing is left unstored. Keeping a list that is kept already
    // does nothing more.
    static void keep(std::shared_ptr<void> list, std::function<bool()> tryAgain,
                     std::function<void(UnstoredNotes &)> describe);
};
