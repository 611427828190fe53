// Scales the screen image for the zoom. Each target pixel is the average of the source area it covers:
// whole factors give exact blocks (nearest neighbour, sharp), factors below 1 average (glyphs stay
// legible), factors between whole ones give even columns with at most one blended pixel at each edge.
// Only the rows that changed since the last image are scaled again, so typing costs a text line.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace platform::qt {

class AreaScaler {
public:
    // `source` holds width × height opaque 0xAARRGGBB pixels, rows top to bottom.
    const QImage& scale(const std::uint32_t* source, int width, int height, const QSize& size);

private:
    // For each target position, the first source position it covers, how many, and their weights
    // (summing to 256).
    struct Taps {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<int> offset; // into weights
        std::vector<std::uint16_t> weights;
    };
    static Taps tapsFor(int source, int target);
    void scaleRow(const std::uint32_t* source, std::uint32_t* target) const;
    void blendRows(int targetRow);

    int m_width { 0 };
    int m_height { 0 };
    std::vector<std::uint32_t> m_source;     // the last source, to find the changed rows
    std::vector<std::uint32_t> m_horizontal; // each source row scaled to the target width
    Taps m_columns;
    Taps m_rows;
    QImage m_target;
};

} // namespace platform::qt
