/*
 * Resizes a 32-bit image by area averaging in two passes, and on later calls redoes just the
 * pixels that can have changed. tapsFor turns each axis into source positions with weights;
 * scaleRow applies the column taps to a source row, whose result is kept in m_horizontal, and
 * blendRows mixes those kept rows into the target image. A call that finds a small change relies
 * on what earlier calls left in m_source, m_horizontal and m_target, so the three must stay in
 * step.
 */
#include "platform/qt/area_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::qt {

// Target position j covers the source span from j * step to (j + 1) * step, and each source
// position is weighted by its share of that span in 256ths. With source 3 and target 2 the step is
// 1.5: position 0 takes sources 0 and 1 with weights 171 and 85, position 1 takes sources 1 and 2
// with 85 and 171.
AreaScaler::Taps AreaScaler::tapsFor(int source, int target)
{
    Taps taps;
    taps.first.resize(static_cast<std::size_t>(target));
    taps.count.resize(static_cast<std::size_t>(target));
    taps.offset.resize(static_cast<std::size_t>(target));
    const double step = double(source) / target;
    for (int j = 0; j < target; ++j) {
        const double low = j * step;
        const double high = (j + 1) * step;
        // The 1e-9 absorbs floating-point error: an edge a hair off a whole number would otherwise
        // pull in a neighbour with weight 0 and lose the single-pixel copy in scaleRow.
        const int first = std::min(static_cast<int>(std::floor(low + 1e-9)), source - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(high - 1e-9)) - 1, first, source - 1);
        const auto at = static_cast<std::size_t>(j);
        taps.first[at] = first;
        taps.count[at] = last - first + 1;
        taps.offset[at] = static_cast<int>(taps.weights.size());
        int sum = 0;
        std::size_t largest = taps.weights.size();
        for (int i = first; i <= last; ++i) {
            const double cover = std::min(high, i + 1.0) - std::max(low, double(i));
            const auto weight = static_cast<std::uint16_t>(std::lround(std::max(cover, 0.0) / step * 256));
            // Ties keep the earlier position. Three equal thirds round to 85 each, 255 in all, so
            // the first one becomes 86 below.
            if (largest == taps.weights.size() || weight > taps.weights[largest])
                largest = taps.weights.size();
            taps.weights.push_back(weight);
            sum += weight;
        }
        // Rounding must neither brighten nor darken a flat area.
        taps.weights[largest] = static_cast<std::uint16_t>(taps.weights[largest] + 256 - sum);
    }
    return taps;
}

void AreaScaler::scaleRow(const std::uint32_t* source, std::uint32_t* target, int fromColumn, int toColumn) const
{
    for (int x = fromColumn; x < toColumn; ++x) {
        const auto at = static_cast<std::size_t>(x);
        const std::uint32_t* from = source + m_columns.first[at];
        if (m_columns.count[at] == 1) { // the pixel inside one source pixel: most of them
            target[x] = from[0] | 0xFF000000u;
            continue;
        }
        const std::uint16_t* weight = m_columns.weights.data() + m_columns.offset[at];
        std::uint32_t red = 0, green = 0, blue = 0;
        for (int i = 0; i < m_columns.count[at]; ++i) {
            red += ((from[i] >> 16) & 0xFF) * weight[i];
            green += ((from[i] >> 8) & 0xFF) * weight[i];
            blue += (from[i] & 0xFF) * weight[i];
        }
        // Adding 128 rounds to nearest. As the weights sum to 256, a channel reaches at most 255 *
        // 256 + 128, which shifts down to 255 and cannot spill into the next channel.
        target[x] = 0xFF000000u | (((red + 128) >> 8) << 16) | (((green + 128) >> 8) << 8) | ((blue + 128) >> 8);
    }
}

// Each source row that the target row covers must already be scaled in m_horizontal, by this call
// or an earlier one. Those rows lie one target width apart.
void AreaScaler::blendRows(int targetRow, int fromColumn, int toColumn)
{
    const int width = m_target.width();
    const auto at = static_cast<std::size_t>(targetRow);
    auto* target = reinterpret_cast<std::uint32_t*>(m_target.scanLine(targetRow));
    const std::uint16_t* weight = m_rows.weights.data() + m_rows.offset[at];
    const int count = m_rows.count[at];
    const std::uint32_t* rows = m_horizontal.data() + static_cast<std::size_t>(m_rows.first[at]) * static_cast<std::size_t>(width);
    if (count == 1) {
        std::memcpy(target + fromColumn, rows + fromColumn, static_cast<std::size_t>(toColumn - fromColumn) * 4);
        return;
    }
    for (int x = fromColumn; x < toColumn; ++x) {
        std::uint32_t red = 0, green = 0, blue = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t pixel = rows[static_cast<std::size_t>(i) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            red += ((pixel >> 16) & 0xFF) * weight[i];
            green += ((pixel >> 8) & 0xFF) * weight[i];
            blue += (pixel & 0xFF) * weight[i];
        }
        target[x] = 0xFF000000u | (((red + 128) >> 8) << 16) | (((green + 128) >> 8) << 8) | ((blue + 128) >> 8);
    }
}

const QImage& AreaScaler::scale(const std::uint32_t* source, int width, int height, const QSize& size,
                                const QRect& changed)
{
    if (width <= 0 || height <= 0 || size.isEmpty()) {
        // A null image has size 0 x 0, so the next call with a usable size counts as fresh and
        // rebuilds everything.
        m_target = QImage();
        return m_target;
    }
    const auto rowLength = static_cast<std::size_t>(width);
    const bool fresh = width != m_width || height != m_height || size != m_target.size();
    if (fresh) {
        m_width = width;
        m_height = height;
        m_target = QImage(size, QImage::Format_RGB32);
        m_columns = tapsFor(width, size.width());
        m_rows = tapsFor(height, size.height());
        m_source.assign(source, source + rowLength * static_cast<std::size_t>(height));
        m_horizontal.resize(static_cast<std::size_t>(height) * static_cast<std::size_t>(size.width()));
    }
    const QRect part = fresh ? QRect(0, 0, width, height) : changed.intersected(QRect(0, 0, width, height));
    if (part.isEmpty())
        return m_target;
    // The target columns whose source pixels lie in the part: the taps only move right.
    int fromColumn = size.width();
    int toColumn = 0;
    for (int x = 0; x < size.width(); ++x) {
        const auto at = static_cast<std::size_t>(x);
        if (m_columns.first[at] <= part.right() && m_columns.first[at] + m_columns.count[at] > part.left()) {
            fromColumn = std::min(fromColumn, x);
            toColumn = x + 1;
        }
    }
    // The source rows that changed in the part, each scaled to the target width there.
    const auto partLength = static_cast<std::size_t>(part.width());
    // These start values form an empty range: if no row differs, the test in the last loop fails
    // for each target row and nothing is blended.
    int firstChanged = height;
    int lastChanged = -1;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const std::size_t start = rowLength * static_cast<std::size_t>(y) + static_cast<std::size_t>(part.left());
        const std::uint32_t* row = source + start;
        std::uint32_t* kept = m_source.data() + start;
        // After a rebuild m_source already equals the source, so the comparison would skip every
        // row.
        if (!fresh && std::memcmp(row, kept, partLength * 4) == 0)
            continue;
        std::memcpy(kept, row, partLength * 4);
        // The row is passed from its column 0, since the taps hold absolute columns and may reach
        // beyond the part.
        scaleRow(source + rowLength * static_cast<std::size_t>(y),
                 m_horizontal.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width()), fromColumn,
                 toColumn);
        firstChanged = std::min(firstChanged, y);
        lastChanged = y;
    }
    // And the target rows that cover them.
    for (int y = 0; y < size.height(); ++y) {
        const auto at = static_cast<std::size_t>(y);
        if (m_rows.first[at] + m_rows.count[at] - 1 >= firstChanged && m_rows.first[at] <= lastChanged)
            blendRows(y, fromColumn, toColumn);
    }
    return m_target;
}

} // namespace platform::qt
