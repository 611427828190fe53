// The evaluation: for every participant, every other one that does not contradict a hard wish,
// with its score (matching.h), as the text the screen and the clipboard get.
#pragma once

#include "app/program/matching.h"

#include <cstdint>
#include <string>
#include <vector>

// One list line without its line end: name, blanks to column 41, score in 4 columns, " Punkte.",
// and " *" when j wants the other sex but has i's.
std::string evaluationLine(const std::string& name, std::int64_t score, bool starred);

// At least the number of bytes evaluationText needs for these participants, worked out without
// building it (saturating instead of overflowing).
std::uint64_t evaluationTextSize(const std::vector<Participant>& participants);

// The whole result, lines separated by carriage returns, for two or more participants.
std::string evaluationText(const std::vector<Participant>& participants);

// Reads the participant table, prints the result and puts it on the clipboard, or says why it cannot.
void EvaluateParticipants();
