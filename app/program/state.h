// The program's shared state: process-wide, as the title screen, the entry, the list and the
// evaluation all read and set it on the program thread (the data file's own module guards what
// other threads touch).
#pragma once

#include <cstdint>
#include <string>

extern const std::string DataFileName;
// Full path of the data file; resolved by resolveDataFilePath() on first use.
extern std::string DataFilePath;
// The last key read at the command or entry prompt, lowercased.
extern std::string CommandKey;
extern std::int64_t ParticipantCount;
// The participant being entered, listed or evaluated; "ende" after a completed evaluation.
extern std::string ParticipantName;
extern std::string AnswerText;

// The participant table of the record store and its two fields; -1 until it is created.
extern std::int64_t ParticipantTable;
extern std::int64_t NameField;
extern std::int64_t AttributeField;
