/*
 * Copies the participant table out of the store into an immutable vector and shares it through a
 * mutex-guarded pointer. Publishing replaces that pointer and leaves the old vector as it was, so
 * a reader can go on using the copy it already holds.
 */
#include "app/program/stored_participants.h"

#include "app/program/state.h"
#include "store/store.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_publishedMutex;
std::shared_ptr<const std::vector<Participant>> g_published;

} // namespace

std::vector<Participant> readParticipantTable()
{
    std::vector<Participant> participants;
    if (ParticipantTable < 0)
        return participants;
    const std::int64_t count = d_RecordsInTable(ParticipantTable);
    participants.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    // Records count from 1, so the last one is count itself; a count of 0 or less gives an empty
    // list.
    for (std::int64_t record = 1; record <= count; ++record)
        participants.push_back({ d_GetData(ParticipantTable, record, NameField),
                                 d_GetData(ParticipantTable, record, AttributeField) });
    return participants;
}

void publishStoredParticipants()
{
    // The copy is made outside the lock: readers only ever wait for a pointer swap.
    auto copy = std::make_shared<const std::vector<Participant>>(readParticipantTable());
    const std::lock_guard lock(g_publishedMutex);
    g_published = std::move(copy);
}

std::shared_ptr<const std::vector<Participant>> storedParticipants()
{
    const std::lock_guard lock(g_publishedMutex);
    // Before the first publication callers get an empty vector, so they need no null check.
    if (!g_published)
        return std::make_shared<const std::vector<Participant>>();
    return g_published;
}
