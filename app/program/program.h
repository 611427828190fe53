// The matching program "Das Kennenlernen": runs on the program thread the toolbox starts.
#pragma once

#include <string>

// The program's whole run: title screen, command loop, entry, list and evaluation.
void MainRoutine();

// Where the data file goes instead of the default place (from the command line's --data FILE).
void setDataFileOverride(const std::string& path);
