// Toolbox start-up: the character tables, the started flag and the launch sequence around it.
#pragma once

#include "platform/platform.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

namespace startup_detail {

constexpr bool inRanges(int c, std::initializer_list<std::pair<int, int>> ranges)
{
    for (const auto& [low, high] : ranges)
        if (c >= low && c <= high)
            return true;
    return false;
}

constexpr std::array<std::uint8_t, 256> buildUpperCaseTable()
{
    std::array<std::uint8_t, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(inRanges(c, { { 97, 122 }, { 224, 228 }, { 231, 246 }, { 249, 252 } }) ? c - 32 : c);
    return table;
}

constexpr std::array<std::uint8_t, 256> buildLowerCaseTable()
{
    std::array<std::uint8_t, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(inRanges(c, { { 65, 90 }, { 192, 196 }, { 199, 214 }, { 217, 220 } }) ? c + 32 : c);
    return table;
}

constexpr std::array<std::uint8_t, 16> buildHexDigitTable()
{
    std::array<std::uint8_t, 16> table {};
    for (int v = 0; v < 16; ++v)
        table[v] = static_cast<std::uint8_t>(v <= 9 ? v + 48 : v + 55);
    return table;
}

// Each digit counts in both cases, through the case tables.
constexpr std::array<std::int64_t, 256> buildHexValueTable()
{
    std::array<std::int64_t, 256> table {};
    table.fill(-1);
    const auto digits = buildHexDigitTable();
    const auto upper = buildUpperCaseTable();
    const auto lower = buildLowerCaseTable();
    for (int v = 0; v < 16; ++v) {
        table[upper[digits[v]]] = v;
        table[lower[digits[v]]] = v;
    }
    return table;
}

} // namespace startup_detail

// The tables are built at compile time, so they are complete before any thread can read them and
// the string operations work even where the toolbox was never started (tools, tests).
inline constexpr std::array<std::uint8_t, 256> UpperCaseTable = startup_detail::buildUpperCaseTable();
inline constexpr std::array<std::uint8_t, 256> LowerCaseTable = startup_detail::buildLowerCaseTable();
inline constexpr std::array<std::int64_t, 256> HexValueTable = startup_detail::buildHexValueTable();
inline constexpr std::array<std::uint8_t, 16> HexDigitTable = startup_detail::buildHexDigitTable();

extern std::atomic<bool> ToolboxStarted;
extern std::atomic<std::int64_t> TitleBarHeight; // points
extern std::atomic<bool> ApplicationLaunched;

// Logs its start and end, seeds srandom with the time and sets ToolboxStarted. Safe to call again.
void initmxtools();

// The application delegate: its outlets (windows, views, text views, menus) are reached through
// the platform backend.
platform::Backend& SharedDelegate();

// The launch handler's steps, for the shell: it measures the title bar and calls this on the UI thread.
// A negative height (no title bar drawn) counts as 0. Returns once the program thread is started.
void t_LaunchSequence(std::function<void()> mainRoutine, std::int64_t titleBarHeight);
