// Polls a condition for the runtime tests that wait on other threads.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once the condition holds; false after ten seconds without it.
inline bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
