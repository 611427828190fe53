#include "platform/qt/warm_up.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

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

void warmUpFontDatabase()
{
    std::thread([] {
        QFontDatabase::families();
        // Matching the general font fills the database's shared cache of its fallbacks.
        QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    }).detach();
}

} // namespace platform::qt
