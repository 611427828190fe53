#include "app/shell/auxiliary_layout.h"

namespace {

struct Margins {
    int window;
    double origin;      // the scroll view's distance from the left and bottom edges
    double widthLoss;   // frame width minus scroll view width
    double heightLoss;  // frame height minus scroll view height, besides the title bar
    bool ruler;
};

// The pasteboard keeps 10 points on every side; printer and console keep 20 and a ruler above.
constexpr Margins kMargins[] = {
    { 8, 10, 20, 20, false },
    { 9, 20, 40, 40 + 15, true },
    { 10, 20, 40, 40 + 15, true },
};

constexpr double kRulerInset = 8;
constexpr double kRulerHeight = 19;

} // namespace

std::optional<AuxiliaryLayout> auxiliaryLayout(int window, double w, double h, std::int64_t titleBarHeight)
{
    for (const Margins& m : kMargins) {
        if (m.window != window)
            continue;
        AuxiliaryLayout layout;
        layout.scrollView = { m.origin, m.origin, w - m.widthLoss, h - m.heightLoss - double(titleBarHeight) };
        if (m.ruler)
            layout.ruler = platform::Size { w - m.widthLoss - kRulerInset, kRulerHeight };
        return layout;
    }
    return std::nullopt;
}
