#include "tools/mkfont/fontmaker.h"

#include <cmath>

namespace mkfont {
namespace {

// Line positions shared by every box glyph, so neighbouring cells join up.
constexpr int kMidRow = 15;    // thin horizontal line: rows 15 and 16
constexpr int kMidColumn = 7;  // thin vertical line: columns 7 and 8
constexpr int kThin = 2;
constexpr int kThick = 4;

void box(Cell& c, int x0, int y0, int x1, int y1, std::uint8_t grey = 255)
{
    for (int y = std::max(y0, 0); y < std::min(y1, kCellHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kCellWidth); ++x)
            c.grey[y][x] = grey;
}

// Horizontal and vertical strokes from the centre to the edges (or across), thin or thick.
void hline(Cell& c, int x0, int x1, int thickness)
{
    const int top = kMidRow + 1 - thickness / 2;
    box(c, x0, top, x1, top + thickness);
}
void vline(Cell& c, int y0, int y1, int thickness)
{
    const int left = kMidColumn + 1 - thickness / 2;
    box(c, left, y0, left + thickness, y1);
}

constexpr int kCentreX = kMidColumn + 1; // first column right of the centre
constexpr int kCentreY = kMidRow + 1;    // first row below the centre

// Double lines: two thin strokes placed symmetrically about the thin line's centre.
constexpr int kDoubleA = 12; // upper stroke's top row
constexpr int kDoubleB = 18; // lower stroke's top row
constexpr int kDoubleL = 4;  // left stroke's first column
constexpr int kDoubleR = 10; // right stroke's first column

void doubleH(Cell& c, int x0Upper, int x1Upper, int x0Lower, int x1Lower)
{
    box(c, x0Upper, kDoubleA, x1Upper, kDoubleA + kThin);
    box(c, x0Lower, kDoubleB, x1Lower, kDoubleB + kThin);
}
void doubleV(Cell& c, int y0Left, int y1Left, int y0Right, int y1Right)
{
    box(c, kDoubleL, y0Left, kDoubleL + kThin, y1Left);
    box(c, kDoubleR, y0Right, kDoubleR + kThin, y1Right);
}

// Anti-aliased coverage of a shape, sampled 4 x 4 per pixel.
template <typename Inside>
void shape(Cell& c, Inside inside)
{
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
            c.grey[y][x] = static_cast<std::uint8_t>(std::lround(hits * 255.0 / 16.0));
        }
}

constexpr double kShapeCentreX = 8.0;
constexpr double kShapeCentreY = 16.0;

} // namespace

Cell drawnGlyph(int code)
{
    Cell c;
    const int W = kCellWidth;
    const int H = kCellHeight;
    switch (code) {
    case 127: // full block
        box(c, 0, 0, W, H);
        break;
    case 128: // bullet
        shape(c, [](double x, double y) { return std::hypot(x - kShapeCentreX, y - kShapeCentreY) <= 4.5; });
        break;
    case 129: // shade: every other pixel, offset by one on each row
        for (int y = 0; y < H; ++y)
            for (int x = (y & 1); x < W; x += 2)
                c.grey[y][x] = 255;
        break;
    case 130: // triangle pointing left
        shape(c, [](double x, double y) { return x >= 3 && x <= 13 && std::abs(y - kShapeCentreY) <= (x - 3) * 0.7; });
        break;
    case 131: // two bars
        box(c, 1, 10, W - 1, 14);
        box(c, 1, 18, W - 1, 22);
        break;
    case 132: // triangle pointing right
        shape(c, [](double x, double y) { return x >= 3 && x <= 13 && std::abs(y - kShapeCentreY) <= (13 - x) * 0.7; });
        break;
    case 133: // ring
        shape(c, [](double x, double y) {
            const double r = std::hypot(x - kShapeCentreX, y - kShapeCentreY);
            return r <= 6.0 && r >= 4.0;
        });
        break;
    case 134: // corner: right and down
        hline(c, kMidColumn, W, kThin);
        vline(c, kMidRow, H, kThin);
        break;
    case 135: // corner: left and down
        hline(c, 0, kCentreX + 1, kThin);
        vline(c, kMidRow, H, kThin);
        break;
    case 136: // corner: right and up
        hline(c, kMidColumn, W, kThin);
        vline(c, 0, kCentreY + 1, kThin);
        break;
    case 137: // corner: left and up
        hline(c, 0, kCentreX + 1, kThin);
        vline(c, 0, kCentreY + 1, kThin);
        break;
    case 138: // vertical line
        vline(c, 0, H, kThin);
        break;
    case 139: // thick vertical line
        vline(c, 0, H, kThick);
        break;
    case 140: // horizontal line
        hline(c, 0, W, kThin);
        break;
    case 141: // thick horizontal line
        hline(c, 0, W, kThick);
        break;
    case 142: // tee: vertical with a branch right
        vline(c, 0, H, kThin);
        hline(c, kMidColumn, W, kThin);
        break;
    case 143: // tee: vertical with a branch left
        vline(c, 0, H, kThin);
        hline(c, 0, kCentreX + 1, kThin);
        break;
    case 144: // tee: horizontal with a branch down
        hline(c, 0, W, kThin);
        vline(c, kMidRow, H, kThin);
        break;
    case 145: // tee: horizontal with a branch up
        hline(c, 0, W, kThin);
        vline(c, 0, kCentreY + 1, kThin);
        break;
    case 146: // cross
        hline(c, 0, W, kThin);
        vline(c, 0, H, kThin);
        break;
    case 147: // double corner: right and down
        doubleH(c, kDoubleL, W, kDoubleR, W);
        doubleV(c, kDoubleA, H, kDoubleB, H);
        break;
    case 148: // double corner: left and down
        doubleH(c, 0, kDoubleR + kThin, 0, kDoubleL + kThin);
        doubleV(c, kDoubleB, H, kDoubleA, H);
        break;
    case 149: // double corner: right and up
        doubleH(c, kDoubleR, W, kDoubleL, W);
        doubleV(c, 0, kDoubleB + kThin, 0, kDoubleA + kThin);
        break;
    case 150: // double corner: left and up
        doubleH(c, 0, kDoubleL + kThin, 0, kDoubleR + kThin);
        doubleV(c, 0, kDoubleA + kThin, 0, kDoubleB + kThin);
        break;
    case 151: // double tee: vertical with a branch right
        doubleV(c, 0, H, 0, kDoubleA + kThin);
        box(c, kDoubleR, kDoubleB, kDoubleR + kThin, H);
        doubleH(c, kDoubleR, W, kDoubleR, W);
        break;
    case 152: // double tee: vertical with a branch left
        doubleV(c, 0, kDoubleA + kThin, 0, H);
        box(c, kDoubleL, kDoubleB, kDoubleL + kThin, H);
        doubleH(c, 0, kDoubleL + kThin, 0, kDoubleL + kThin);
        break;
    case 153: // double cross
        doubleH(c, 0, kDoubleL + kThin, 0, kDoubleL + kThin);
        doubleH(c, kDoubleR, W, kDoubleR, W);
        doubleV(c, 0, kDoubleA + kThin, 0, kDoubleA + kThin);
        doubleV(c, kDoubleB, H, kDoubleB, H);
        break;
    case 154: // line along the top edge
        box(c, 0, 0, W, kThin);
        break;
    case 155: // line along the bottom edge
        box(c, 0, H - kThin, W, H);
        break;
    case 156: // the full-width line under headings: thicker than the box line so it reads as a rule
        hline(c, 0, W, 3);
        break;
    case 157: // double vertical line
        doubleV(c, 0, H, 0, H);
        break;
    case 158: // thick cross
        hline(c, 0, W, kThick);
        vline(c, 0, H, kThick);
        break;
    case 159: // double horizontal line
        doubleH(c, 0, W, 0, W);
        break;
    case 160: // shelf: a visible blank, a bracket open at the top under the text line
        box(c, 3, 24, 13, 26);
        box(c, 3, 19, 5, 26);
        box(c, 11, 19, 13, 26);
        break;
    default:
        break;
    }
    return c;
}

} // namespace mkfont
