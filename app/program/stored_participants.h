// The stored participants as a copy that any thread may read. Whoever changes the participant table
// publishes a fresh copy afterwards, so the exports of the menu read a consistent state without
// touching the store (or waiting for its lock) while a participant is being entered or saved.
#pragma once

#include "app/program/matching.h"

#include <memory>
#include <vector>

// The participant table in record order; the caller keeps others off the store meanwhile.
std::vector<Participant> readParticipantTable();

// Publishes readParticipantTable() for storedParticipants(); called where readParticipantTable() may be.
void publishStoredParticipants();

// The last published copy; empty before the data file was loaded. Any thread.
std::shared_ptr<const std::vector<Participant>> storedParticipants();
