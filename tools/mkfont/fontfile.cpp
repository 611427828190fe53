/*
 * Flattens glyph cells into one run of bytes, cell after cell and row after row, and puts a
 * 16-byte header in front. In the compressed form the bytes first pass through an LZW encoder,
 * whose codes are then packed at one fixed width; that width leads the payload so that a reader
 * can split the bits again. The functions share no state between calls.
 */
#include "tools/mkfont/fontmaker.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace mkfont {

// Greedy matching: current holds the code of the longest known string that ends at the last byte
// read. The bytes 65 65 65 give 65, then 256 for the pair just entered, so the width is 9. Empty
// data gives no codes and width 0.
Codes encodeLZW(const std::vector<std::uint8_t>& data)
{
    Codes codes;
    if (data.empty())
        return codes;
    // (prefix code << 8 | next byte) -> code of that string.
    std::unordered_map<std::uint64_t, std::uint32_t> dictionary;
    std::uint32_t next = 256;
    std::uint32_t current = data[0];
    for (std::size_t i = 1; i < data.size(); ++i) {
        const std::uint64_t key = std::uint64_t { current } << 8 | data[i];
        if (const auto found = dictionary.find(key); found != dictionary.end()) {
            current = found->second;
            continue;
        }
        codes.values.push_back(current);
        dictionary.emplace(key, next++);
        current = data[i];
    }
    codes.values.push_back(current);
    std::uint32_t highest = 0;
    for (const std::uint32_t v : codes.values)
        highest = std::max(highest, v);
    // At least 8 bits, so the zero bits that fill the last byte never make up a further code.
    codes.width = std::max(8, static_cast<int>(std::bit_width(highest)));
    return codes;
}

std::vector<std::uint8_t> packCodes(const std::vector<std::uint32_t>& codes, int width)
{
    std::vector<std::uint8_t> out;
    std::uint32_t byte = 0;
    int bits = 0;
    for (const std::uint32_t code : codes) {
        // At width 9 the codes 65 and 256 make 18 bits, stored as 0x20 0x60 0x00 with six filler
        // bits.
        for (int b = width - 1; b >= 0; --b) {
            byte = byte << 1 | ((code >> b) & 1u);
            if (++bits == 8) {
                out.push_back(static_cast<std::uint8_t>(byte));
                byte = 0;
                bits = 0;
            }
        }
    }
    if (bits > 0)
        out.push_back(static_cast<std::uint8_t>(byte << (8 - bits)));
    return out;
}

// cells must hold 1 to 256 entries, as the last code is stored in one byte.
std::vector<std::uint8_t> fontFile(const std::vector<Cell>& cells, bool compressed)
{
    std::vector<std::uint8_t> data;
    data.reserve(cells.size() * kCellWidth * kCellHeight);
    for (const Cell& cell : cells)
        for (const auto& row : cell.grey)
            data.insert(data.end(), std::begin(row), std::end(row));

    // Taken before data is moved from. Both formats store this uncompressed size, high byte first:
    // 256 cells give 131072, the bytes 0 2 0 0.
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::uint8_t header[16] {
        16, 'm', 'x', 'f', 'n', static_cast<std::uint8_t>(compressed ? 102 : 2),
        static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
        static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size),
        0, static_cast<std::uint8_t>(cells.size() - 1), kCellWidth, kCellHeight, 0, 0,
    };
    std::vector<std::uint8_t> payload;
    if (compressed) {
        const Codes codes = encodeLZW(data);
        payload = packCodes(codes.values, codes.width);
        payload.insert(payload.begin(), static_cast<std::uint8_t>(codes.width));
    } else {
        payload = std::move(data);
    }
    std::vector<std::uint8_t> file(sizeof header + payload.size());
    std::copy(std::begin(header), std::end(header), file.begin());
    std::copy(payload.begin(), payload.end(), file.begin() + sizeof header);
    return file;
}

} // namespace mkfont
