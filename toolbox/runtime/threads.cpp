#include "toolbox/runtime/threads.h"

#include "toolbox/runtime/log.h"

#include <chrono>
#include <thread>

std::atomic<bool> StartPending { false };
std::atomic<std::int64_t> ProgramStackSize { 0 };

namespace {

// The stacks tried after the one asked for: each a quarter of the last, down to this.
constexpr std::int64_t kSmallestFallbackStack = std::int64_t { 16 } << 20;

// Written only by the start that set StartPending, read only by the thread it starts.
Routine ProgramRoutine = [] {};

// 2 goes to the first program thread, every later toolbox thread takes the next number.
std::atomic<std::int64_t> nextThreadNumber { 2 };
thread_local std::int64_t currentThreadNumber = 0;

std::atomic<std::int64_t> threadsRunning { 0 };
std::atomic<ToolboxThreadObserver> threadObserver { nullptr };

void tellObserver(bool started)
{
    if (const ToolboxThreadObserver observer = threadObserver.load())
        observer(started);
}

void runToolboxThread(std::int64_t number, const Routine& routine)
{
    currentThreadNumber = number;
    threadsRunning.fetch_add(1);
    tellObserver(true);
    try {
        routine();
    } catch (const ThreadExit&) {
        // t_ExitThread: the thread ends here, as if the routine had returned.
    }
    threadsRunning.fetch_sub(1);
    tellObserver(false);
}

} // namespace

void startprocess(Routine routine, std::int64_t stackSize)
{
    bool expected = false;
    while (!StartPending.compare_exchange_weak(expected, true)) {
        expected = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ProgramStackSize = stackSize;
    ProgramRoutine = std::move(routine);

    // The thread is created on the UI thread, as the toolkit's thread objects were. Under a limit
    // of the address space (ulimit -v) the stack asked for may not be had: a smaller one still
    // runs the program, which needs far less than the 1 GiB it is given.
    bool started = false;
    std::int64_t startedWith = 0;
    t_MainWait([&started, &startedWith] {
        const std::int64_t number = nextThreadNumber.fetch_add(1);
        const std::int64_t asked = ProgramStackSize.load();
        for (std::int64_t size = asked; !started; size /= 4) {
            if (asked > 0 && size < kSmallestFallbackStack)
                size = 0; // the platform's default, the last try
            started = platform::startThread(
                [number] {
                    Routine taken = std::move(ProgramRoutine);
                    ProgramRoutine = [] {};
                    StartPending = false;
                    runToolboxThread(number, taken);
                },
                size > 0 ? static_cast<std::size_t>(size) : 0);
            startedWith = size;
            if (size == 0)
                break;
        }
    });
    if (started && startedWith != ProgramStackSize.load())
        t_Log("startprocess", "No stack of " + std::to_string(ProgramStackSize.load() >> 20)
                                  + " MiB could be reserved; the thread runs on "
                                  + (startedWith > 0 ? std::to_string(startedWith >> 20) + " MiB." : "the default stack."));
    if (!started) {
        // Nobody will take the routine: free the slot so later starts do not wait forever.
        ProgramRoutine = [] {};
        StartPending = false;
        t_Log("startprocess", "Thread could not be started.");
    }
}

void t_CallAsync(Routine routine)
{
    const std::int64_t number = nextThreadNumber.fetch_add(1);
    if (!platform::startThread([number, routine = std::move(routine)] { runToolboxThread(number, routine); }, 0))
        t_Log("t_CallAsync", "Thread could not be started.");
}

std::int64_t t_ToolboxThreadsRunning()
{
    return threadsRunning.load();
}

bool t_OnToolboxThread()
{
    return currentThreadNumber != 0;
}

void t_SetToolboxThreadObserver(ToolboxThreadObserver observer)
{
    threadObserver = observer;
}

std::int64_t t_ThreadNumber()
{
    if (currentThreadNumber != 0)
        return currentThreadNumber;
    return platform::backend().onUiThread() ? 1 : 0;
}

std::int64_t t_ThreadNumberFrom(std::string_view description)
{
    constexpr std::string_view mark = "number = ";
    const auto begin = description.find(mark);
    if (begin == std::string_view::npos)
        return 0;
    const auto from = begin + mark.size();
    const auto comma = description.find(',', from);
    if (comma == std::string_view::npos || comma == from)
        return 0;
    const std::string_view text = description.substr(from, comma - from);
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    skipBlanks();
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
        skipBlanks();
    }
    // Unsigned, so an absurdly long number wraps instead of overflowing.
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    return static_cast<std::int64_t>(negative ? 0 - value : value);
}

void t_MainWait(const platform::Task& task)
{
    auto& ui = platform::backend();
    if (ui.onUiThread())
        task();
    else
        ui.runOnUiWait(task);
}

void t_MainAsync(platform::Task task)
{
    platform::backend().runOnUiAsync(std::move(task));
}

void t_ExitThread()
{
    throw ThreadExit();
}
