#include "toolbox/windows/window.h"

std::vector<t_Window>& WindowTable = *new std::vector<t_Window>;
VideoBytes& VideoMemory = *new VideoBytes;
std::int64_t HighMemory { 0 };
std::atomic<bool> MemoryInitStarted { false };
std::atomic<bool> MemoryInitDone { false };
std::atomic<std::uint8_t> CurrentWindow { 255 };
std::atomic<bool> AutoUpdateRunning { false };

std::recursive_mutex& screenMutex()
{
    // Never destroyed: background threads may still take it while the process exits.
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

t_Font emptyFont()
{
    return t_Font {};
}
