// The reference for start-up and idle cost: the least a Qt Widgets program does to show a window.
// "--size WIDTHxHEIGHT" gives the window another size than 640 x 400 (the start-up benchmark's
// second reference, the program's own window size).
#include <QApplication>
#include <QStringList>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int width = 640;
    int height = 400;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--size")); at >= 0 && at + 1 < arguments.size()) {
        const QStringList parts = arguments[at + 1].split(QLatin1Char('x'));
        bool wide = false;
        bool high = false;
        if (parts.size() == 2) {
            const int w = parts[0].toInt(&wide);
            const int h = parts[1].toInt(&high);
            if (wide && high && w > 0 && h > 0) {
                width = w;
                height = h;
            }
        }
    }
    QWidget window;
    window.resize(width, height);
    window.show();
    return application.exec();
}
