// The window record, the font record, the window table and the emulated video memory.
#pragma once

#include "platform/platform.h"
#include "toolbox/runtime/strings.h"

#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct t_RGBColor {
    std::uint8_t Alpha { 255 };
    std::uint8_t Red { 0 };
    std::uint8_t Green { 0 };
    std::uint8_t Blue { 0 };
    friend bool operator==(const t_RGBColor&, const t_RGBColor&) = default;
};

// The first bytes of every font file.
inline constexpr std::uint8_t kFontIdentifier[] { 'm', 'x', 'f', 'n' };

struct t_Font {
    std::int64_t HeaderSize { 16 };
    Bytes Identifier { std::begin(kFontIdentifier), std::end(kFontIdentifier) };
    std::int64_t Format { 0 };
    std::int64_t Size { 0 };
    std::uint8_t Start { 0 };
    std::uint8_t End { 0 };
    std::int64_t Width { 0 };
    std::int64_t Height { 0 };
    std::int64_t Reserved { 0 };
    Bytes Data;
};

// The empty font: no glyphs, usable for no text.
t_Font emptyFont();

struct t_DrawingRect {
    double X { 0 };
    double Y { 0 };
    double Width { 0 };
    double Height { 0 };
};

// Toolkit references are toolbox window numbers; -1 means absent.
using ToolkitRef = int;
constexpr ToolkitRef kAbsent = -1;

struct t_Window {
    bool Initialized { false };
    bool Visible { false };
    bool IgnoreEvents { false };
    bool AutoUpdate { false };
    bool QuickUpdate { false };
    bool ScrollLock { false };
    bool VerticalBlank { true };
    std::int64_t UpdateStarted { 0 };
    std::int64_t UpdateFinished { 0 };
    std::int64_t UpdateDuration { 0 };
    std::int64_t RefreshRate { 30 };
    ToolkitRef Window { kAbsent };
    ToolkitRef View { kAbsent };
    t_DrawingRect DrawingRect;
    std::int64_t TitleHeight { 0 };
    std::int64_t BorderWidth { 0 };
    std::int64_t BorderHeight { 0 };
    t_RGBColor RGBColorBorder;
    std::int64_t BitDepth { 0 };
    std::int64_t Width { 0 };
    std::int64_t Height { 0 };
    t_RGBColor RGBColor;
    std::int64_t DrawingMode { 0 };
    std::int64_t PositionX { 0 };
    std::int64_t PositionY { 0 };
    std::int64_t MemoryStart { -1 };
    std::int64_t MemoryEnd { -1 };
    t_Font Font;
    std::int64_t TextWidth { 0 };
    std::int64_t TextHeight { 0 };
    std::int64_t TextFirstColumn { 0 };
    std::int64_t TextLastColumn { 0 };
    std::int64_t TextFirstLine { 0 };
    std::int64_t TextLastLine { 0 };
    std::int64_t TextHpos { 0 };
    std::int64_t TextVpos { 0 };
    std::uint8_t TextColor { 0 };
    bool TextInverse { false };
    std::int64_t TextDisplayMode { 0 };
    std::int64_t TextCursorLevel { 0 };
    std::int64_t TextRedirectOutput { 1 };
    std::string InputString;
    bool InputFinished { false };
    std::int64_t InputMode { 0 };
    std::int64_t InputHpos { 0 };
    std::int64_t InputVpos { 0 };
    std::int64_t InputCursorPos { 0 };
    std::int64_t InputMaxCharacters { 0 };
    std::int64_t LoResOffsetX { 0 };
    std::int64_t LoResOffsetY { 0 };
    std::int64_t LoResMode { 0 };
    std::int64_t TextMemoryStart { -1 };
    std::int64_t TextMemoryEnd { -1 };
};

// Bytes per row of graphic memory at a bit depth; 0 for a depth that no window is created with.
constexpr std::int64_t bytesPerRow(std::int64_t depth, std::int64_t width)
{
    switch (depth) {
    case 1: return width / 8;
    case 4: return width / 2;
    case 8: return width;
    case 16: return 2 * width;
    case 24: return 3 * width;
    case 32: return 4 * width;
    default: return 0;
    }
}

constexpr std::size_t kVideoMemorySize = 0x100000F;
constexpr std::int64_t kHighMemoryTop = 0xFFFFFF;
constexpr int kGraphicWindowCount = 8;

// Both live until the process ends (never destroyed), so a background thread that still reads them
// while the process exits finds them intact.
extern std::vector<t_Window>& WindowTable;
// The video memory is a mapping of its own that no child process inherits (see allocateMappedBlock).
using VideoBytes = std::vector<std::uint8_t, platform::MappedBlockAllocator<std::uint8_t>>;
extern VideoBytes& VideoMemory;
extern std::int64_t HighMemory;
extern std::atomic<bool> MemoryInitStarted;
extern std::atomic<bool> MemoryInitDone;
extern std::atomic<std::uint8_t> CurrentWindow;
extern std::atomic<bool> AutoUpdateRunning;

// Guards WindowTable and VideoMemory. Taken by a toolbox operation for its memory work and by the
// UI thread to build an image; never held across a UI-thread call, a sleep or a key wait.
std::recursive_mutex& screenMutex();
using ScreenLock = std::lock_guard<std::recursive_mutex>;
