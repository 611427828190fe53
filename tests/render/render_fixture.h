// The render tests' set-up: a recording backend with every window, the log captured from standard
// output, a tiny font made here and small windows to draw into.
#pragma once

#include "platform/recording/recording_backend.h"
#include "toolbox/runtime/log.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/window.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

namespace rendertest {

using screentest::LogCapture;

// Glyph 1 of the tiny font: 4 x 2 grey levels chosen at the edges of every threshold and class.
constexpr std::uint8_t kRamp[8] { 0, 64, 127, 128, 191, 192, 255, 63 };
constexpr std::uint8_t kRampCode = 1;

// A 4 x 2 grey font for codes 0 to 3: code 1 is the ramp, code 2 all ink, the others blank.
inline t_Font tinyFont()
{
    t_Font font = emptyFont();
    font.Format = 2;
    font.Start = 1;
    font.End = 3;
    font.Width = 4;
    font.Height = 2;
    font.Data.assign(4 * 8, 0);
    for (int i = 0; i < 8; ++i) {
        font.Data[8 + i] = kRamp[i];
        font.Data[16 + i] = 255;
    }
    return font;
}

inline t_Window entry(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    return WindowTable[n];
}

template <typename Change>
void change(std::uint8_t n, Change f)
{
    ScreenLock lock(screenMutex());
    f(WindowTable[n]);
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Leaked on purpose: the update loop started by the first window keeps calling it until exit.
        m_ui = new platform::RecordingBackend;
        platform::setBackend(m_ui);
        m_ui->addAllWindows();
    }

    // A window of the tiny font, shown, with the update loop left to itself.
    static void makeWindow(std::uint8_t n, std::int64_t depth, std::int64_t width = 32, std::int64_t height = 32,
                           t_Font font = tinyFont())
    {
        {
            LogCapture quiet;
            t_InitWindow(n, depth, false, width, height, 0, 0, std::move(font), true);
            // The update loop logs its start from its own thread: let that land here.
            while (!AutoUpdateRunning)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(entry(n).Initialized);
        change(n, [](t_Window& w) { w.Visible = true; });
    }

    platform::RecordingBackend* m_ui { nullptr };
};

} // namespace rendertest
