// The reference for start-up and idle cost: the least a Qt Widgets program does to show a window.
// For the start-up benchmark's second reference, a window like the program's: "--size WIDTHxHEIGHT"
// instead of 640 x 400, and "--menus" for a main window whose menu bar has four menus.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>

#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QSize size(640, 400);
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--size")); at >= 0 && at + 1 < arguments.size()) {
        const QStringList parts = arguments[at + 1].split(QLatin1Char('x'));
        bool wide = false;
        bool high = false;
        const int width = parts.size() == 2 ? parts[0].toInt(&wide) : 0;
        const int height = parts.size() == 2 ? parts[1].toInt(&high) : 0;
        if (wide && high && width > 0 && height > 0)
            size = QSize(width, height);
    }
    std::unique_ptr<QWidget> window;
    if (arguments.contains(QStringLiteral("--menus"))) {
        auto main = std::make_unique<QMainWindow>();
        for (const QString& title : { QStringLiteral("Ablage"), QStringLiteral("Bearbeiten"),
                                      QStringLiteral("Fenster"), QStringLiteral("Ausblenden") })
            main->menuBar()->addMenu(title)->addAction(QStringLiteral("Eintrag"));
        main->setCentralWidget(new QWidget);
        window = std::move(main);
    } else {
        window = std::make_unique<QWidget>();
    }
    window->resize(size);
    window->show();
    return application.exec();
}
