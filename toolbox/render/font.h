// Font files: loading, decompression, and attaching a font to a graphic window.
#pragma once

#include "toolbox/windows/window.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The format values of a font record.
constexpr std::int64_t kFontFormatPlain = 0;
constexpr std::int64_t kFontFormatGrey = 2;
constexpr std::int64_t kFontFormatPlainLZW = 100;
constexpr std::int64_t kFontFormatGreyLZW = 102;

// Largest glyph data any header can describe: 256 slots of 255 x 255 bytes. Decoded data beyond it
// can never be drawn, so a stream that grows past it is treated as corrupt.
constexpr std::size_t kMaxFontData = 256u * 255u * 255u;

// Loads "<bundle>/Contents/Resources/<name>". Never fails outright: on any error it logs and returns a
// font whose Data is empty. Reads the file anew on every call, except the first call for a name given
// to prefetchFontResources, which takes the font read and decoded then.
t_Font t_LoadFontResource(const std::string& name);

// Starts reading and decoding these font resources on threads of their own, so that the program's
// first t_LoadFontResource of each finds it done. A file that cannot be loaded as a font is left to
// that call, which logs why at its own time.
void prefetchFontResources(const std::vector<std::string>& names);

// The part of t_LoadFontResource after the file was read: validation, header fields and decompression.
// `name` is only used in the log line for an empty file.
t_Font t_FontFromBytes(const std::string& name, std::span<const std::uint8_t> bytes);

// Formats 100 and 102 become 0 and 2 with their Data LZW-decoded; other formats are returned unchanged.
t_Font t_DecompressFont(t_Font font);

// Codes of `width` bits each, most significant bit first; leftover bits at the end are ignored.
// A code too large for 63 bits saturates to a value no dictionary holds (INT64_MAX with the code's low
// 8 bits), so a first code still yields its low byte.
std::vector<std::int64_t> t_UnpackBitCodes(std::span<const std::uint8_t> bytes, std::int64_t width);

// LZW without clear or end codes. Corrupt input (a code beyond the next free one, or output past
// `limit` bytes) yields an empty result.
Bytes t_DecodeLZW(std::span<const std::int64_t> codes, std::size_t limit = kMaxFontData);

// The unsigned 32-bit big-endian number at `offset`, or 0 when fewer than offset + 4 bytes exist.
std::int64_t t_ReadUInt32BE(std::span<const std::uint8_t> bytes, std::int64_t offset);

// Replaces the window's Font; the text grid, cursor and memory stay as they were.
void t_WindowFont(std::uint8_t n, const t_Font& font);

// Loads the font file and creates a text window of columns x lines cells with auto update and title.
void t_InitTextWindow(std::uint8_t n, std::int64_t bitDepth, std::int64_t columns, std::int64_t lines,
                      std::int64_t border, const std::string& fontName);
