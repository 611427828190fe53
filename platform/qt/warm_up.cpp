#include "platform/qt/warm_up.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace platform::qt {

void warmUpToolkit()
{
    // Detached: it touches only fontconfig, which is thread-safe, and the process may end first.
    // Nothing of Qt is touched here: Qt's plugin loader and library paths belong to the
    // QApplication that is built and, on a bad option, torn down meanwhile.
    std::thread([] { FcInit(); }).detach();
}

} // namespace platform::qt
