// What the toolbox hands the platform for its graphic views: the image, the keys and the mouse.
#pragma once

#include "platform/platform.h"

// The view callbacks of the toolbox (image, keys, mouse) for platform::Backend::setViewClient.
platform::ViewClient t_ViewClient();
