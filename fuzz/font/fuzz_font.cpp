// Feeds arbitrary bytes to the font loader as if they were a font file, then draws glyphs of
// whatever loaded into a small window of every bit depth.
#include "platform/recording/recording_backend.h"
#include "toolbox/render/font.h"
#include "toolbox/render/glyph.h"
#include "toolbox/render/image.h"
#include "toolbox/runtime/log.h"
#include "toolbox/windows/memory.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

constexpr std::int64_t kDepths[] { 1, 4, 8, 16, 24, 32 };

void setUpWindows()
{
    auto* ui = new platform::RecordingBackend; // lives as long as the update loop
    platform::setBackend(ui);
    ui->addAllWindows();
    LogLevel = 0;
    t_Font cell = emptyFont();
    cell.Format = kFontFormatGrey;
    cell.End = 255;
    cell.Width = 8;
    cell.Height = 8;
    cell.Data.assign(256 * 64, 255);
    for (std::uint8_t n = 0; n < 6; ++n) {
        t_InitWindow(n, kDepths[n], false, 64, 64, 0, 0, cell, true);
        ScreenLock lock(screenMutex());
        WindowTable[n].Visible = true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (setUpWindows(), true);
    (void)ready;
    const t_Font font = t_FontFromBytes("fuzz.font", std::span<const std::uint8_t>(data, size));
    if (font.Data.size() > kMaxFontData)
        __builtin_trap();
    for (std::uint8_t n = 0; n < 6; ++n) {
        t_WindowFont(n, font);
        for (const std::uint8_t code : { 0, 1, 65, 255 })
            for (const std::int64_t at : { 1, 2, 8 })
                t_PrintSymbol(n, code, 0xF1, at, at);
        platform::Image image;
        t_WindowImage(n, image);
    }
    return 0;
}
