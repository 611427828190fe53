// What the toolbox hands the platform for its graphic views: the image, the keys, the mouse and the
// text screen.
#pragma once

#include "platform/platform.h"

// The view callbacks of the toolbox (image, keys, mouse, screen text) for platform::Backend::setViewClient.
platform::ViewClient t_ViewClient();
