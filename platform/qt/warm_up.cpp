#include "platform/qt/warm_up.h"

#include <QImageReader>
#include <QString>
#include <QThread>

#include <fontconfig/fontconfig.h>

#include <thread>

namespace platform::qt {

void warmUpToolkit()
{
    // Detached: they touch only fontconfig and the plugin loader, and the process may end first.
    std::thread([] { FcInit(); }).detach();
    // Qt takes the first thread that asks for its thread data as the main thread: this one, before
    // the helper below does.
    (void)QThread::currentThread();
    std::thread([] {
        // The icon the menu bar's extension button reads, as it reads it.
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-16.png"));
        (void)reader.format();
    }).detach();
}

} // namespace platform::qt
