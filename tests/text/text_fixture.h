// Small text windows for the text layer's tests: an 8 x 8 font made here (each glyph's rows are its
// code's bits, rotated one place per row, so every code draws differently; the blank draws nothing),
// and readers for the text memory and the pixels of a cell.
#pragma once

#include "platform/recording/recording_backend.h"
#include "toolbox/render/font.h"
#include "toolbox/runtime/log.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/palette.h"
#include "toolbox/windows/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace texttest {

constexpr int kFW = 8;
constexpr int kFH = 8;

inline bool glyphBit(std::uint8_t code, int r, int s)
{
    if (code == ' ')
        return false;
    const unsigned row = ((code << r) | (code >> (8 - r))) & 0xFFu;
    return ((row >> s) & 1u) != 0;
}

inline t_Font testFont()
{
    t_Font font;
    font.Format = kFontFormatGrey;
    font.Start = 0;
    font.End = 255;
    font.Width = kFW;
    font.Height = kFH;
    font.Data.resize(256 * kFW * kFH);
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < kFH; ++r)
            for (int s = 0; s < kFW; ++s)
                font.Data[static_cast<std::size_t>(c * kFW * kFH + r * kFW + s)]
                    = glyphBit(static_cast<std::uint8_t>(c), r, s) ? 255 : 0;
    return font;
}

// The backend outlives the test: the update loop started by the first window keeps calling it.
inline platform::RecordingBackend& backend()
{
    static platform::RecordingBackend& instance = platform::installRecordingBackend();
    return instance;
}

// The first window starts the update loop, which logs its start from its own thread: wait for that
// line so it never lands in a test's captured output.
inline void waitForUpdateLoop()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!AutoUpdateRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A window of columns x lines cells of the test font.
inline void openWindow(std::uint8_t n, int columns, int lines, int depth = 24)
{
    backend();
    t_InitWindow(n, depth, false, columns * kFW, lines * kFH, 0, 0, testFont(), true);
    waitForUpdateLoop();
}

inline t_Window entry(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    return WindowTable[n];
}

inline std::int64_t colourPlane(const t_Window& w)
{
    return w.TextMemoryStart + (w.TextMemoryEnd - w.TextMemoryStart + 1) / 2;
}

// The characters of text line y (from 1) as stored in the text memory.
inline std::string row(std::uint8_t n, std::int64_t y)
{
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[n];
    std::string s;
    for (std::int64_t x = 1; x <= w.TextWidth; ++x)
        s += static_cast<char>(VideoMemory[static_cast<std::size_t>(w.TextMemoryStart + w.TextWidth * (y - 1) + x - 1)]);
    return s;
}

inline std::vector<std::string> screen(std::uint8_t n)
{
    std::vector<std::string> rows;
    for (std::int64_t y = 1; y <= entry(n).TextHeight; ++y)
        rows.push_back(row(n, y));
    return rows;
}

inline std::uint8_t cellColour(std::uint8_t n, std::int64_t x, std::int64_t y)
{
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[n];
    return VideoMemory[static_cast<std::size_t>(colourPlane(w) + w.TextWidth * (y - 1) + x - 1)];
}

// The graphic bytes of cell (x, y), row by row (an 8-pixel cell is whole bytes at every depth).
inline std::vector<std::uint8_t> cellPixels(std::uint8_t n, std::int64_t x, std::int64_t y)
{
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[n];
    const std::int64_t rowBytes = w.Width * w.BitDepth / 8;
    const std::int64_t cellBytes = kFW * w.BitDepth / 8;
    std::vector<std::uint8_t> bytes;
    for (int r = 0; r < kFH; ++r) {
        const std::int64_t start = w.MemoryStart + ((y - 1) * kFH + r) * rowBytes + (x - 1) * cellBytes;
        bytes.insert(bytes.end(), VideoMemory.begin() + start, VideoMemory.begin() + start + cellBytes);
    }
    return bytes;
}

// The graphic bytes of the text columns of line y.
inline std::vector<std::uint8_t> linePixels(std::uint8_t n, std::int64_t y)
{
    std::vector<std::uint8_t> bytes;
    for (std::int64_t x = 1; x <= entry(n).TextWidth; ++x) {
        const auto cell = cellPixels(n, x, y);
        bytes.insert(bytes.end(), cell.begin(), cell.end());
    }
    return bytes;
}

// What a 24-bit cell shows for `code` in the colour byte (ink high, paper low).
inline std::vector<std::uint8_t> expectedCell24(std::uint8_t code, std::uint8_t colour)
{
    const t_RGBColor ink = t_PaletteColor(colour >> 4);
    const t_RGBColor paper = t_PaletteColor(colour & 0x0F);
    std::vector<std::uint8_t> bytes;
    for (int r = 0; r < kFH; ++r)
        for (int s = 0; s < kFW; ++s) {
            const t_RGBColor& c = glyphBit(code, r, s) ? ink : paper;
            bytes.insert(bytes.end(), { c.Red, c.Green, c.Blue });
        }
    return bytes;
}

// Every cell's pixels are its stored character drawn in its stored colours (24 bits).
inline void expectPixelsMatchTextMemory(std::uint8_t n)
{
    const t_Window w = entry(n);
    for (std::int64_t y = 1; y <= w.TextHeight; ++y)
        for (std::int64_t x = 1; x <= w.TextWidth; ++x)
            ASSERT_EQ(cellPixels(n, x, y),
                      expectedCell24(static_cast<std::uint8_t>(row(n, y)[static_cast<std::size_t>(x - 1)]),
                                     cellColour(n, x, y)))
                << "cell " << x << ", " << y;
}

// What the work printed to standard output (redirected output, log lines).
inline std::string captured(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}

} // namespace texttest
