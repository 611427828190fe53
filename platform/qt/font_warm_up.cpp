#include "platform/qt/font_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace platform::qt {

void warmUpFontConfiguration()
{
    // Detached: it only touches fontconfig, and the process may end before it is done.
    std::thread([] { FcInit(); }).detach();
}

} // namespace platform::qt
