#include "app/shell/desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QtGlobal>

void setDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(KL_APP_ID));
    // The installed icon's own sizes, from the program's resources: the build tree has no icon theme.
    QIcon icon;
    for (const int size : { 16, 24, 32, 48, 64, 128 })
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
}

void preferNativeWayland()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland")
        || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}
