#include "app/shell/desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtGlobal>

void setDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(KL_APP_ID));
    // The installed icon's own sizes, from the program's resources: the build tree has no icon theme.
    // Read as PNG and nothing else: a file given to QIcon by name makes Qt probe it with every image
    // format plugin, which loads them all (and libjpeg) at start, some 1 ms before the first window.
    QIcon icon;
    for (const int size : { 16, 24, 32, 48, 64, 128 }) {
        QImageReader reader(QStringLiteral(":/icons/%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    QGuiApplication::setWindowIcon(icon);
}

void preferNativeWayland()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland")
        || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}
