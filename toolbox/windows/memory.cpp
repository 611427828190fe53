/*
 * Shares out one byte array, VideoMemory, among the graphic windows and keeps each window's entry
 * in WindowTable in step with it. Blocks are cut from the top down: HighMemory is the last free
 * byte, and a window takes a graphic block and, when its font gives it cells, a text block right
 * under that. Setting a window up again first frees its blocks and shifts the windows below
 * upwards, so an address read from an entry holds only while the screen lock is held. Calls that
 * wait for the UI thread are made with that lock released. The number and hexadecimal formatting
 * at the end also serves the log messages.
 */
#include "toolbox/windows/memory.h"

#include "platform/platform.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/changes.h"
#include "toolbox/windows/menu_table.h"
#include "toolbox/windows/palette.h"
#include "toolbox/windows/placement.h"
#include "toolbox/windows/update.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <thread>

namespace {

// A graphic block is refused unless this many bytes stay free below it, so none starts under
// address 65,536. A text block may reach into this space, down to address 0.
constexpr std::int64_t kReserve = 65536;
// Clears bit 11 as well as bits 0 to 9: blocks start on a multiple of 1,024.
constexpr std::uint32_t kBlockMask = 0xFFFFF400u;
// Both limits are themselves allowed; t_InitWindow replaces a size outside them with a default
// instead of giving up.
constexpr std::int64_t kMinPixels = 32;
constexpr std::int64_t kMaxPixels = 8192;

std::string prefix(std::uint8_t n)
{
    return "GraphicWindow #" + std::to_string(n);
}

// The message is joined directly to the window's number, so callers begin it with a space.
void logInit(std::uint8_t n, const std::string& message)
{
    t_Log("t_InitWindow", prefix(n) + message);
}

// Memory figures in the messages: kilobytes with two decimals.
std::string kilobytes(std::int64_t bytes)
{
    // The decimals are cut, not rounded: 4,096,000 bytes read "4.000,00" and 1,023 bytes "0,99".
    return t_FormatNumber(' ', 1, 2, true, static_cast<double>(bytes) / 1024.0);
}

void logNoGraphicMemory(std::uint8_t n, std::int64_t free, std::int64_t width, std::int64_t height,
                        std::int64_t depth, std::int64_t size)
{
    logInit(n, " has not enough graphic-video-memory (" + std::to_string(free / 1024) + "K available).");
    t_Log("t_InitWindow", "Displaying " + std::to_string(width) + " x " + std::to_string(height) + " pixel x "
              + std::to_string(depth) + " bit needs " + kilobytes(size) + "K video-memory.");
}

// The highest permitted start for a block whose last byte is `high`. Rounding goes down only, so
// the block never gets smaller than `size`, but it can grow: an unrounded start of $FFFC00 becomes
// $FFF400, 2,048 bytes lower. The size must not exceed high + 1, or the unsigned conversion wraps
// round to a huge address.
std::int64_t blockStart(std::int64_t high, std::int64_t size)
{
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(high - size + 1) & kBlockMask);
}

// Takes a block of at least `size` bytes below HighMemory; the caller has checked that it fits.
std::pair<std::int64_t, std::int64_t> takeBlock(std::int64_t size)
{
    // The caller holds the screen lock. The end is inclusive and is the old HighMemory, so bytes
    // gained by rounding belong to the block and successive blocks leave no gaps between them.
    const std::int64_t start = blockStart(HighMemory, size);
    const std::int64_t end = HighMemory;
    HighMemory = start - 1;
    return { start, end };
}

// Guards both t_InitWindow and t_ClearWindowMemory; a new depth also needs its blank pixel
// considered in the latter.
bool supportedDepth(std::int64_t depth)
{
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// `end` is the block's last byte, hence the + 1 for the iterator. The distance must be positive,
// and the space above must already be free or moved away.
void moveBlock(std::int64_t start, std::int64_t end, std::int64_t distance)
{
    auto first = VideoMemory.begin() + start;
    auto last = VideoMemory.begin() + end + 1;
    // Last byte first: the target overlaps the source from above.
    std::copy_backward(first, last, last + distance);
}

// Frees the blocks of entry n and moves every initialised window below them up over the gap.
void freeWindowMemory(std::uint8_t n)
{
    {
        // Held over the whole move: between two steps the entries and the bytes they point to do
        // not match, and a reader or painter would see another window's memory.
        ScreenLock lock(screenMutex());
        t_Window& entry = WindowTable[n];
        entry.Initialized = false;
        // The top of the gap. Windows whose graphic block starts below it are the ones that have
        // to move.
        const std::int64_t top = entry.MemoryEnd;
        std::int64_t size = entry.MemoryEnd - entry.MemoryStart + 1;
        logInit(n, " high memory = $" + t_HexText(top) + ", graphic block size to delete = $" + t_HexText(size) + ".");
        if (entry.TextMemoryStart >= 0) {
            const std::int64_t textSize = entry.TextMemoryEnd - entry.TextMemoryStart + 1;
            logInit(n, " high memory = $" + t_HexText(top) + ", text block size to delete = $" + t_HexText(textSize) + ".");
            // The text block was taken straight after the graphic block, so the two form one gap
            // and a single distance serves every window below.
            size += textSize;
        }

        std::vector<std::uint8_t> below;
        for (std::uint8_t u = 0; u < kGraphicWindowCount; ++u)
            if (u != n && WindowTable[u].Initialized && WindowTable[u].MemoryStart < top)
                below.push_back(u);
        // Highest block first: each window moves into the space that the one above it has just
        // left. In the other order a block would overwrite a neighbour not yet moved.
        std::sort(below.begin(), below.end(), [](std::uint8_t a, std::uint8_t b) {
            return WindowTable[a].MemoryStart > WindowTable[b].MemoryStart;
        });

        const std::string p = "t_InitWindow: " + prefix(n);
        for (const std::uint8_t u : below) {
            t_Window& other = WindowTable[u];
            t_LogPiece(p + " moving graphic block for win #" + std::to_string(u));
            t_LogPiece(std::string("$").append(t_HexText(other.MemoryStart)).append("...").append(t_HexText(other.MemoryEnd)).append(" to"));
            t_LogPiece(t_HexText(other.MemoryStart + size) + "..." + t_HexText(other.MemoryEnd + size), true);
            // Graphic block before text block, because the text block lies underneath and moves up
            // into the room this makes.
            moveBlock(other.MemoryStart, other.MemoryEnd, size);
            other.MemoryStart += size;
            other.MemoryEnd += size;
            // The pixels are the same but their address is new. This takes the screen lock again
            // on the same thread, so the lock has to be re-entrant.
            noteWindowChange(u);
            if (other.TextMemoryStart >= 0 && other.TextMemoryStart < top) {
                t_LogPiece(p + " moving text block for win #" + std::to_string(u));
                t_LogPiece("$" + t_HexText(other.TextMemoryStart) + "..." + t_HexText(other.TextMemoryEnd) + " to");
                t_LogPiece("$" + t_HexText(other.TextMemoryStart + size) + "..." + t_HexText(other.TextMemoryEnd + size), true);
                moveBlock(other.TextMemoryStart, other.TextMemoryEnd, size);
                other.TextMemoryStart += size;
                other.TextMemoryEnd += size;
            }
        }
        // The gap has now travelled to the lower end of the used area, where it joins the free
        // memory.
        HighMemory += size;
    }
}

// The program's name in window titles: the bundle folder's name without ".app".
std::string windowTitle(bool hasText)
{
    std::string name = platform::bundlePath();
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    constexpr std::string_view suffix = ".app";
    // The suffix is compared without regard to case, and the length test keeps the iterator inside
    // short names. "/Apps/Demo.APP" gives "Demo", or "Demo-Grafik" for a window without text
    // memory.
    const bool bundle = name.size() >= suffix.size()
        && std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b))); });
    // A program that is not in a bundle keeps its plain name, even for a window without text.
    if (!bundle)
        return name;
    name.erase(name.size() - suffix.size());
    if (!hasText)
        name += "-Grafik";
    return name;
}

} // namespace

namespace {

// The video memory filled ahead of t_InitMemory; never destroyed, so the process can end while it fills.
std::future<VideoBytes>& prefilledMemory()
{
    static auto* memory = new std::future<VideoBytes>;
    return *memory;
}

} // namespace

// Has an effect only when called before t_InitMemory, which picks up the result. The future itself
// has no lock, so the two calls must not overlap.
void prepareVideoMemory()
{
    // Touching 16 MiB costs 4,096 page faults (some 7 ms): done while the toolkit starts, not after.
    prefilledMemory() = std::async(std::launch::async, [] {
        VideoBytes memory;
        memory.assign(kVideoMemorySize, 0xFF);
        return memory;
    });
}

void t_InitMemory()
{
    // Only the first caller goes on. Others return at once, possibly before the memory exists,
    // which is why t_InitWindow goes through ensureMemory instead.
    if (MemoryInitStarted.exchange(true))
        return;
    t_Log("t_InitMemory", "Start.");
    if (t_ThreadNumber() == 2)
        platform::setThreadName("Main Program");
    {
        ScreenLock lock(screenMutex());
        HighMemory = kHighMemoryTop;
        // get() waits for a fill still under way and leaves the future invalid, so the block is
        // handed over once. Without a prepared block the memory is filled here.
        if (prefilledMemory().valid())
            VideoMemory = prefilledMemory().get();
        else
            VideoMemory.assign(kVideoMemorySize, 0xFF);
        WindowTable.assign(kGraphicWindowCount, t_Window {});
    }
    for (std::int64_t tag = 200; tag <= 231; ++tag)
        t_MenuAddAction(tag);
    for (std::int64_t tag = 110; tag <= 114; ++tag)
        t_MenuAddAction(tag);
    // Two dozen menu look-ups, each a call to the UI thread: made there in one trip, where each of
    // them runs at once.
    t_MainWait([] {
        tidyMenus();
        platform::backend().preparePasteboardTextView();
    });
    // Set last, since ensureMemory and t_GraphicWindow take it as the sign that the table has its
    // entries and the menus are ready.
    MemoryInitDone = true;
    t_Log("t_InitMemory", "End.");
}

void ensureMemory()
{
    // Whoever comes second waits for the first to finish, even if both saw the memory unstarted.
    t_InitMemory();
    // The flag is needed besides the call above, which returns immediately when another thread is
    // in the middle of the set-up.
    while (!MemoryInitDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

ToolkitRef t_GetWindow(std::uint8_t n)
{
    if (n > 12)
        return kAbsent;
    // A graphic window counts as existing only when its view exists too; the other numbers up to
    // 12 need just the window.
    const bool exists = t_MainResult([n] {
        auto& backend = platform::backend();
        return (n >= kGraphicWindowCount || backend.viewExists(n)) && backend.windowExists(n);
    });
    return exists ? ToolkitRef { n } : kAbsent;
}

ToolkitRef t_GetView(std::uint8_t n)
{
    if (n >= kGraphicWindowCount)
        return kAbsent;
    const bool exists = t_MainResult([n] { return platform::backend().viewExists(n); });
    return exists ? ToolkitRef { n } : kAbsent;
}

// The lock taken inside ends with the return, so a caller that uses the entry holds the screen
// lock around both the call and the use. Otherwise freeWindowMemory on another thread can change
// the addresses meanwhile.
t_Window* t_GraphicWindow(std::string_view operation, std::uint8_t n)
{
    if (n >= kGraphicWindowCount) {
        t_Log(operation, "Window is not a graphic window.");
        return nullptr;
    }
    {
        ScreenLock lock(screenMutex());
        // The order matters: until t_InitMemory has filled the table there may be no entry n to
        // look at.
        if (MemoryInitDone && WindowTable[n].Initialized)
            return &WindowTable[n];
    }
    t_Log(operation, "Window #" + std::to_string(n) + " not initialized.");
    return nullptr;
}

ToolkitRef t_WindowObject(std::string_view operation, std::uint8_t n)
{
    const ToolkitRef window = t_GetWindow(n);
    if (window == kAbsent)
        t_Log(operation, "Window does not exist.");
    return window;
}

// Sets window n up from scratch. Sizes out of range are replaced and the set-up goes on; an
// unsupported depth, too little memory or a missing view ends it with a log message. By then the
// blocks of an earlier set-up are already freed, so the window stays uninitialised. Call it
// without the screen lock, since it waits for the UI thread.
void t_InitWindow(std::uint8_t n, std::int64_t bitDepth, bool autoUpdate, std::int64_t width,
                  std::int64_t height, std::int64_t borderWidth, std::int64_t borderHeight, t_Font font,
                  bool titleVisible)
{
    if (n >= kGraphicWindowCount) {
        t_Log("t_InitWindow", "Window is not a graphic window.");
        return;
    }
    logInit(n, " Start.");
    ensureMemory();
    std::uint8_t none = 255;
    // Makes n the current window only while there is none (255). On a mismatch the exchange writes
    // the current number into `none`, which is not used again.
    CurrentWindow.compare_exchange_strong(none, n);
    startAutoUpdate();

    bool initialized = false;
    {
        ScreenLock lock(screenMutex());
        initialized = WindowTable[n].Initialized;
    }
    // Freed before the memory checks below, so that a window set up again can reuse its own space.
    if (initialized)
        freeWindowMemory(n);

    if (width < kMinPixels || width > kMaxPixels) {
        logInit(n, " cannot display " + std::to_string(width) + " horizontal pixel.");
        width = 1280;
    }
    if (height < kMinPixels || height > kMaxPixels) {
        logInit(n, " cannot display " + std::to_string(height) + " vertical pixel.");
        height = 800;
    }
    if (!supportedDepth(bitDepth)) {
        logInit(n, " unsupported " + std::to_string(bitDepth) + " bit depth.");
        return;
    }
    if (bitDepth == 1 && width % 8 != 0) {
        // Rounds up: 1,001 becomes 1,008. The upper limit of 8,192 is a multiple of 8, so it
        // cannot be exceeded here.
        width = ((width + 7) / 8) * 8;
        logInit(n, " width with 1 bit depth must be a multiple of 8.");
    }
    if (bitDepth == 4 && width % 4 != 0) {
        // A remainder of 3 goes up, 1 or 2 goes down: 1,003 becomes 1,004 and 1,002 becomes 1,000.
        width = ((width + 1) / 4) * 4;
        logInit(n, " width with 4 bit depth must be a multiple of 4.");
    }

    const std::int64_t graphicSize = height * bytesPerRow(bitDepth, width);
    std::int64_t free = 0;
    std::int64_t high = 0;
    {
        ScreenLock lock(screenMutex());
        high = HighMemory;
        free = HighMemory - kReserve;
    }
    if (graphicSize > free) {
        logNoGraphicMemory(n, free, width, height, bitDepth, graphicSize);
        return;
    }

    if (!titleVisible) {
        t_WindowTitleVisible(n, false);
        logInit(n, " title will be invisible.");
    }
    // A negative border means "work it out": the figure from t_WindowPos less the content size,
    // which is why this follows the corrections to width and height.
    if (borderWidth < 0)
        borderWidth = t_WindowPos(n, 15) - width;
    if (borderHeight < 0)
        borderHeight = t_WindowPos(n, 16) - height;

    // An empty font asks for a window without text. Columns and lines then stay at -1 and no text
    // block is taken.
    const bool hasText = !font.Data.empty();
    std::int64_t columns = -1;
    std::int64_t lines = -1;
    std::int64_t textSize = 0;
    if (hasText) {
        // A cell dimension of 0 (or a nonsensical negative one) gives no cells.
        columns = font.Width > 0 ? width / font.Width : 0;
        lines = font.Height > 0 ? height / font.Height : 0;
        // Two bytes a cell, one for the character and one for its colour: 1,280 x 800 pixels with
        // an 8 x 16 font give 160 x 50 cells and 16,000 bytes. A font larger than the window gives
        // 0 cells and, as with an empty font, no text block.
        textSize = columns * lines * 2;
        // Besides the free amount, the text block must still fit above address 0 below the graphic block.
        if (textSize > free || blockStart(high, graphicSize) - textSize < 0) {
            logInit(n, " has not enough text-video-memory (" + std::to_string(free / 1024) + "K available).");
            t_Log("t_InitWindow", "Displaying " + std::to_string(columns) + " x " + std::to_string(lines)
                      + " characters needs " + kilobytes(textSize) + "K text-video-memory.");
            return;
        }
    }

    std::int64_t memoryStart = 0;
    bool textBlock = false;
    bool taken = false;
    {
        ScreenLock lock(screenMutex());
        // Another thread may have taken memory since the checks above, while the lock was free: check
        // again in the same hold of the lock that takes the blocks.
        taken = graphicSize > HighMemory - kReserve || (textSize > 0 && blockStart(HighMemory, graphicSize) - textSize < 0);
        free = HighMemory - kReserve;
        if (!taken) {
            // The entry is filled while Initialized is still false, so t_GraphicWindow refuses it
            // and the look for unnoted writes skips it until the set-up is complete.
            t_Window& entry = WindowTable[n];
            entry.UpdateStarted = 0;
            entry.UpdateFinished = 0;
            entry.VerticalBlank = true;
            entry.IgnoreEvents = false;
            entry.RefreshRate = 30;
            entry.AutoUpdate = autoUpdate;
            entry.QuickUpdate = true;
            entry.ScrollLock = false;
            entry.BitDepth = bitDepth;
            entry.Width = width;
            entry.Height = height;
            entry.BorderWidth = borderWidth;
            entry.BorderHeight = borderHeight;
            entry.TitleHeight = titleVisible ? TitleBarHeight.load() : 0;
            entry.RGBColor = t_PaletteColor(0);
            entry.RGBColorBorder = t_PaletteColor(5);
            entry.DrawingMode = 0;
            entry.PositionX = 0;
            entry.PositionY = 0;

            // The graphic block has to be taken first: freeWindowMemory counts on the text block
            // lying directly beneath it.
            std::tie(entry.MemoryStart, entry.MemoryEnd) = takeBlock(graphicSize);
            memoryStart = entry.MemoryStart;

            entry.TextWidth = columns;
            entry.TextHeight = lines;
            // Text positions count from 1 and the last column and line are inclusive, so the area
            // starts as the whole window with the cursor at its top left.
            entry.TextFirstColumn = 1;
            entry.TextLastColumn = columns;
            entry.TextFirstLine = 1;
            entry.TextLastLine = lines;
            entry.TextHpos = 1;
            entry.TextVpos = 1;
            entry.TextColor = 0xC0;
            entry.LoResOffsetX = 0;
            entry.LoResOffsetY = 0;
            entry.LoResMode = 0;
            if (textSize > 0) {
                std::tie(entry.TextMemoryStart, entry.TextMemoryEnd) = takeBlock(textSize);
                textBlock = true;
            } else {
                // A start of -1 marks a window without text memory; clearing and freeing test for
                // it before they touch the text planes.
                entry.TextMemoryStart = -1;
                entry.TextMemoryEnd = -1;
            }
        }
    }
    if (taken) {
        logNoGraphicMemory(n, free, width, height, bitDepth, graphicSize);
        return;
    }
    logInit(n, " = " + std::to_string(width) + " x " + std::to_string(height) + " pixel x " + std::to_string(bitDepth)
                   + " bit = " + kilobytes(graphicSize) + "K video-memory = $" + t_HexText(memoryStart) + ".");
    // The view's first paint builds the whole image of this size: its storage is touched meanwhile.
    platform::prepareMappedBlock(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(std::uint32_t));

    // Asked with the lock released, because the answer comes from the UI thread.
    const ToolkitRef view = t_GetView(n);
    if (view == kAbsent) {
        {
            ScreenLock lock(screenMutex());
            WindowTable[n].Initialized = false;
            WindowTable[n].Font = emptyFont();
        }
        logInit(n, " could not be initialized, resource undefined.");
        logInit(n, " End.");
        return;
    }
    const ToolkitRef window = t_GetWindow(n);
    {
        ScreenLock lock(screenMutex());
        t_Window& entry = WindowTable[n];
        entry.View = view;
        entry.Window = window;
        entry.Font = std::move(font);
        // Must come before the clearing, which gets its entry from t_GraphicWindow and would be
        // refused. Both happen in one hold of the lock, so nobody finds an initialised window with
        // the previous contents of its block.
        entry.Initialized = true;
        t_ClearWindowMemory(n);
    }
    // The window's change may not be its first since the loop last took one (it was set up before
    // without AutoUpdate, and that change is still pending): wake the loop so that it joins now.
    wakeChangeWaiters();
    t_WindowTitle(n, windowTitle(textBlock));
    t_WindowSize(n, -1, -1, width, height);
    t_ColorBorder(n, 5);
    logInit(n, " End.");
}

void t_ClearWindowMemory(std::uint8_t n)
{
    // Held to the end, as the entry's addresses are used throughout; t_GraphicWindow and
    // noteWindowChange take it again inside.
    ScreenLock lock(screenMutex());
    t_Window* entry = t_GraphicWindow("t_ClearWindowMemory", n);
    if (!entry || !supportedDepth(entry->BitDepth))
        return;
    const std::int64_t rowBytes = bytesPerRow(entry->BitDepth, entry->Width);
    auto rows = VideoMemory.begin() + entry->MemoryStart;
    const auto end = rows + rowBytes * entry->Height;
    if (entry->BitDepth == 32) {
        // A blank 32-bit pixel is not all zeros, so a plain fill will not do. The loop stops only
        // on exactly reaching `end`, so the length must be a multiple of 4.
        for (auto pixel = rows; pixel != end; pixel += 4) {
            pixel[0] = 255;
            pixel[1] = pixel[2] = pixel[3] = 0;
        }
    } else {
        std::fill(rows, end, std::uint8_t { 0 });
    }
    noteWindowChange(n);
    if (entry->TextMemoryStart < 0)
        return;
    // The colours start at the middle of the block, not right after the last character. For 8,000
    // cells in a block rounded to 16,384 bytes they start at offset 8,192, leaving 192 bytes
    // unused. colourPlane in textwindow.h works the same way, and the two must agree.
    const std::int64_t half = (entry->TextMemoryEnd - entry->TextMemoryStart + 1) / 2;
    const std::int64_t cells = entry->TextWidth * entry->TextHeight;
    auto characters = VideoMemory.begin() + entry->TextMemoryStart;
    std::fill(characters, characters + cells, std::uint8_t { ' ' });
    std::fill(characters + half, characters + half + cells, entry->TextColor);
}

// Gives eight digits, with leading zeros, of the low 32 bits; higher bits are dropped. The digits
// are filled in from the right, so 65,536 gives "00010000".
std::string t_HexText(std::int64_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    std::string text(8, '0');
    for (int digit = 0; digit < 8; ++digit)
        text[static_cast<std::size_t>(7 - digit)] = static_cast<char>(HexDigitTable[(bits >> (4 * digit)) & 0xF]);
    return text;
}

namespace {

// "1,5e-07" → "0,00000015", "1e+20" → "100000000000000000000".
std::string expandExponent(const std::string& text)
{
    // Text without an exponent goes back untouched, including any zeros at its ends.
    const auto e = text.find_first_of("eE");
    if (e == std::string::npos)
        return text;
    std::string mantissa = text.substr(0, e);
    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::int64_t exponent = 0;
    bool negativeExponent = false;
    std::size_t i = e + 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negativeExponent = text[i++] == '-';
    // Stops taking digits once the value reaches 100,000, which bounds both the number and the run
    // of zeros built from it.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && exponent < 100000; ++i)
        exponent = exponent * 10 + (text[i] - '0');
    if (negativeExponent)
        exponent = -exponent;

    const auto comma = mantissa.find(',');
    std::string digits = mantissa;
    std::int64_t point = static_cast<std::int64_t>(mantissa.size());
    if (comma != std::string::npos) {
        digits.erase(comma, 1);
        point = static_cast<std::int64_t>(comma);
    }
    // `point` is the place of the comma within the bare digits, moved by the exponent. "1,5e-07"
    // has digits "15" and point 1 - 7 = -6, hence six zeros before them; "1,25e+01" has "125" and
    // point 2, giving "12,5".
    point += exponent;
    const auto length = static_cast<std::int64_t>(digits.size());
    std::string integer;
    std::string fraction;
    if (point <= 0) {
        integer = "0";
        fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= length) {
        integer = digits + std::string(static_cast<std::size_t>(point - length), '0');
    } else {
        integer = digits.substr(0, static_cast<std::size_t>(point));
        fraction = digits.substr(static_cast<std::size_t>(point));
    }
    // Shifting the comma can leave zeros in front: "0,5e+01" yields "05", which becomes "5". One
    // zero stays when there is nothing else.
    const auto nonZero = integer.find_first_not_of('0');
    integer = nonZero == std::string::npos ? "0" : integer.substr(nonZero);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return sign + integer + (fraction.empty() ? "" : "," + fraction);
}

} // namespace

// `width` is a minimum for the part before the comma, sign and grouping dots included; the
// decimals come on top. Positive `decimals` give exactly that many places, negative ones at most
// that many without trailing zeros: 2.5 gives "2,500" for 3 and "2,5" for -3.
std::string t_FormatNumber(std::int64_t fill, std::int64_t width, std::int64_t decimals, bool grouping,
                           double value)
{
    std::string text = t_RealToText(value);
    // Infinities and not-a-number values come back as they are.
    if (text.empty() || static_cast<unsigned char>(text.front()) > 63)
        return text;
    text = expandExponent(text);

    // The sign is set aside so that grouping counts digits alone; otherwise -123456 would turn
    // into "-.123.456".
    const bool negative = text.front() == '-';
    if (negative)
        text.erase(0, 1);
    const auto comma = text.find(',');
    std::string integer = text.substr(0, comma);
    std::string fraction = comma == std::string::npos ? std::string {} : text.substr(comma + 1);

    if (grouping) {
        std::string grouped;
        const std::size_t count = integer.size();
        for (std::size_t i = 0; i < count; ++i) {
            // A dot goes before a digit when the number of digits left is a multiple of 3: in
            // 1234567 that is with 6 and with 3 left, giving "1.234.567".
            if (i > 0 && (count - i) % 3 == 0)
                grouped += '.';
            grouped += integer[i];
        }
        integer = std::move(grouped);
    }
    // Put back before the padding, so the sign uses one place of the width and the fill stands to
    // its left: -5 in width 4 becomes two fills and "-5".
    if (negative)
        integer.insert(0, "-");
    const auto length = static_cast<std::int64_t>(integer.size());
    if (length < width) {
        const std::string fillText = fromScalar(static_cast<char32_t>(fill));
        std::string padding;
        // Counts missing places, not bytes, so a fill character that takes several bytes still
        // pads correctly.
        for (std::int64_t i = length; i < width; ++i)
            padding += fillText;
        integer.insert(0, padding);
    }

    // Subtracting in unsigned arithmetic gives the magnitude even for the lowest 64-bit value,
    // whose negation would overflow.
    const std::uint64_t places = decimals < 0 ? 0 - static_cast<std::uint64_t>(decimals) : static_cast<std::uint64_t>(decimals);
    // Extra places are cut without rounding: 2,999 with two places gives "2,99".
    if (fraction.size() > places)
        fraction.resize(places);
    else
        fraction.append(places - fraction.size(), '0');
    if (decimals < 0)
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
    // With no places left the comma goes too, so 0 decimals give a bare integer.
    return fraction.empty() ? integer : integer + "," + fraction;
}
