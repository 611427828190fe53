// The stored participants as a copy that any thread may read. The record store belongs to the
// program thread; it publishes a fresh copy after every change of the participant table, so the
// exports of the menu read a consistent state without touching the store while a participant is
// being entered.
#pragma once

#include "app/program/evaluation.h"

#include <memory>
#include <vector>

// The participant table in record order (program thread, or wherever the store is not in use).
std::vector<Participant> readParticipantTable();

// Publishes readParticipantTable() for storedParticipants(); program thread.
void publishStoredParticipants();

// The last published copy; empty before the data file was loaded. Any thread.
std::shared_ptr<const std::vector<Participant>> storedParticipants();
