// The evaluation: for every participant, every other one that does not contradict a hard wish,
// with its score (matching.h), as the text the screen and the clipboard get.
#pragma once

#include "app/program/matching.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// One list line without its line end: name, blanks to column 41, score in 4 columns, " Punkte.",
// and " *" when j wants the other sex but has i's.
std::string evaluationLine(const std::string& name, std::int64_t score, bool starred);

// Takes the text piece by piece, each piece whole lines; false stops the writing.
using EvaluationSink = std::function<bool(std::string_view)>;

// Writes the whole result, lines separated by carriage returns, for two or more participants, in
// pieces of a few kilobytes: the memory it needs grows with the participants, not with the text.
// False when the sink stopped it.
bool writeEvaluation(const std::vector<Participant>& participants, const EvaluationSink& sink);

// The whole result as one string; `size` (from evaluationTextSize or evaluationTextBound) is
// reserved at once, 0 reserves the bound.
std::string evaluationText(const std::vector<Participant>& participants, std::uint64_t size = 0);

// The exact number of bytes of the text, from a dry run over every pair that builds nothing. Once
// the count passes `stopAbove` it stops at the end of that participant's list and returns the size
// the lists so far make likely (above `stopAbove`).
std::uint64_t evaluationTextSize(const std::vector<Participant>& participants,
                                 std::uint64_t stopAbove = std::numeric_limits<std::uint64_t>::max());

// At least the text's size, worked out from the names alone (saturating instead of overflowing).
std::uint64_t evaluationTextBound(const std::vector<Participant>& participants);

// Reads the participant table, prints the result and puts it on the clipboard, or says why it cannot.
void EvaluateParticipants();
