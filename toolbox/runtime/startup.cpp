/*
 * Brings the toolbox up: t_LaunchSequence runs initmxtools, stores the title bar height and hands
 * the program's main routine to startprocess. Atomic flags tell other threads how far this has
 * come.
 */
#include "toolbox/runtime/startup.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/threads.h"

#include <cstdlib>
#include <ctime>

std::atomic<bool> ToolboxStarted { false };
std::atomic<std::int64_t> TitleBarHeight { 0 };
std::atomic<bool> ApplicationLaunched { false };

void initmxtools()
{
    t_Log("initmxtools", "Start.");
    // The four tables are constant data (startup.h); only the seed and the flag remain to be set.
    srandom(static_cast<unsigned>(std::time(nullptr) & 0x7FFFFFFF));
    ToolboxStarted = true;
    t_Log("initmxtools", "End.");
}

platform::Backend& SharedDelegate()
{
    return platform::backend();
}

void t_LaunchSequence(std::function<void()> mainRoutine, std::int64_t titleBarHeight)
{
    t_Log("applicationDidFinishLaunching", "Start.");
    initmxtools();
    TitleBarHeight = titleBarHeight < 0 ? 0 : titleBarHeight;
    t_Log("Program", "Start.");
    // The height must be stored by now: the main routine may already run before
    // ApplicationLaunched is set.
    startprocess(std::move(mainRoutine), std::int64_t { 1 } << 30);
    t_Log("applicationDidFinishLaunching", "End.");
    ApplicationLaunched = true;
}
