// The matching program "Das Kennenlernen": runs on the program thread the toolbox starts.
// Its state is process-wide, as the rest of the program (entry, list, evaluation) shares it.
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

// The program's whole run: title screen, command loop, entry, list and evaluation. Ends the
// calling thread with t_QuitProgram.
void MainRoutine();

// Starts what MainRoutine's first screen will need (its fonts) on threads of their own, so that it is
// ready when the program thread gets there. Call once, before the toolkit starts.
void prepareMainRoutine();

// Where the data file goes instead of the default place (from the command line's --data FILE).
// Call before the program thread starts.
void setDataFileOverride(const std::string& path);
