// Where the scroll view and the ruler of an auxiliary text window go after a resize.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <optional>

struct AuxiliaryLayout {
    platform::Rect scrollView;             // in the content area, origin bottom-left
    std::optional<platform::Size> ruler;   // its origin stays where it is
};

// For window 8 (pasteboard), 9 (virtual printer) or 10 (system console) with a frame of w × h points
// and the given title-bar height; none for every other window.
std::optional<AuxiliaryLayout> auxiliaryLayout(int window, double w, double h, std::int64_t titleBarHeight);
