// Any key sequence typed into a line-input field, on any mode and limit: the field keeps its limits
// and its cursor inside the text, and the input always ends at the Return that follows.
#include "platform/recording/recording_backend.h"
#include "toolbox/events/events.h"
#include "toolbox/input/lineinput.h"
#include "toolbox/render/font.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/windows/memory.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

namespace {

void openWindow()
{
    static bool opened = [] {
        platform::installRecordingBackend();
        LogLevel = 0;
        t_Font font;
        font.Format = kFontFormatGrey;
        font.End = 255;
        font.Width = 8;
        font.Height = 8;
        font.Data.assign(256 * 64, 255);
        t_InitWindow(0, 24, false, 30 * 8, 3 * 8, 0, 0, font, true);
        return true;
    }();
    (void)opened;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    openWindow();
    if (size < 3)
        return 0;
    const std::int64_t mode = data[0] % 6;
    const std::int64_t max = data[1] % 40;
    // The clipboard for Control-V: a few of the bytes, as Latin-1 text with line ends.
    const std::size_t pasted = data[2] % 8;
    std::string clipboard;
    std::size_t i = 3;
    // A pasted Control-S as the newest key would pause the field's own output until a key came.
    for (; i < size && clipboard.size() < pasted; ++i)
        clipboard += data[i] == 19 ? std::string("s")
                                   : fromScalar(data[i] == 0x7F ? U'\u20AC' : static_cast<char32_t>(data[i]));
    platform::backend().setClipboardText(clipboard);

    KeyEventQueue.clear();
    for (; i < size; ++i) {
        // Returns and Escapes end a field early; make them rare so that the editing keys get exercised.
        const std::uint8_t key = (data[i] == 13 || data[i] == 27) ? 'x' : data[i];
        const std::int64_t code = key >= 0xF0 ? 63236 + (key - 0xF0) : key; // and a few function keys
        t_KeyEventHandler(0, { 200, std::u32string(1, static_cast<char32_t>(code)), 0 });
    }
    // Enough Returns to end a decimal code entry and then the field.
    for (int r = 0; r < 4; ++r)
        t_KeyEventHandler(0, { 36, U"\r", 0 });

    {
        ScreenLock lock(screenMutex());
        WindowTable[0].TextHpos = 1;
        WindowTable[0].TextVpos = 1;
    }
    const std::string result = t_InputForm(0, "> ", "", false, mode, max);
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[0];
    check(w.InputString == result);
    check(t_Length(result) <= std::max<std::int64_t>(max, 0));
    check(w.InputHpos + t_Length(result) <= w.TextLastColumn);
    check(w.InputCursorPos >= 0 && w.InputCursorPos <= t_Length(result));
    return 0;
}
