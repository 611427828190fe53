// The window layer's test set-up: a recording backend with every window, the log captured from
// standard output, and the two windows of the program's start-up.
#pragma once

#include "platform/recording/recording_backend.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/window.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace windowstest {

constexpr std::int64_t kTitleBar = 28;

using screentest::LogCapture;

// A font of 16 x 32 cells; only its size and non-empty data matter to the window layer.
inline t_Font textFont(std::int64_t width = 16, std::int64_t height = 32)
{
    t_Font font;
    font.Format = 2;
    font.End = 255;
    font.Width = width;
    font.Height = height;
    font.Data.assign(1, 0);
    return font;
}

inline t_Window entry(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    return WindowTable[n];
}

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Leaked on purpose: the update loop started by the first window keeps calling it until exit.
        m_ui = new platform::RecordingBackend;
        platform::setBackend(m_ui);
        m_ui->addAllWindows();
        platform::setBundlePathForTesting("/tmp/build/Kennenlernen.app");
        TitleBarHeight = kTitleBar;
    }

    // The program's start-up: window 0 for text, window 1 for graphics only.
    static void startUpWindows()
    {
        t_InitWindow(0, 24, true, 1280, 800, 16, 16, textFont(), true);
        t_InitWindow(1, 4, false, 640, 400, 16, 16, emptyFont(), true);
    }

    platform::RecordingBackend* m_ui { nullptr };
};

} // namespace windowstest
