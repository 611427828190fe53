// A font whose every glyph is a filled square of 8 x 8 pixels, the blank empty: enough to print with.
#pragma once

#include "toolbox/render/font.h"
#include "toolbox/windows/window.h"

#include <algorithm>

inline t_Font squareFont()
{
    t_Font font;
    font.Format = kFontFormatGrey;
    font.Start = 0;
    font.End = 255;
    font.Width = 8;
    font.Height = 8;
    font.Data.assign(256 * 64, 255);
    std::fill(font.Data.begin() + 32 * 64, font.Data.begin() + 33 * 64, 0);
    return font;
}
