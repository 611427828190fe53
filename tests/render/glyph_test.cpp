// t_PrintSymbol: the blend at every bit depth, the text memory, and every refusal.
#include "render_fixture.h"
#include "toolbox/render/glyph.h"
#include "toolbox/windows/palette.h"

#include <algorithm>
#include <array>
#include <random>

using namespace rendertest;

namespace {

// The pixel as the depth stores it: the bit, the palette index, the grey level, or 0xRRGGBB.
std::uint32_t pixel(const t_Window& w, std::int64_t px, std::int64_t py)
{
    // The callers hold the screen lock while they use this. px and py count from 0 and are not
    // range checked, so a pixel outside the window reads a neighbour's memory.
    const std::uint8_t* m = VideoMemory.data() + w.MemoryStart;
    switch (w.BitDepth) {
    // The leftmost pixel sits in the highest bit: px 10 is in byte 1 of its row, shifted right by
    // 7 - 2 = 5.
    case 1: return (m[py * (w.Width / 8) + px / 8] >> (7 - px % 8)) & 1;
    case 4: {
        // Two pixels share a byte, the even one in the high half.
        const std::uint8_t byte = m[py * (w.Width / 2) + px / 2];
        return px % 2 ? byte & 0x0F : byte >> 4;
    }
    case 8: return m[py * w.Width + px];
    // A pixel takes two bytes and the level is in the second; GlyphWritesOnlyItsOwnBits checks
    // that the first one is left alone.
    case 16: return m[2 * (py * w.Width + px) + 1];
    case 24: {
        const std::uint8_t* p = m + 3 * (py * w.Width + px);
        return std::uint32_t { p[0] } << 16 | p[1] << 8 | p[2];
    }
    case 32: {
        // The first of the four bytes carries no colour, so red, green and blue are read from
        // offsets 1 to 3.
        const std::uint8_t* p = m + 4 * (py * w.Width + px);
        return std::uint32_t { p[1] } << 16 | p[2] << 8 | p[3];
    }
    }
    // Reached only for a depth outside the six above. No expected value in kBlendCases equals it,
    // so a wrong depth fails the comparison.
    return 0xDEAD;
}

// The eight pixels of cell (x, y) of the tiny font, in ramp order.
std::array<std::uint32_t, 8> cellPixels(std::uint8_t n, std::int64_t x, std::int64_t y)
{
    // Taken before the table entry is looked up and kept until the return, because w is a
    // reference into the shared table and the pixels are read through it.
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[n];
    std::array<std::uint32_t, 8> out {};
    // Cells count from 1 and pixels from 0, and a cell is 4 pixels wide and 2 high: cell (3, 4)
    // covers columns 8 to 11 of rows 6 and 7. The first four results are the upper row, the last
    // four the lower one.
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = pixel(w, (x - 1) * 4 + i % 4, (y - 1) * 2 + i / 4);
    return out;
}

// Reads what the text memory holds for cell (x, y), counted from 1: the character code, or with
// colourPlane the colour byte.
std::uint8_t textByte(std::uint8_t n, std::int64_t x, std::int64_t y, bool colourPlane)
{
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[n];
    // The block is two planes of equal size, all codes first and then all colours. TextMemoryEnd
    // is the last byte inside the block, hence the + 1. With a TextWidth of 8, cell (3, 4) is at 8
    // * 3 + 2 = 26 in either plane.
    const std::int64_t half = (w.TextMemoryEnd - w.TextMemoryStart + 1) / 2;
    return VideoMemory[static_cast<std::size_t>(w.TextMemoryStart + (colourPlane ? half : 0)
                                                + w.TextWidth * (y - 1) + (x - 1))];
}

// A copy of all the window's pixel bytes, so that a test can hold the state before a call against
// the state after it. MemoryEnd belongs to the block, hence the + 1.
std::vector<std::uint8_t> graphicBlock(std::uint8_t n)
{
    ScreenLock lock(screenMutex());
    const t_Window& w = WindowTable[n];
    return { VideoMemory.begin() + w.MemoryStart, VideoMemory.begin() + w.MemoryEnd + 1 };
}

// One colour at one depth with the eight pixels it must give, in the units that pixel() returns.
// The high half of colour is the ink and the low half the paper; PrintTo makes a failure show the
// description instead of raw bytes.
struct BlendCase {
    const char* what;
    std::int64_t depth;
    std::uint8_t colour;
    bool inverse;
    std::array<std::uint32_t, 8> expected; // for the ramp 0, 64, 127, 128, 191, 192, 255, 63
    friend void PrintTo(const BlendCase& c, std::ostream* out) { *out << c.what; }
};

// The values pin down the rounding. In the 16 bit case, grey 64 gives 64 * 84 / 255 = 21 plus 191
// * 168 / 255 = 125, together 146. In the inverse case the halves of 0xB8 change places, so colour
// 8 is the ink and colour 11 the paper: ramp value 0 shows the pink of 11, and 255 the brown of 8.
const BlendCase kBlendCases[] {
    { "1 bit white on black: grey >= 128 sets the bit", 1, 0xF0, false, { 0, 0, 0, 1, 1, 1, 1, 0 } },
    { "1 bit green on black averages below 128: nothing", 1, 0xC0, false, { 0, 0, 0, 0, 0, 0, 0, 0 } },
    { "1 bit black on white: the paper sets the bits", 1, 0x0F, false, { 1, 1, 1, 0, 0, 0, 0, 1 } },
    { "4 bit white on black: the four grey classes", 4, 0xF0, false, { 0, 5, 5, 10, 10, 15, 15, 0 } },
    { "4 bit green on black: nearest colour, lowest index wins a tie", 4, 0xC0, false, { 0, 0, 4, 4, 4, 12, 12, 0 } },
    { "8 bit white on black: the grey level itself", 8, 0xF0, false, { 0, 64, 127, 128, 191, 192, 255, 63 } },
    { "8 bit green on black: ink grey 85", 8, 0xC0, false, { 0, 21, 42, 42, 63, 64, 85, 21 } },
    { "16 bit grey 84 on grey 168: each term rounded down", 16, 0x5A, false, { 168, 146, 125, 125, 104, 104, 84, 146 } },
    { "24 bit red on blue", 24, 0x16, false,
      { 0x0000FF, 0x4000BF, 0x7F0080, 0x80007F, 0xBF0040, 0xC0003F, 0xFF0000, 0x3F00C0 } },
    { "32 bit brown on pink, printed inverse", 32, 0xB8, true,
      { 0xFF8080, 0xDF6F5F, 0xBF5F40, 0xBF5F3F, 0x9F4F20, 0x9F4F1F, 0x804000, 0xDF6F60 } },
};

// RenderTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BlendTest : public RenderTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, DrawsTheRampAndRecordsTheCell)
{
    const BlendCase& c = GetParam();
    makeWindow(2, c.depth);
    change(2, [&](t_Window& w) { w.TextInverse = c.inverse; });
    // Cell (3, 4): not at the origin, so the row and column arithmetic counts.
    t_PrintSymbol(2, kRampCode, c.colour, 3, 4);
    EXPECT_EQ(cellPixels(2, 3, 4), c.expected) << c.what;
    EXPECT_EQ(textByte(2, 3, 4, false), kRampCode);
    // The colour is recorded as it was drawn, not as it was passed: 0xB8 printed inverse is stored
    // as 0x8B.
    const std::uint8_t stored = c.inverse ? static_cast<std::uint8_t>((c.colour << 4) | (c.colour >> 4)) : c.colour;
    EXPECT_EQ(textByte(2, 3, 4, true), stored);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, BlendTest, ::testing::ValuesIn(kBlendCases));

// At 24 and 32 bits, every grey level between every ink and paper, drawn anew and drawn again (a cell
// drawn before may be copied): the same bytes as the blend computed pixel by pixel. A glyph changed in
// place is drawn from its new grey levels.
TEST_F(RenderTest, EveryGreyLevelBetweenEveryColourPairMatchesThePlainBlend)
{
    // One glyph of 16 x 16 pixels holds each of the 256 grey levels once, so a single print covers
    // them all. Data has four slots, found by the character code itself.
    t_Font font = tinyFont();
    font.Width = 16;
    font.Height = 16;
    font.Data.assign(4 * 256, 0);
    for (int g = 0; g < 256; ++g)
        font.Data[static_cast<std::size_t>(kRampCode * 256 + g)] = static_cast<std::uint8_t>(g);
    for (const std::int64_t depth : { 24, 32 }) {
        // 32 x 16 pixels are two cells side by side. Printing goes to the second, so its pixels
        // start at column 16 of each row.
        makeWindow(6, depth, 32, 16, font);
        const std::int64_t size = depth / 8;
        auto check = [&](int colour, int pass, auto greyAt) {
            const std::vector<std::uint8_t> block = graphicBlock(6);
            const int ink = colour >> 4;
            const int paper = colour & 15;
            for (int i = 0; i < 256; ++i) {
                const int g = greyAt(i);
                // Pixel 17 is in row 1, column 17 of the window, which is pixel 49: byte 147 at 24
                // bits, and byte 197 at 32 bits, where the first byte is skipped.
                const std::int64_t at = size * ((i / 16) * 32 + 16 + i % 16) + (depth == 32 ? 1 : 0);
                // Each product is divided and rounded down on its own before the sum. Joining them
                // under one division changes results: ink and paper both 128 at grey 100 give 50 +
                // 77 = 127, not 128.
                const std::array<int, 3> want { g * PaletteRed[ink] / 255 + (255 - g) * PaletteRed[paper] / 255,
                                                g * PaletteGreen[ink] / 255 + (255 - g) * PaletteGreen[paper] / 255,
                                                g * PaletteBlue[ink] / 255 + (255 - g) * PaletteBlue[paper] / 255 };
                const std::array<int, 3> got { block[static_cast<std::size_t>(at)], block[static_cast<std::size_t>(at + 1)],
                                               block[static_cast<std::size_t>(at + 2)] };
                ASSERT_EQ(got, want) << "depth " << depth << " colour " << colour << " grey " << g << " pass " << pass;
            }
        };
        for (int colour = 0; colour < 256; ++colour)
            for (int pass = 0; pass < 2; ++pass) {
                // The second pass repeats the call with nothing changed, so a result that is kept
                // and reused has to pass the same check as a fresh one.
                t_PrintSymbol(6, kRampCode, static_cast<std::uint8_t>(colour), 2, 1);
                check(colour, pass, [](int i) { return i; });
            }
        // The size, the code and the font's other fields stay the same and only the grey levels
        // turn round. Colour 0x1E was already printed in the loop above, so a stale copy would
        // show grey 0 in the first pixel where 255 is due.
        change(6, [](t_Window& w) {
            for (std::size_t i = 0; i < 256; ++i)
                w.Font.Data[kRampCode * 256 + i] = static_cast<std::uint8_t>(255 - i);
        });
        t_PrintSymbol(6, kRampCode, 0x1E, 2, 1);
        check(0x1E, 0, [](int i) { return 255 - i; });
    }
}

// The glyph loops (whole bytes, four pixels per store, the tails) against the blend computed pixel by
// pixel, with fonts whose cells do not start or end on a whole byte or store.
TEST_F(RenderTest, GlyphMatchesThePlainBlendEverywhere)
{
    auto blend = [](int g, int ink, int paper, const auto& channel) {
        return g * channel[static_cast<std::size_t>(ink)] / 255 + (255 - g) * channel[static_cast<std::size_t>(paper)] / 255;
    };
    // The palette index for a 4 bit pixel. Equal channels skip the distance search and fall into
    // four classes by their sum: 127 gives 381 and index 5, 128 gives 384 and index 10.
    auto nearest = [](int r, int g, int b) {
        if (r == g && g == b) {
            const int s = r + g + b;
            return s < 192 ? 0 : s < 384 ? 5 : s < 576 ? 10 : 15;
        }
        auto distance = [&](std::size_t i) {
            return (r - PaletteRed[i]) * (r - PaletteRed[i]) + (g - PaletteGreen[i]) * (g - PaletteGreen[i])
                + (b - PaletteBlue[i]) * (b - PaletteBlue[i]);
        };
        int best = 0;
        // The cap means that another colour must come closer than 65535 to replace index 0, even
        // where black itself is farther away than that.
        int bestDistance = std::min(65535, distance(0));
        // Strictly smaller, so that of two colours equally far away the lower index stays.
        for (std::size_t i = 1; i < 16; ++i)
            if (distance(i) < bestDistance) {
                best = static_cast<int>(i);
                bestDistance = distance(i);
            }
        return best;
    };
    // A fixed seed gives the same fonts, backgrounds and colours on each run, so a failure can be
    // repeated.
    std::mt19937 random(11);
    // Cell 3 starts at pixel 2 * fw. With width 3 it covers pixels 6 to 8 and crosses a byte
    // border at 1 bit; with width 16 it covers 32 to 47 and ends at the right edge of the window.
    for (const std::int64_t depth : { 1, 4, 8, 16, 24, 32 })
        for (const std::int64_t fw : { 3, 5, 6, 7, 8, 13, 16 }) {
            t_Font font = tinyFont();
            font.Width = fw;
            font.Height = 3;
            font.Data.resize(static_cast<std::size_t>(4 * fw * 3));
            for (std::uint8_t& g : font.Data)
                g = static_cast<std::uint8_t>(random());
            makeWindow(5, depth, 48, 32, font);
            // A random background instead of an even one, so that a stray write next to the cell
            // is unlikely to match what was there.
            change(5, [&](t_Window& w) {
                for (std::int64_t a = w.MemoryStart; a <= w.MemoryEnd; ++a)
                    VideoMemory[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(random());
            });
            // Has to be taken after the background is filled and before the print. The loop below
            // then replaces only the bits of the cell, and the rest must come out unchanged.
            std::vector<std::uint8_t> expected = graphicBlock(5);
            const t_Window w = entry(5);
            const auto colour = static_cast<std::uint8_t>(random());
            const int ink = colour >> 4;
            const int paper = colour & 15;
            const std::int64_t cx = 3;
            const std::int64_t cy = 2;
            for (std::int64_t r = 0; r < 3; ++r)
                for (std::int64_t s = 0; s < fw; ++s) {
                    const int g = font.Data[static_cast<std::size_t>(kRampCode * fw * 3 + r * fw + s)];
                    const int R = blend(g, ink, paper, PaletteRed);
                    const int G = blend(g, ink, paper, PaletteGreen);
                    const int B = blend(g, ink, paper, PaletteBlue);
                    const std::int64_t px = (cx - 1) * fw + s;
                    const std::int64_t py = (cy - 1) * 3 + r;
                    // The plain mean of a palette colour's three channels, rounded down.
                    const auto grey = [&](int i) { return (PaletteRed[static_cast<std::size_t>(i)] + PaletteGreen[static_cast<std::size_t>(i)] + PaletteBlue[static_cast<std::size_t>(i)]) / 3; };
                    // At 8 and 16 bits the greys of ink and paper are blended, not the mean of the
                    // blended channels. For red on blue at grey 64 this gives 21 + 63 = 84, while
                    // the mean of (64, 0, 191) is 85.
                    const auto Y = static_cast<std::uint8_t>(g * grey(ink) / 255 + (255 - g) * grey(paper) / 255);
                    switch (depth) {
                    case 1: {
                        // 48 pixels are 6 bytes a row. Pixel 10 is mask 0x20 in byte 1.
                        std::uint8_t& byte = expected[static_cast<std::size_t>(py * 6 + px / 8)];
                        const auto mask = static_cast<std::uint8_t>(0x80 >> (px % 8));
                        // Here the mean is taken after blending, unlike Y. A dark pixel clears its
                        // bit, since the paper is drawn too and not left as background.
                        byte = (R + G + B) / 3 >= 128 ? byte | mask : byte & static_cast<std::uint8_t>(~mask);
                        break;
                    }
                    case 4: {
                        std::uint8_t& byte = expected[static_cast<std::size_t>(py * 24 + px / 2)];
                        const auto index = static_cast<std::uint8_t>(nearest(R, G, B));
                        byte = px % 2 ? static_cast<std::uint8_t>((byte & 0xF0) | index)
                                      : static_cast<std::uint8_t>((byte & 0x0F) | index << 4);
                        break;
                    }
                    case 8: expected[static_cast<std::size_t>(py * 48 + px)] = Y; break;
                    case 16: expected[static_cast<std::size_t>(2 * (py * 48 + px) + 1)] = Y; break;
                    case 24:
                    case 32: {
                        const std::int64_t size = depth / 8;
                        // At 32 bits the offset of 1 leaves the first byte of the pixel at its
                        // random background value, which the print must keep.
                        const std::int64_t at = size * (py * 48 + px) + (depth == 32 ? 1 : 0);
                        expected[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(R);
                        expected[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>(G);
                        expected[static_cast<std::size_t>(at + 2)] = static_cast<std::uint8_t>(B);
                        break;
                    }
                    }
                }
            t_PrintSymbol(5, kRampCode, colour, cx, cy);
            const std::vector<std::uint8_t> after = graphicBlock(5);
            // The whole block is compared, not just the cell, so this also catches writes outside
            // it.
            for (std::size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ(after[i], expected[i]) << "depth " << depth << " cell width " << fw << " byte " << i
                                                 << " of " << w.MemoryEnd - w.MemoryStart + 1;
        }
}

// Neighbouring pixels and the untouched bytes of a pixel keep their values.
TEST_F(RenderTest, GlyphWritesOnlyItsOwnBits)
{
    struct Case {
        std::int64_t depth;
        std::uint8_t fill;
    };
    // The fills have no zero where a black pixel is written, so each write shows. Depths 8 and 24
    // are left out because there a pixel owns all of its bytes and shares none.
    for (const Case c : { Case { 1, 0xFF }, Case { 4, 0x77 }, Case { 16, 0xAB }, Case { 32, 0xAB } }) {
        makeWindow(3, c.depth);
        change(3, [&](t_Window& w) {
            std::fill(VideoMemory.begin() + w.MemoryStart, VideoMemory.begin() + w.MemoryEnd + 1, c.fill);
        });
        const std::vector<std::uint8_t> before = graphicBlock(3);
        // Cell 2 starts at pixel 4: at 1 bit it shares its byte with cell 1.
        t_PrintSymbol(3, 2, 0x00, 2, 1); // black on black: every written value is 0
        const std::vector<std::uint8_t> after = graphicBlock(3);
        const t_Window w = entry(3);
        // The length of a row in bytes, by which a byte's index is split into row and column
        // below.
        const std::int64_t rowBytes = c.depth == 1 ? w.Width / 8 : c.depth == 4 ? w.Width / 2 : w.Width * c.depth / 8;
        for (std::size_t i = 0; i < after.size(); ++i) {
            const std::int64_t row = static_cast<std::int64_t>(i) / rowBytes;
            const std::int64_t col = static_cast<std::int64_t>(i) % rowBytes;
            std::uint8_t expected = before[i];
            // Cell (2, 1) is two pixel rows high and covers pixels 4 to 7. That is bytes 2 and 3
            // at 4 bits, 8 to 15 at 16 bits and 16 to 31 at 32 bits; in the last two the bytes
            // without colour must keep the fill.
            if (row < 2) {
                if (c.depth == 1 && col == 0)
                    expected = 0xF0; // pixels 4-7 cleared, 0-3 kept
                if (c.depth == 4 && (col == 2 || col == 3))
                    expected = 0x00;
                if (c.depth == 16 && col >= 8 && col < 16 && col % 2 == 1)
                    expected = 0x00;
                if (c.depth == 32 && col >= 16 && col < 32 && col % 4 != 0)
                    expected = 0x00;
            }
            ASSERT_EQ(after[i], expected) << "depth " << c.depth << " byte " << i;
        }
    }
}

// The text memory is written even when no pixel can be: the code and colour must be there after
// each case, with the picture unchanged.
TEST_F(RenderTest, CellsThatDrawNothingStillRecordTheCell)
{
    struct Case {
        const char* what;
        std::int64_t format;
        std::uint8_t code;
        std::string log;
    };
    // A code outside the font's range is passed over in silence, while a format that cannot be
    // drawn is logged. An empty log text stands for no line at all.
    const Case cases[] {
        { "code below Start", 2, 0, "" },
        { "code above End", 2, 200, "" },
        { "uncompressed plain font", 0, 1, "t_PrintSymbol: Font format must be uncompressed grey for text-printing." },
        { "compressed grey font", 102, 1, "t_PrintSymbol: Font format must be uncompressed grey for text-printing." },
        { "compressed plain font", 100, 1, "t_PrintSymbol: Font format must be uncompressed grey for text-printing." },
        { "unknown format", 5, 1, "t_PrintSymbol: Illegal font format." },
    };
    for (const Case& c : cases) {
        t_Font font = tinyFont();
        font.Format = c.format;
        makeWindow(0, 24, 32, 32, font);
        const std::vector<std::uint8_t> before = graphicBlock(0);
        LogCapture log;
        t_PrintSymbol(0, c.code, 0xF0, 1, 1);
        EXPECT_EQ(log.lines("t_PrintSymbol"), c.log.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.log }) << c.what;
        EXPECT_EQ(graphicBlock(0), before) << c.what;
        EXPECT_EQ(textByte(0, 1, 1, false), c.code) << c.what;
        EXPECT_EQ(textByte(0, 1, 1, true), 0xF0) << c.what;
    }
}

TEST_F(RenderTest, AFontTooShortForTheCodeDrawsNothing)
{
    t_Font font = tinyFont();
    // The range claims code 9, so the range check lets it through and only the length of Data can
    // stop it: at 8 bytes a glyph it would start at byte 72 of 32.
    font.End = 9; // slots 4 to 9 are missing from Data
    makeWindow(0, 8, 32, 32, font);
    const std::vector<std::uint8_t> before = graphicBlock(0);
    t_PrintSymbol(0, 9, 0xF0, 1, 1);
    EXPECT_EQ(graphicBlock(0), before);
    EXPECT_EQ(textByte(0, 1, 1, false), 9);
}

TEST_F(RenderTest, RefusalsChangeNothingAndSayWhy)
{
    {
        // Must come before the first makeWindow, as window 0 has to be still unused. Number 8 gets
        // a message of its own, unlike the unused number 5 further down.
        LogCapture log;
        t_PrintSymbol(0, 1, 0xF0, 1, 1);
        t_PrintSymbol(8, 1, 0xF0, 1, 1);
        EXPECT_EQ(log.text(), "t_PrintSymbol: Window #0 not initialized.\n"
                              "t_PrintSymbol: Window is not a graphic window.\n");
    }
    makeWindow(0, 24); // 32 x 32 pixels: 8 x 16 cells
    makeWindow(1, 24, 32, 32, emptyFont());
    const std::vector<std::uint8_t> before = graphicBlock(0);
    LogCapture log;
    // The first four calls each miss the 8 x 16 grid by one step on one side.
    t_PrintSymbol(0, 1, 0xF0, 0, 1);
    t_PrintSymbol(0, 1, 0xF0, 1, 0);
    t_PrintSymbol(0, 1, 0xF0, 9, 1);
    t_PrintSymbol(0, 1, 0xF0, 1, 17);
    // Multiplying this x by the cell width does not fit in 64 bits, so the bounds check must
    // refuse it without overflowing.
    t_PrintSymbol(0, 1, 0xF0, INT64_MAX, 1);
    t_PrintSymbol(1, 1, 0xF0, 1, 1); // no font, no text memory
    t_PrintSymbol(5, 1, 0xF0, 1, 1);
    // Compared as one text, so the order counts and an extra line fails too. A window without a
    // font is reported like one that was never set up.
    EXPECT_EQ(log.text(), "t_PrintSymbol: Window #0 illegal coordinates (x = 0, y = 1).\n"
                          "t_PrintSymbol: Window #0 illegal coordinates (x = 1, y = 0).\n"
                          "t_PrintSymbol: Window #0 illegal coordinates (x = 9, y = 1).\n"
                          "t_PrintSymbol: Window #0 illegal coordinates (x = 1, y = 17).\n"
                          "t_PrintSymbol: Window #0 illegal coordinates (x = 9223372036854775807, y = 1).\n"
                          "t_PrintSymbol: Window #1 not initialized.\n"
                          "t_PrintSymbol: Window #5 not initialized.\n");
    EXPECT_EQ(graphicBlock(0), before);
    EXPECT_EQ(textByte(0, 1, 1, false), ' ');
    // The last cell is still inside.
    t_PrintSymbol(0, 2, 0xF0, 8, 16);
    EXPECT_EQ(textByte(0, 8, 16, false), 2);
    // The bottom right pixel of the window, drawn in full ink.
    EXPECT_EQ(cellPixels(0, 8, 16)[7], 0xFFFFFFu);
}

// A redirected window gets neither pixels nor text memory; the characters go to the output
// instead.
TEST_F(RenderTest, RedirectedOutputGoesToStandardOutputOnly)
{
    makeWindow(0, 24);
    const std::vector<std::uint8_t> before = graphicBlock(0);
    change(0, [](t_Window& w) { w.TextRedirectOutput = 2; });
    {
        LogCapture out;
        t_PrintSymbol(0, 'A', 0xF0, 1, 1);
        t_PrintSymbol(0, 0xE4, 0xF0, 1, 1); // ä read as ISO 8859-1
        // 0xE4 becomes two bytes in UTF-8: 0xC0 + 3 and 0x80 + 0x24. Nothing is added between or
        // after the characters.
        EXPECT_EQ(out.text(), "A\xC3\xA4");
    }
    {
        // Level 0 silences redirected characters as well. The level is global, so it is set back
        // to 1 for the code that follows.
        LogLevel = 0;
        LogCapture out;
        t_PrintSymbol(0, 'A', 0xF0, 1, 1);
        EXPECT_EQ(out.text(), "");
        LogLevel = 1;
    }
    // 0 does not lead back to the window: the print below reaches neither the output nor, as the
    // last two checks show, the pixels or the text memory.
    change(0, [](t_Window& w) { w.TextRedirectOutput = 0; });
    {
        LogCapture out;
        t_PrintSymbol(0, 'A', 0xF0, 1, 1);
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_EQ(graphicBlock(0), before);
    EXPECT_EQ(textByte(0, 1, 1, false), ' ');
}

// After t_WindowFont with a smaller cell, the grid still has the old size: a cell beyond it
// must not write into memory outside the window's text block.
TEST_F(RenderTest, SmallerFontCannotWriteBeyondTheTextBlock)
{
    makeWindow(0, 8, 32, 32);  // 8 x 16 cells of 4 x 2
    makeWindow(1, 8, 32, 32);  // lies directly below window 0
    t_Font small = tinyFont();
    small.Width = 1;
    small.Height = 1;
    small.Data.assign(4, 255);
    // Only the font is replaced; TextWidth and the text memory keep the size of the 8 x 16 grid.
    change(0, [&](t_Window& w) { w.Font = small; });
    const t_Window w0 = entry(0);
    // Everything from the start of VideoMemory up to window 0's text block, so the check covers
    // other windows' bytes there as well.
    const std::vector<std::uint8_t> before(VideoMemory.begin(), VideoMemory.begin() + w0.TextMemoryStart);
    // With cells of 1 x 1 this still fits the 32 x 32 pixels, but its index is 8 * 31 + 31 = 279,
    // and the two planes together have 256 bytes.
    t_PrintSymbol(0, 1, 0xF0, 32, 32); // inside the pixels, far beyond 8 x 16 cells
    EXPECT_TRUE(std::equal(before.begin(), before.end(), VideoMemory.begin()));
    // A cell of no width passes every column: the cell's index must not overflow either.
    small.Width = 0;
    change(0, [&](t_Window& w) { w.Font = small; });
    // Row 2 matters: 8 * 1 + INT64_MAX - 1 is beyond 64 bits, whereas in row 1 the sum would still
    // fit.
    t_PrintSymbol(0, 1, 0xF0, INT64_MAX, 2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), VideoMemory.begin()));
}

} // namespace
