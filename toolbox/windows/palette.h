// The 16-colour palette shared by glyph drawing, the window image and the colour operations.
#pragma once

#include "toolbox/windows/window.h"

#include <array>
#include <cstdint>

inline constexpr std::array<std::uint8_t, 16> PaletteRed {
    0x00, 0xFF, 0x00, 0xFF, 0x00, 0x54, 0x00, 0x00, 0x80, 0xFF, 0xA8, 0xFF, 0x00, 0xFF, 0x00, 0xFF,
};
inline constexpr std::array<std::uint8_t, 16> PaletteGreen {
    0x00, 0x00, 0x00, 0x00, 0x80, 0x54, 0x00, 0x80, 0x40, 0x80, 0xA8, 0x80, 0xFF, 0xFF, 0xFF, 0xFF,
};
inline constexpr std::array<std::uint8_t, 16> PaletteBlue {
    0x00, 0x00, 0x80, 0xFF, 0x00, 0x54, 0xFF, 0xFF, 0x00, 0x00, 0xA8, 0x80, 0x00, 0x00, 0xFF, 0xFF,
};

// Opaque palette colour 0–15; opaque black for any other index.
constexpr t_RGBColor t_PaletteColor(std::int64_t index)
{
    if (index < 0 || index > 15)
        return t_RGBColor { 255, 0, 0, 0 };
    const auto i = static_cast<std::size_t>(index);
    return t_RGBColor { 255, PaletteRed[i], PaletteGreen[i], PaletteBlue[i] };
}
