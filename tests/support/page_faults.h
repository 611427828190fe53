// Page faults of the calling thread while every page of a block is written, for the window and render
// tests of the storage that is touched ahead or kept from child processes.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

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

} // namespace screentest
