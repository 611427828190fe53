#include "app/program/entry_progress.h"

#include "toolbox/events/events.h"

#include <mutex>

namespace {

struct Progress {
    std::mutex mutex;
    std::uint64_t entry { 0 }; // the number of the last entry begun
    bool inProgress { false };
    bool abandoned { false };
};

Progress& progress()
{
    // Never destroyed: the UI thread may still ask while the process exits.
    static auto* state = new Progress;
    return *state;
}

} // namespace

std::uint64_t entryInProgress()
{
    Progress& p = progress();
    std::lock_guard lock(p.mutex);
    return p.inProgress ? p.entry : 0;
}

bool abandonEntry(std::uint64_t entry)
{
    Progress& p = progress();
    std::lock_guard lock(p.mutex);
    if (!p.inProgress || p.entry != entry || entry == 0)
        return false;
    if (!p.abandoned) {
        // The keys typed for this entry are its own; the Esc ends a line input and wakes a key wait.
        // Both happen before the entry can see that it was abandoned, which then drops the Esc again.
        KeyEventQueue.clear();
        t_PostText("\x1b");
        p.abandoned = true;
    }
    return true;
}

EntryProgress::EntryProgress()
{
    Progress& p = progress();
    std::lock_guard lock(p.mutex);
    ++p.entry;
    p.inProgress = true;
    p.abandoned = false;
}

EntryProgress::~EntryProgress()
{
    Progress& p = progress();
    std::lock_guard lock(p.mutex);
    p.inProgress = false;
    p.abandoned = false;
}

void EntryProgress::check()
{
    Progress& p = progress();
    std::lock_guard lock(p.mutex);
    if (p.abandoned)
        throw EntryAbandoned {};
}

void EntryProgress::commit()
{
    Progress& p = progress();
    std::lock_guard lock(p.mutex);
    if (p.abandoned)
        throw EntryAbandoned {};
    p.inProgress = false;
}

void EntryProgress::dropTypedKeys()
{
    Progress& p = progress();
    std::lock_guard lock(p.mutex);
    KeyEventQueue.clear();
}
