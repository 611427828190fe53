/*
 * Gives a window's text screen as one plain string, and for a view also the caret and grid.
 * t_ViewScreenText splits the CR-separated text into lines, pads the cursor's line, then rejoins
 * them with LF while working out the caret. The output is written only after the checks have
 * passed, so a false return leaves it untouched.
 */
#include "toolbox/input/screen_text.h"

#include "toolbox/input/menu_events.h"
#include "toolbox/render/image.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/windows/window.h"

#include <algorithm>
#include <vector>

std::string t_ScreenPlainText(std::uint8_t n)
{
    return t_ScreenTextToPlain(t_GetScreen(n, "\r"));
}

bool t_ViewScreenText(int view, platform::ScreenText& text)
{
    if (!MemoryInitDone || view < 0 || view >= kGraphicWindowCount)
        return false;
    const auto n = static_cast<std::uint8_t>(view);
    // Characters and cursor from one moment: the screen lock is held across both.
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[n];
    if (!w.Initialized || !w.Visible || w.TextMemoryStart < 0 || w.TextWidth <= 0 || w.TextHeight <= 0)
        return false;
    const std::u32string plain = toScalars(t_ScreenPlainText(n));

    // One line exists from the start, so lines.back() is valid even for empty text.
    std::vector<std::u32string> lines(1);
    for (const char32_t c : plain) {
        if (c == U'\r')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    // The cursor may stand right of the last column (a narrow area), never below the last line.
    const auto row = static_cast<std::size_t>(std::clamp<std::int64_t>(w.TextVpos - 1, 0, w.TextHeight - 1));
    const auto column = static_cast<std::size_t>(std::clamp<std::int64_t>(w.TextHpos - 1, 0, w.TextWidth));
    if (lines.size() <= row)
        lines.resize(row + 1);
    // Trailing blanks were trimmed, so the line is padded to reach the caret: "AB" and "C" with
    // TextVpos 2 and TextHpos 4 give row 1, column 3, two added blanks and caret 6.
    if (lines[row].size() < column)
        lines[row].resize(column, U' ');

    std::u32string joined;
    std::size_t caret = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += U'\n';
        if (i == row)
            caret = joined.size() + column;
        joined += lines[i];
    }
    text.text = fromScalars(joined);
    text.caret = caret;
    // Capped before narrowing, so a huge width can't overflow int.
    text.columns = static_cast<int>(std::min<std::int64_t>(w.TextWidth, 1 << 20));
    text.rows = static_cast<int>(std::min<std::int64_t>(w.TextHeight, 1 << 20));
    text.cellWidth = static_cast<int>(std::clamp<std::int64_t>(w.Font.Width, 0, 1 << 16));
    text.cellHeight = static_cast<int>(std::clamp<std::int64_t>(w.Font.Height, 0, 1 << 16));
    return true;
}
