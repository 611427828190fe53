// The application delegate: owns the windows from the interface files and their outlets, starts the
// toolbox and the program thread at launch, and answers the application and window notifications.
#pragma once

#include "platform/platform.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace platform::qt {
class GraphicView;
class QtBackend;
} // namespace platform::qt

// The toolbox's description of a menu item: its menu, title, shortcut and tag.
platform::MenuItem menuItemOf(const QAction& action);

// Run when the application is about to terminate, on the UI thread; a program may replace it
// before launch.
extern std::function<void()> TerminationRoutine;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(platform::qt::QtBackend& backend, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Builds the windows and the menu bar from the interface files, connects the outlets and hands
    // everything to the backend.
    void loadInterface();

    void applicationWillFinishLaunching();
    // The launch sequence: toolbox start, title-bar measurement, the program thread with `routine`.
    void applicationDidFinishLaunching(std::function<void()> routine);
    void applicationWillTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }

    // A close box hides the window (through the toolbox) and never closes it.
    bool windowShouldClose(int window);
    void windowWillClose(int) { }
    void windowDidResize(int window);
    // Without a menu bar of the desktop's own, the last window put away would take every menu with it:
    // the main window (with its menu bar) then comes back.
    void windowDidHide(int window);

    // Pasteboard frame height minus its scroll view's height minus 20, at least 0.
    std::int64_t measureTitleBarHeight() const;
    // Lays out auxiliary window n (8–10) for its current frame; other numbers are left alone.
    void layoutAuxiliaryWindow(int window);

    // The menus of the menu bar that every window shows.
    const std::vector<QMenu*>& menus() const { return m_menus; }
    // Every menu item that carries a tag.
    std::vector<QAction*> taggedActions() const;

    // Outlets, in declaration order; absent until loadInterface connects them.
    QPointer<platform::qt::GraphicView> t_View00, t_View01, t_View02, t_View03, t_View04, t_View05,
        t_View06, t_View07;
    QPointer<QMainWindow> VirtualPrinterWindow;
    QPointer<QWidget> VirtualPrinterScrollView;
    QPointer<QPlainTextEdit> VirtualPrinterTextView;
    QPointer<QLineEdit> VirtualPrinterRuler;
    QPointer<QMainWindow> SystemConsoleWindow;
    QPointer<QWidget> SystemConsoleScrollView;
    QPointer<QPlainTextEdit> SystemConsoleTextView;
    QPointer<QLineEdit> SystemConsoleRuler;
    QPointer<QMainWindow> PasteboardWindow;
    QPointer<QWidget> PasteboardScrollView;
    QPointer<QPlainTextEdit> PasteboardTextView;
    QPointer<QMainWindow> MainWindow;
    QPointer<QMainWindow> PreferencesWindow;

signals:
    void quitRequested();

public slots:
    void MenuHandler();
    void ButtonHandler();

private:
    QMainWindow* auxiliaryWindow(int window) const;
    QLineEdit* ruler(int window) const;

    platform::qt::QtBackend& m_backend;
    std::vector<std::unique_ptr<QMainWindow>> m_windows;
    std::vector<QMenu*> m_menus;
    QAction* m_quit { nullptr };
};
