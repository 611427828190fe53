// mkfont: makes a 16 x 32 grey toolbox font from a TrueType face.
//   mkfont <face.ttf> <pixel size> <output.font> [--uncompressed]
// Codes 32-126 and 161-255 are the face's Latin-1 letters, 127-160 our own block and line glyphs,
// 0-31 blank.
#include "tools/mkfont/fontmaker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Needs cells to have 256 entries already and leaves those of the codes it skips untouched. The
// first glyph that fails to load ends the loop, and the face and library are still released before
// false is returned.
bool renderFace(const char* path, int pixels, std::vector<mkfont::Cell>& cells)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::cerr << "mkfont: FreeType could not start\n";
        return false;
    }
    // FT_Done_FreeType also discards a face the library still owns, so one call cleans up whether
    // the opening or the sizing failed.
    if (FT_New_Face(library, path, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        std::cerr << "mkfont: cannot open face " << path << " at " << pixels << " px\n";
        FT_Done_FreeType(library);
        return false;
    }
    // Centre the face's line (ascender to descender) in the cell.
    const double ascender = face->size->metrics.ascender / 64.0;
    // FreeType gives these metrics in 1/64 pixel and the descender as a negative number, hence the
    // sign change. With ascender 24 and descender 6, the baseline lands on row (32 - 30) / 2 + 24
    // = 25.
    const double descender = -face->size->metrics.descender / 64.0;
    const int baseline = static_cast<int>(std::lround((mkfont::kCellHeight - (ascender + descender)) / 2.0 + ascender));
    bool ok = true;
    for (int code = 32; code < mkfont::kCodes && ok; ++code) {
        if (code >= mkfont::kFirstDrawnCode && code <= mkfont::kLastDrawnCode)
            continue;
        // Latin-1 code = Unicode scalar value. Hinted outlines give crisp stems at this size.
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
            std::cerr << "mkfont: no glyph for code " << code << "\n";
            ok = false;
            break;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const double advance = slot->advance.x / 64.0;
        // Centres the advance width, not the ink: an advance of 10 leaves 3 columns on the left,
        // and a bitmap_left of 1 then starts the ink at column 4.
        const int left = static_cast<int>(std::lround((mkfont::kCellWidth - advance) / 2.0)) + slot->bitmap_left;
        // bitmap_top counts rows upwards from the baseline, so 18 with the baseline at 25 starts
        // the bitmap at row 7.
        const int top = baseline - slot->bitmap_top;
        mkfont::Cell& cell = cells[static_cast<std::size_t>(code)];
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = top + static_cast<int>(row);
            // Large pixel sizes can exceed the 16 x 32 cell; ink outside it is cut off here and in
            // the column check below.
            if (y < 0 || y >= mkfont::kCellHeight)
                continue;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = left + static_cast<int>(column);
                if (x < 0 || x >= mkfont::kCellWidth)
                    continue;
                // Bitmap rows lie pitch bytes apart, which may be more than the width.
                cell.grey[y][x] = bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + column];
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5 || (argc == 5 && std::string(argv[4]) != "--uncompressed")) {
        std::cerr << "usage: mkfont <face.ttf> <pixel size> <output.font> [--uncompressed]\n";
        return 2;
    }
    // atoi gives 0 for text that does not start with a number, and the range check then rejects
    // it.
    const int pixels = std::atoi(argv[2]);
    if (pixels < 4 || pixels > 64) {
        std::cerr << "mkfont: pixel size must be 4 to 64\n";
        return 2;
    }
    // The cells start out all zero, so codes 0 to 31, which nothing below draws, stay blank.
    std::vector<mkfont::Cell> cells(mkfont::kCodes);
    if (!renderFace(argv[1], pixels, cells))
        return 1;
    for (int code = mkfont::kFirstDrawnCode; code <= mkfont::kLastDrawnCode; ++code)
        cells[static_cast<std::size_t>(code)] = mkfont::drawnGlyph(code);

    const std::vector<std::uint8_t> file = mkfont::fontFile(cells, argc == 4);
    const std::string output = argv[3];
    // The temporary file sits beside the output because rename cannot move a file between file
    // systems.
    const std::string temporary = output + ".part";
    {
        // The inner block ends the stream's life, so the file is closed before it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) {
            std::cerr << "mkfont: cannot write " << temporary << "\n";
            return 1;
        }
    }
    // A half-written font never takes the place of a good one.
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << "mkfont: cannot rename " << temporary << " to " << output << "\n";
        return 1;
    }
    return 0;
}
