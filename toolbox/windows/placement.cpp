/*
 * Shows, moves, titles and measures windows, and colours the border of graphic ones. Calls first
 * check that the window exists, then do their toolkit work on the UI thread. A graphic window has
 * two sources: its table entry gives the content, border and text sizes, the toolkit gives the
 * frame on screen; other windows have only the frame. ScreenLock guards the entry and is released
 * before every waiting UI call, since the UI thread may itself need that lock to go on.
 */
#include "toolbox/windows/placement.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/sound.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/palette.h"

#include <array>
#include <optional>
#include <string_view>

namespace {

platform::Backend& ui()
{
    return platform::backend();
}

bool isGraphic(std::uint8_t n)
{
    return n < kGraphicWindowCount;
}

// 11 and 12 are neither graphic nor auxiliary; they take the plain path in the functions below.
bool isAuxiliary(std::uint8_t n)
{
    return n >= 8 && n <= 10;
}

// The geometry fields of graphic entry n (not its font), taken under the lock; nothing before the
// memory exists.
std::optional<t_Window> entrySnapshot(std::uint8_t n)
{
    // An empty result also stands for a window above 7, so callers combine it with isGraphic to
    // tell the two cases apart.
    if (!isGraphic(n) || !MemoryInitDone)
        return std::nullopt;
    ScreenLock lock(screenMutex());
    // Fields not copied here keep their defaults in the snapshot. A selector that reads another
    // field needs it added to this list.
    t_Window copy;
    const t_Window& entry = WindowTable[n];
    copy.Initialized = entry.Initialized;
    copy.Width = entry.Width;
    copy.Height = entry.Height;
    copy.BorderWidth = entry.BorderWidth;
    copy.BorderHeight = entry.BorderHeight;
    copy.TitleHeight = entry.TitleHeight;
    copy.TextWidth = entry.TextWidth;
    copy.TextHeight = entry.TextHeight;
    copy.TextFirstColumn = entry.TextFirstColumn;
    copy.TextLastColumn = entry.TextLastColumn;
    copy.TextFirstLine = entry.TextFirstLine;
    copy.TextLastLine = entry.TextLastLine;
    return copy;
}

std::int64_t truncated(double value)
{
    // Cuts toward zero, so -10.5 becomes -10.
    return static_cast<std::int64_t>(value);
}

struct FrameValues {
    std::int64_t x { 0 };
    std::int64_t y { 0 };
    std::int64_t width { 0 };
    std::int64_t height { 0 };
    std::int64_t screenTop { 0 }; // of the screen that shows the window, y up from the primary's bottom
    std::int64_t screenWidth { 0 };
    std::int64_t screenHeight { 0 };
};

// Runs on the UI thread.
FrameValues frameValues(std::uint8_t n)
{
    const platform::Rect frame = ui().windowFrame(n);
    const platform::Rect screen = ui().screenFrameOf(n);
    return { truncated(frame.x), truncated(frame.y), truncated(frame.width), truncated(frame.height),
             truncated(screen.y + screen.height), truncated(screen.width), truncated(screen.height) };
}

std::int64_t graphicSelector(const t_Window& e, std::int64_t selector, const FrameValues& f)
{
    // Height 400 with borders of 10 and a title of 28 gives 448.
    const std::int64_t frameHeight = e.Height + 2 * e.BorderHeight + e.TitleHeight;
    switch (selector) {
    case 0: return e.TextFirstColumn;
    case 1: return e.TextFirstLine;
    case 2: return e.TextLastColumn;
    case 3: return e.TextLastLine;
    case 4: return e.TextLastColumn - e.TextFirstColumn + 1;
    case 5: return e.TextLastLine - e.TextFirstLine + 1;
    case 6: return e.TextWidth;
    case 7: return e.TextHeight;
    case 8: return e.Width;
    case 9: return e.Height;
    case 10: return e.Width + 2 * e.BorderWidth;
    case 11: return e.Height + 2 * e.BorderHeight;
    case 12: return frameHeight;
    case 13: return f.x;
    // Turns the bottom-based y into the distance from the screen's top to the window's top: 900 -
    // 100 - 448 = 352.
    case 14: return f.screenTop - f.y - frameHeight;
    case 15: return f.screenWidth;
    case 16: return f.screenHeight;
    case 17: return e.TitleHeight;
    case 18: return e.BorderWidth;
    case 19: return e.BorderHeight;
    case 20: return f.y;
    default: return 0;
    }
}

// Answers the same selector numbers from the frame alone. Without borders or a text grid, points
// stand in for columns and lines, several selectors coincide, and 0, 1, 18 and 19 fall to the
// default 0.
std::int64_t frameSelector(std::int64_t selector, const FrameValues& f)
{
    const std::int64_t title = TitleBarHeight.load();
    switch (selector) {
    case 2: return f.width - 1;
    case 3: return f.height - 1;
    case 4: case 6: case 8: case 10: return f.width;
    case 5: case 7: case 12: return f.height;
    case 9: case 11: return f.height - title;
    case 13: return f.x;
    case 14: return f.screenTop - f.y - f.height;
    case 15: return f.screenWidth;
    case 16: return f.screenHeight;
    case 17: return title;
    case 20: return f.y;
    default: return 0;
    }
}

// The table-only selectors of a graphic window need no toolkit call.
bool tableSelector(std::int64_t selector)
{
    // Must list only cases of graphicSelector that do not read f, because t_WindowPos passes an
    // all-zero FrameValues for them.
    return (selector >= 0 && selector <= 12) || (selector >= 17 && selector <= 19);
}

constexpr std::array<std::string_view, 3> kMissingAuxiliary {
    "Pasteboard window is nil, resource undefined.",
    "Virtual printer window is nil, resource undefined.",
    "System console window is nil, resource undefined.",
};

} // namespace

void t_WindowCenter(std::uint8_t n)
{
    if (t_WindowObject("t_WindowCenter", n) == kAbsent)
        return;
    t_MainWait([n] { ui().centerWindow(n); });
}

void t_WindowFront(std::uint8_t n)
{
    if (t_WindowObject("t_WindowFront", n) == kAbsent)
        return;
    // Shown (and raised) when this returns. Making it the key window is handed over without
    // waiting: waited for, the activation came after the window's first exposure and painted the
    // whole screen a second time.
    t_WindowVisible(n, true);
    // Captures n by value, since the task may run after this function has returned.
    const auto keyWindow = [n] {
        ui().makeKeyWindow(n);
        ui().windowToFront(n);
    };
    if (ui().onUiThread())
        keyWindow();
    else
        t_MainAsync(keyWindow);
}

void t_WindowVisible(std::uint8_t n, bool visible)
{
    // Handled ahead of the general check, so that a missing auxiliary window gets its own message
    // and a beep.
    if (isAuxiliary(n)) {
        if (t_GetWindow(n) == kAbsent) {
            t_Log("t_WindowVisible", kMissingAuxiliary[n - 8]);
            t_Beep();
            return;
        }
        t_MainWait([n, visible] {
            if (!visible) {
                ui().setWindowVisible(n, false);
                return;
            }
            // The pasteboard text is fetched anew at each showing, before the window appears.
            if (n == 8)
                ui().setTextViewText(8, ui().clipboardText());
            ui().setWindowVisible(n, true);
            ui().windowToFront(n);
            ui().markTextViewForDisplay(n);
        });
        return;
    }
    if (t_WindowObject("t_WindowVisible", n) == kAbsent)
        return;
    t_MainWait([n, visible] {
        ui().setWindowVisible(n, visible);
        if (visible)
            ui().windowToFront(n);
    });
    // The entry is updated only after the wait above, as the lock must not be held across it.
    // Hiding also resets UpdateDuration; showing leaves it alone.
    if (isGraphic(n) && MemoryInitDone) {
        ScreenLock lock(screenMutex());
        WindowTable[n].Visible = visible;
        if (!visible)
            WindowTable[n].UpdateDuration = 0;
    }
}

void t_WindowTitle(std::uint8_t n, const std::string& title)
{
    if (t_WindowObject("t_WindowTitle", n) == kAbsent)
        return;
    // Off the UI thread the call does not wait, so the task takes its own copy of the title; the
    // caller's string may be gone by then.
    if (ui().onUiThread())
        ui().setWindowTitle(n, title);
    else
        t_MainAsync([n, title] { ui().setWindowTitle(n, title); });
}

void t_WindowTitleVisible(std::uint8_t n, bool visible)
{
    if (t_WindowObject("t_WindowTitleVisible", n) == kAbsent)
        return;
    if (isGraphic(n) && MemoryInitDone) {
        ScreenLock lock(screenMutex());
        // This height enters the frame computed by t_WindowSize and selectors 12 and 14 of
        // t_WindowPos, so it has to follow the visible style.
        WindowTable[n].TitleHeight = visible ? TitleBarHeight.load() : 0;
    }
    // The toolkit's style then is titled, closable and miniaturizable (7) or borderless (0).
    t_MainWait([n, visible] { ui().setWindowTitleVisible(n, visible); });
}

void t_WindowSize(std::uint8_t n, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    if (t_WindowObject("t_WindowSize", n) == kAbsent)
        return;
    const std::optional<t_Window> entry = entrySnapshot(n);
    // For a graphic number, no snapshot means the memory does not exist yet; either way there are
    // no sizes to build a frame from.
    if (isGraphic(n) && (!entry || !entry->Initialized)) {
        t_Log("t_WindowSize", "Window #" + std::to_string(n) + " not initialized.");
        return;
    }
    t_MainWait([&] {
        const FrameValues f = frameValues(n);
        const std::int64_t title = TitleBarHeight.load();
        // -1 keeps the current value, so it cannot be given as a real coordinate. y is the bottom
        // edge, as selector 20 returns it, not the distance from the top that selector 14 returns.
        if (x == -1)
            x = f.x;
        if (y == -1)
            y = f.y;
        // Width and height mean the content, without borders and title, so the kept values are
        // taken in that form too.
        if (width == -1)
            width = entry ? entry->Width : f.width;
        if (height == -1)
            height = entry ? entry->Height : f.height - title;
        const auto point = [](std::int64_t v) { return static_cast<double>(v); };

        if (entry) {
            // The frame grows around the content: 640 by 400 with borders of 10 and a title of 28
            // gives 660 by 448, with the view at 10, 10.
            ui().setWindowFrame(n, { point(x), point(y), point(width + 2 * entry->BorderWidth),
                                     point(entry->TitleHeight + height + 2 * entry->BorderHeight) });
            if (ui().viewExists(n))
                ui().setViewFrame(n, { point(entry->BorderWidth), point(entry->BorderHeight), point(width), point(height) });
            return;
        }
        if (isAuxiliary(n) && ui().windowVisible(n))
            ui().windowToFront(n);
        ui().setWindowFrame(n, { point(x), point(y), point(width), point(title + height) });
        if (isAuxiliary(n)) {
            // The scroll view keeps its origin and the window's margins.
            platform::Rect scroll = ui().scrollViewFrame(n);
            // For a content of 600 by 400 the scroll view becomes 560 by 323. A size of 0 leaves
            // that side of it unchanged.
            if (width > 0)
                scroll.width = point(width - 40);
            if (height > 0)
                scroll.height = point(height - 77);
            ui().setScrollViewFrame(n, scroll);
        }
    });
}

std::int64_t t_WindowPos(std::uint8_t n, std::int64_t selector)
{
    if (t_WindowObject("t_WindowPos", n) == kAbsent)
        return 0;
    const std::optional<t_Window> entry = entrySnapshot(n);
    // Answers from the snapshot and saves a second wait for the UI thread.
    if (entry && tableSelector(selector))
        return graphicSelector(*entry, selector, FrameValues {});
    // Before the memory exists a graphic window has no text geometry yet.
    if (isGraphic(n) && !entry && selector >= 0 && selector <= 7)
        return 0;
    const FrameValues f = t_MainResult([n] { return frameValues(n); });
    // A graphic window without a snapshot gets here for selectors from 8 up and is then measured
    // by its frame, like any other window.
    return entry ? graphicSelector(*entry, selector, f) : frameSelector(selector, f);
}

void t_ColorBorder(std::uint8_t n, std::int64_t index)
{
    t_RGBColor colour;
    {
        // Taken before the lookup because the entry is written afterwards. The inner block ends
        // the lock ahead of the waiting call; the colour travels on as a copy.
        ScreenLock lock(screenMutex());
        t_Window* entry = t_GraphicWindow("t_ColorBorder", n);
        if (!entry)
            return;
        // 17 wraps to colour 1. A negative remainder stays negative, as -1 does, and
        // t_PaletteColor turns it into black.
        colour = t_PaletteColor(index % 16);
        entry->RGBColorBorder = colour;
    }
    t_MainWait([n, colour] { ui().setWindowBackground(n, colour.Red, colour.Green, colour.Blue); });
}
