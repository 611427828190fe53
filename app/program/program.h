// The matching program "Das Kennenlernen": runs on the program thread the toolbox starts.
// Its shared state is in state.h.
#pragma once

#include <string>

// The program's whole run: title screen, command loop, entry, list and evaluation. Ends the
// calling thread with t_QuitProgram.
void MainRoutine();

// Starts what MainRoutine's first screen will need (its fonts) on threads of their own, so that it is
// ready when the program thread gets there. Call once, before the toolkit starts.
void prepareMainRoutine();

// Where the data file goes instead of the default place (from the command line's --data FILE).
// Call before the program thread starts.
void setDataFileOverride(const std::string& path);
