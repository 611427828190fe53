// Scales the screen image for the zoom. Each target pixel is the average of the source area it covers:
// whole factors give exact blocks (nearest neighbour, sharp), factors below 1 average (glyphs stay
// legible), factors between whole ones give even columns with at most one blended pixel at each edge.
// Only the rows that changed since the last image are scaled again, and of them only the columns the
// caller says may have changed, so typing costs about a cell.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <limits>
#include <vector>

namespace platform::qt {

class AreaScaler {
public:
    // `source` holds width × height opaque 0xAARRGGBB pixels, rows top to bottom. Pixels outside
    // `changed` are known to be as they were at the last call and are not looked at.
    const QImage& scale(const std::uint32_t* source, int width, int height, const QSize& size,
                        const QRect& changed = QRect(0, 0, std::numeric_limits<int>::max(),
                                                     std::numeric_limits<int>::max()));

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
    // Target columns [fromColumn, toColumn) of one source row, and of one target row.
    void scaleRow(const std::uint32_t* source, std::uint32_t* target, int fromColumn, int toColumn) const;
    void blendRows(int targetRow, int fromColumn, int toColumn);

    int m_width { 0 };
    int m_height { 0 };
    std::vector<std::uint32_t> m_source;     // the last source, to find the changed rows
    std::vector<std::uint32_t> m_horizontal; // each source row scaled to the target width
    Taps m_columns;
    Taps m_rows;
    QImage m_target;
};

} // namespace platform::qt
