// The dialogue in which one participant answers the questionnaire at the screen.
#pragma once

#include <cstdint>
#include <string>

extern std::int64_t BirthYear;
extern std::int64_t BirthMonth;
extern std::int64_t BirthDay;
extern std::int64_t Sex;
extern std::int64_t Religion;
extern std::int64_t Nationality;
extern std::int64_t BodyHeight;
extern std::int64_t BodyWeight;
extern std::int64_t MaritalStatus;
extern std::int64_t Income;
extern std::int64_t FavouriteColour;
extern std::string FirstName;
// Record of the participant being entered; -1 for a new one.
extern std::int64_t CurrentRecord;

// Asks for one participant and stores it, then saves the data file. Leaves ParticipantName and
// AnswerText empty. An entry abandoned meanwhile (abandonEntry) ends at its next key, storing nothing.
void EnterParticipant();

// Saves the data file; on failure shows the path, the reason and who is not saved yet, and tries
// again on W until it works or the operator goes on with O (the participants stay in memory).
// Returns whether the file was written.
bool SaveParticipants();
