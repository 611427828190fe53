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

// Asks for one participant and stores it, then writes the whole store to the data file. A failed
// write is shown on the screen; the participant stays in memory and goes out with the next save.
// Leaves ParticipantName and AnswerText empty.
void EnterParticipant();

// Why a file could not be written, in German for the operator; rarer errors in the system's words.
std::string saveErrorReason(std::int64_t code);

// Writes the whole store over the data file; on failure shows the path and the reason and waits for
// a key. Returns whether the file was written.
bool SaveParticipants();
