// Test set-up for the event and input layers: a recording backend with every window, small text
// windows of an 8 x 8 test font, keys built as the views deliver them, and the log captured.
#pragma once

#include "platform/recording/recording_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/square_font.h"
#include "toolbox/events/events.h"
#include "toolbox/render/font.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace eventstest {

constexpr std::uint64_t kShift = 1u << 17;
constexpr std::uint64_t kControl = 1u << 18;
constexpr std::uint64_t kOption = 1u << 19;

// The backend outlives the test: the toolbox keeps calling it from its own threads.
inline platform::RecordingBackend& backend()
{
    static platform::RecordingBackend& instance = platform::installRecordingBackend();
    return instance;
}

inline void openWindow(std::uint8_t n, int columns = 20, int lines = 4)
{
    backend();
    t_InitWindow(n, 24, false, columns * 8, lines * 8, 0, 0, squareFont(), true);
}

inline t_Window entry(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    return WindowTable[n];
}

inline platform::KeyPress key(std::int64_t code, std::u32string characters, std::uint64_t flags = 0)
{
    return { code, std::move(characters), flags };
}

// The values of every queued key, oldest first, without taking them.
inline std::vector<std::int64_t> queuedValues()
{
    std::vector<std::int64_t> values;
    for (const t_Event& e : KeyEventQueue.events())
        values.push_back(e.Value);
    return values;
}

// Log lines (standard output) captured while the test runs.
using screentest::LogCapture;

} // namespace eventstest
