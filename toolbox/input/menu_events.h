// Menu choices: the queue record, the built-in actions by tag and the program's menu handler.
#pragma once

#include "platform/platform.h"
#include "toolbox/input/hook.h"

#include <cstdint>
#include <string>

// Called on a worker thread after a choice that no built-in action handled.
extern t_Hook ProgramMenuHandler;
// Run by action 113 while a graphic window is the main window; beeps by default.
extern t_Hook GraphicWindowActionRoutine;

// Queues the choice in MenuEventQueue, then runs the item's built-in action or starts
// ProgramMenuHandler. UI thread (the delegate's MenuHandler action).
void t_MenuEventHandler(const platform::MenuItem& item);

// The toolbox number of a toolkit window (0–12), 255 for none.
std::uint8_t t_WindowNumber(int toolkitWindow);
// The number of the application's main window, 255 when there is none.
std::uint8_t t_MainWindowNumber();

// Turns the block and line graphics of the toolbox fonts into plain characters.
std::string t_ScreenTextToPlain(const std::string& s);
