#include "toolbox/render/image.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/windows/changes.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/palette.h"
#include "toolbox/windows/window.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

constexpr std::uint32_t argb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return kOpaque | r << 16 | g << 8 | b; }

constexpr std::array<std::uint32_t, 16> kPalettePixels = [] {
    std::array<std::uint32_t, 16> pixels {};
    for (std::size_t i = 0; i < 16; ++i)
        pixels[i] = argb(PaletteRed[i], PaletteGreen[i], PaletteBlue[i]);
    return pixels;
}();

std::uint32_t loadBigEndian32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    return v;
}

// One row of 24-bit pixels: each pixel is a 4-byte load whose first three bytes are r, g, b. The last
// pixel is read bytewise so the row never reads past its end.
void convertRow24Scalar(const std::uint8_t* src, std::uint32_t* out, std::int64_t width, std::int64_t from)
{
    std::int64_t i = from;
    for (; i + 1 < width; ++i)
        out[i] = kOpaque | loadBigEndian32(src + 3 * i) >> 8;
    for (; i < width; ++i)
        out[i] = argb(src[3 * i], src[3 * i + 1], src[3 * i + 2]);
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels per shuffle: 12 source bytes of a 16-byte load become four opaque ARGB words.
__attribute__((target("ssse3"))) void convertRow24Ssse3(const std::uint8_t* src, std::uint32_t* out, std::int64_t width)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(kOpaque));
    std::int64_t i = 0;
    // Each load reads 16 bytes for 12: stop while those 16 still lie inside the row.
    for (; 3 * i + 16 <= 3 * width; i += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_shuffle_epi8(bytes, order), alpha));
    }
    convertRow24Scalar(src, out, width, i);
}

bool haveSsse3()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return have;
}
#endif

void convertRow24(const std::uint8_t* src, std::uint32_t* out, std::int64_t width)
{
#if defined(__x86_64__) || defined(__i386__)
    if (haveSsse3()) {
        convertRow24Ssse3(src, out, width);
        return;
    }
#endif
    convertRow24Scalar(src, out, width, 0);
}

// Pixels [from, to) of one row; `src` and `out` point at the row's start.
void convertRow(std::int64_t depth, const std::uint8_t* src, std::uint32_t* out, std::int64_t from, std::int64_t to)
{
    switch (depth) {
    case 1: {
        // Single pixels up to a byte boundary, whole bytes of eight pixels, then the rest.
        std::int64_t px = from;
        for (; px < to && (px & 7) != 0; ++px)
            out[px] = (src[px >> 3] >> (7 - (px & 7))) & 1 ? kPalettePixels[15] : kPalettePixels[0];
        for (; px + 8 <= to; px += 8) {
            const std::uint8_t byte = src[px >> 3];
            for (int bit = 0; bit < 8; ++bit)
                out[px + bit] = (byte >> (7 - bit)) & 1 ? kPalettePixels[15] : kPalettePixels[0];
        }
        for (; px < to; ++px)
            out[px] = (src[px >> 3] >> (7 - (px & 7))) & 1 ? kPalettePixels[15] : kPalettePixels[0];
        break;
    }
    case 4: {
        std::int64_t px = from;
        if (px < to && (px & 1) != 0) {
            out[px] = kPalettePixels[src[px >> 1] & 0x0F];
            ++px;
        }
        for (; px + 2 <= to; px += 2) {
            const std::uint8_t byte = src[px >> 1];
            out[px] = kPalettePixels[byte >> 4];
            out[px + 1] = kPalettePixels[byte & 0x0F];
        }
        if (px < to)
            out[px] = kPalettePixels[src[px >> 1] >> 4];
        break;
    }
    case 8:
        for (std::int64_t px = from; px < to; ++px)
            out[px] = argb(src[px], src[px], src[px]);
        break;
    case 16:
        for (std::int64_t px = from; px < to; ++px) {
            const std::uint8_t v = src[2 * px + 1];
            out[px] = argb(v, v, v);
        }
        break;
    case 24:
        // The part of the row is a row of its own: its loads stay inside it.
        convertRow24(src + 3 * from, out + from, to - from);
        break;
    case 32:
        for (std::int64_t px = from; px < to; ++px)
            out[px] = argb(src[4 * px + 1], src[4 * px + 2], src[4 * px + 3]);
        break;
    }
}

std::int64_t clockMicroseconds(double seconds) { return static_cast<std::int64_t>(seconds * 1'000'000.0); }
std::int64_t clockMilliseconds(double seconds) { return static_cast<std::int64_t>(seconds * 1'000.0); }

bool validUtf8(const std::string& s)
{
    const std::u32string scalars = toScalars(s);
    return fromScalars(scalars) == s;
}

// For the view (`forView`), a whole build also shows what changed: the change is forgotten in the
// same hold of the lock, so the update loop does not have the view paint it once more.
bool buildWindowImage(std::uint8_t n, platform::Image& image, const platform::ImageRect& area, bool forView)
{
    if (!MemoryInitDone || n >= kGraphicWindowCount)
        return false;
    ScreenLock lock(screenMutex());
    t_Window& w = WindowTable[n];
    if (!w.Initialized) {
        t_Log("t_WindowImage", "Graphic window #" + std::to_string(n) + " not initialized.");
        return false;
    }
    if (!w.Visible)
        return false;
    const double started = platform::absoluteTime();
    const std::int64_t rowBytes = bytesPerRow(w.BitDepth, w.Width);
    if (rowBytes == 0) {
        // Logged once, not once per pixel: the line says all there is to say.
        t_Log("t_WindowImage", "Illegal bit depth.");
        return false;
    }
    if (w.Width <= 0 || w.Height <= 0 || w.MemoryStart < 0
        || static_cast<std::uint64_t>(w.MemoryStart + rowBytes * w.Height) > VideoMemory.size())
        return false;
    const auto count = static_cast<std::size_t>(w.Width * w.Height);
    // Only an image of this window's size keeps pixels worth keeping; any other is built whole.
    std::int64_t left = 0, top = 0, right = w.Width, bottom = w.Height;
    if (image.width == w.Width && image.height == w.Height && image.pixels.size() == count) {
        left = std::clamp<std::int64_t>(area.x, 0, w.Width);
        top = std::clamp<std::int64_t>(area.y, 0, w.Height);
        right = std::clamp<std::int64_t>(std::int64_t { area.x } + area.width, left, w.Width);
        bottom = std::clamp<std::int64_t>(std::int64_t { area.y } + area.height, top, w.Height);
    } else {
        try {
            image.pixels.resize(count);
        } catch (const std::bad_alloc&) {
            t_Log("t_WindowImage", "Data could not be collected, image could not be created.");
            return false;
        }
        image.width = static_cast<int>(w.Width);
        image.height = static_cast<int>(w.Height);
    }
    if (left < right) {
        const std::uint8_t* src = VideoMemory.data() + w.MemoryStart + top * rowBytes;
        std::uint32_t* out = image.pixels.data() + top * w.Width;
        for (std::int64_t row = top; row < bottom; ++row, src += rowBytes, out += w.Width)
            convertRow(w.BitDepth, src, out, left, right);
    }
    if (forView && left == 0 && top == 0 && right == w.Width && bottom == w.Height) {
        forgetWindowChange(n);
        // The window's first paint shows everything written so far, also what the loop handed over
        // before there was anything on screen to show it in: the next change is not held back a
        // rate interval for that hand-over (the title screen's last line, written just after the
        // paint, waited 30 ms for it).
        if (w.UpdateFinished == 0)
            w.UpdateStarted = 0;
    }
    const double finished = platform::absoluteTime();
    w.UpdateDuration = clockMicroseconds(finished) - clockMicroseconds(started);
    w.UpdateFinished = clockMilliseconds(finished);
    return true;
}

} // namespace

bool t_WindowImage(std::uint8_t n, platform::Image& image, const platform::ImageRect& area)
{
    return buildWindowImage(n, image, area, false);
}

bool t_WindowImage(std::uint8_t n, platform::Image& image)
{
    constexpr int kWhole = std::numeric_limits<int>::max();
    return t_WindowImage(n, image, platform::ImageRect { 0, 0, kWhole, kWhole });
}

std::optional<platform::Image> t_WindowImage(std::uint8_t n)
{
    platform::Image image;
    if (!t_WindowImage(n, image))
        return std::nullopt;
    return image;
}

std::optional<platform::Image> t_WindowPicture(std::uint8_t n)
{
    if (n >= kGraphicWindowCount || t_GetView(n) == kAbsent)
        return std::nullopt;
    return t_WindowImage(n);
}

std::string t_GetScreen(std::uint8_t n, const std::string& lineEnd)
{
    std::string screen;
    {
        ScreenLock lock(screenMutex());
        const t_Window* w = t_GraphicWindow("t_GetScreen", n);
        if (!w)
            return {};
        if (w->TextMemoryStart < 0) {
            t_Log("t_GetScreen", "Window #" + std::to_string(n) + " not initialized.");
            return {};
        }
        if (w->TextWidth <= 0 || w->TextHeight <= 0)
            return {};
        const std::int64_t half = (w->TextMemoryEnd - w->TextMemoryStart + 1) / 2;
        // The character plane is read only as far as the block reaches.
        const std::int64_t cells = std::min(w->TextWidth * w->TextHeight, half);
        const std::uint8_t* chars = VideoMemory.data() + w->TextMemoryStart;
        for (std::int64_t y = 0; y < w->TextHeight; ++y) {
            for (std::int64_t x = 0; x < w->TextWidth; ++x) {
                const std::int64_t i = y * w->TextWidth + x;
                screen += fromScalar(i < cells ? chars[i] : U' ');
            }
            screen += lineEnd;
        }
    }
    if (lineEnd.empty())
        return screen;

    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < screen.size()) {
        const std::size_t cr = screen.find('\r', from);
        const std::size_t to = cr == std::string::npos ? screen.size() : cr;
        lines.push_back(screen.substr(from, to - from));
        from = to + 1;
    }
    if (lines.empty())
        lines.emplace_back();
    for (std::string& line : lines)
        line.erase(line.find_last_not_of(' ') + 1);
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    std::string tidy;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            tidy += '\r';
        tidy += lines[i];
    }
    return validUtf8(tidy) ? tidy : t_TextToString(Bytes(tidy.begin(), tidy.end()));
}

bool t_ViewImage(int view, platform::Image& image, const platform::ImageRect& area, platform::Rect& drawingRect,
                 double viewWidth, double viewHeight)
{
    if (!MemoryInitDone || view < 0 || view >= kGraphicWindowCount)
        return false;
    // View 0 lowers VerticalBlank for the whole build, so the update loop sees it is busy; the lock is
    // let go in between so that the loop can look.
    auto verticalBlank = [view](bool value) {
        if (view != 0)
            return;
        ScreenLock lock(screenMutex());
        WindowTable[0].VerticalBlank = value;
    };
    verticalBlank(false);
    const bool made = buildWindowImage(static_cast<std::uint8_t>(view), image, area, true);
    if (made) {
        drawingRect = platform::Rect { 0, 0, viewWidth, viewHeight };
        ScreenLock lock(screenMutex());
        WindowTable[static_cast<std::size_t>(view)].DrawingRect = t_DrawingRect { 0, 0, viewWidth, viewHeight };
    }
    verticalBlank(true);
    return made;
}
