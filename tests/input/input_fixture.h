// Line input and key waits run on a real program thread; the test plays the UI thread and feeds keys.
#pragma once

#include "tests/events/events_fixture.h"
#include "toolbox/runtime/threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace inputtest {

using namespace eventstest;

// Text line y (from 1) of window n as the text memory holds it.
inline std::string row(std::uint8_t n, std::int64_t y)
{
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[n];
    std::string s;
    for (std::int64_t x = 1; x <= w.TextWidth; ++x)
        s += static_cast<char>(VideoMemory[static_cast<std::size_t>(w.TextMemoryStart + w.TextWidth * (y - 1) + x - 1)]);
    return s;
}

inline std::string padded(const std::string& s, std::size_t width = 20)
{
    return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

// Types the keys as the UI thread would, each as a plain character of window 0.
inline void type(const std::u32string& keys)
{
    for (char32_t c : keys)
        t_KeyEventHandler(0, key(200, std::u32string(1, c)));
}

// Runs `routine` on a program thread started like the program's own; get() waits for its end.
template <class Result>
class ProgramRun {
public:
    explicit ProgramRun(std::function<Result()> routine)
    {
        auto promise = std::make_shared<std::promise<Result>>();
        m_result = promise->get_future();
        startprocess([promise, routine] { promise->set_value(routine()); }, 8 << 20);
    }

    bool finished() { return m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

    Result get()
    {
        if (m_result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the program thread did not finish";
            std::abort(); // the thread still waits for keys; nothing sensible is left to check
        }
        return m_result.get();
    }

private:
    std::future<Result> m_result;
};

template <class Predicate>
bool eventually(Predicate predicate)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace inputtest
