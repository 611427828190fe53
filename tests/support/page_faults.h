// Page faults of the calling thread while every page of a block is written, for the window and render
// tests of the storage that is touched ahead or kept from child processes.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace screentest {

// The sanitizers keep shadow memory beside the program's, which faults on its first use too.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kShadowFaults = true;
#else
inline constexpr bool kShadowFaults = false;
#endif

// Writes every page of the block once (the byte it holds, so its contents stay) and returns the page
// faults that took on this thread.
inline long faultsWritingEveryPage(void* block, std::size_t size)
{
    rusage before {};
    getrusage(RUSAGE_THREAD, &before);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto* bytes = static_cast<volatile std::uint8_t*>(block);
    for (std::size_t offset = 0; offset < size; offset += page)
        bytes[offset] = bytes[offset];
    rusage after {};
    getrusage(RUSAGE_THREAD, &after);
    return after.ru_minflt - before.ru_minflt;
}

// The kernel's flags of the mapping that holds `address` (the "VmFlags:" line of /proc/self/smaps:
// "nh" never in large pages, "dc" not copied into a child), each followed by a space; "" when none
// holds it.
inline std::string mappingFlags(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long from = 0, to = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (line.rfind("VmFlags:", 0) == 0) {
            if (inside)
                return line.substr(8) + " ";
        } else if (fields >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
        }
    }
    return {};
}

} // namespace screentest
