// The matching program "Das Kennenlernen": runs on the program thread the toolbox starts.
// Its shared state is in state.h.
#pragma once

// The program's whole run: title screen, command loop, entry, list and evaluation. Ends the
// calling thread with t_QuitProgram.
void MainRoutine();

// Starts what MainRoutine's first screen will need (its fonts) on threads of their own, so that it is
// ready when the program thread gets there. Call once, before the toolkit starts.
void prepareMainRoutine();
