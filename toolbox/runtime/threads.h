// The program thread, background handlers, thread numbers and the calls carried to the UI thread.
#pragma once

#include "platform/platform.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

using Routine = std::function<void()>;

// The hand-over slot of startprocess: true from storing a routine until its thread has taken it.
extern std::atomic<bool> StartPending;
extern std::atomic<std::int64_t> ProgramStackSize;

// Starts `routine` on a new thread with the given stack (bytes). Waits for an earlier start still
// pending, then returns once the thread is started, without waiting for the routine.
void startprocess(Routine routine, std::int64_t stackSize);

// Runs `routine` on a background worker and returns at once.
void t_CallAsync(Routine routine);

// How many threads the toolbox started (program thread, handlers, the update loop) run now.
std::int64_t t_ToolboxThreadsRunning();
// Whether the calling thread is one the toolbox started.
bool t_OnToolboxThread();
// Told on each toolbox thread as it starts (true) and as it ends (false); one observer at a time.
using ToolboxThreadObserver = void (*)(bool started);
void t_SetToolboxThreadObserver(ToolboxThreadObserver observer);

// Our thread numbers: 1 the UI thread, 2 the first program thread, 3 and up for every later thread
// the toolbox starts (update loop, handlers); 0 for a thread the toolbox did not start.
std::int64_t t_ThreadNumber();

// The number in a platform thread description: the text between "number = " and the next ",",
// with leading blanks, one optional "-" and decimal digits; 0 when either mark is missing.
std::int64_t t_ThreadNumberFrom(std::string_view description);

// Runs the task on the UI thread and waits for it (directly when already there).
void t_MainWait(const platform::Task& task);
// Queues the task for the UI thread and returns at once.
void t_MainAsync(platform::Task task);

// The waiting form with a result carried back in a holder.
template <typename F>
auto t_MainResult(F&& work) -> std::invoke_result_t<F&>
{
    using Result = std::invoke_result_t<F&>;
    Result result {};
    t_MainWait([&] { result = work(); });
    return result;
}

// Thrown by t_ExitThread and caught by the entry points of the program thread and of t_CallAsync
// workers. Code running on those threads must let it pass: never swallow it with catch (...).
// Ends the calling toolbox thread (program thread or handler) by unwinding to its entry point.
// Only for threads started by startprocess or t_CallAsync: elsewhere nothing catches it.
[[noreturn]] void t_ExitThread();

class ThreadExit {
    ThreadExit() = default;
    friend void t_ExitThread();
};
