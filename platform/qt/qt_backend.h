// The Qt 6 backend of the platform interface. The Qt main thread is the UI thread; every window, view,
// menu, text-view and clipboard call is carried there (directly when already on it).
#pragma once

#include "platform/platform.h"
#include "platform/qt/beep.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/menus.h"
#include "platform/qt/text_views.h"
#include "platform/qt/window_zoom.h"
#include "platform/qt/x11_unmanaged.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QMainWindow;
class QMenu;
class QSettings;
class QPlainTextEdit;
class QWidget;

namespace platform::qt {

class GraphicView;

class QtBackend : public QObject, public Backend {
    Q_OBJECT
public:
    // Create after the QApplication, on its thread.
    QtBackend();
    ~QtBackend() override;

    // The shell hands over its windows (0–12), views (0–7), text views with their scroll views (8–10)
    // and the menus of the menu bar. Absent ones stay absent.
    void registerWindow(int window, QMainWindow* mainWindow);
    void registerView(int view, GraphicView* graphicView);
    void registerTextView(int window, QPlainTextEdit* textView, QWidget* scrollView);
    void registerMenus(std::vector<QMenu*> menus);
    // Window n built at its first use: `build` registers it (and its views) when the toolbox or the
    // shell first asks for the window, on the UI thread. A window few starts show costs no start.
    void registerWindowBuilder(int window, std::function<void()> build);
    // Lets go of every window, view and menu; call before destroying them.
    void forgetInterface();
    // Asked when the user closes window n; false keeps it open (the handler hides it instead).
    void setCloseHandler(std::function<bool(int)> handler);
    // Told after window n changed its size.
    void setResizeHandler(std::function<void(int)> handler);
    // Told after window n was hidden, by any means.
    void setHideHandler(std::function<void(int)> handler);

    QMainWindow* window(int window) const;
    int windowNumberOf(const QWidget* widget) const; // 255 when it is none of ours

    // The zoom of the graphic windows, forwarded to WindowZoom (window_zoom.h), which says what each does.
    using ZoomCommand = WindowZoom::Command;
    void setSettings(std::unique_ptr<QSettings> settings);
    void zoomWindow(int window, ZoomCommand command) { m_zoom.apply(window, command); }
    // The graphic window the zoom items of the menus act on: the active one, else the last active
    // one, else window 0.
    int zoomTarget() const;
    double windowZoom(int window) const { return m_zoom.zoom(window); }
    bool windowFullScreen(int window) const { return m_zoom.fullScreen(window); }
    void setStartZoom(double zoom) { m_zoom.setStartZoom(zoom); }
    void setIntegerZoom(bool on) { m_zoom.setIntegerZoom(on); }
    bool integerZoom() const { return m_zoom.integerZoom(); }
    Beep& beep() { return m_beep; }

    bool onUiThread() const override;
    void runOnUiWait(const Task& task) override;
    void runOnUiAsync(Task task) override;

    bool windowExists(int window) override;
    bool viewExists(int view) override;
    Rect windowFrame(int window) override;
    void setWindowFrame(int window, const Rect& frame) override;
    Size screenSize() override;
    Rect screenFrameOf(int window) override;
    Rect visibleScreenFrame() override;
    void setWindowTitle(int window, const std::string& title) override;
    void setWindowTitleVisible(int window, bool visible) override;
    bool windowVisible(int window) override;
    void setWindowVisible(int window, bool visible) override;
    void windowToFront(int window) override;
    void makeKeyWindow(int window) override;
    void centerWindow(int window) override;
    void setWindowBackground(int window, std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
    double backingScaleFactor(int window) override;

    void setViewClient(ViewClient client) override;
    void markViewForDisplay(int view) override;
    void markViewRectForDisplay(int view, const ImageRect& rect) override;
    void displayViewNow(int view) override;
    void setViewFrame(int view, const Rect& frame) override;

    std::string clipboardText() override;
    void setClipboardText(std::string text) override;
    bool replaceOwnClipboardText(std::string text) override;
    void setClipboardImage(const Image& image) override;

    std::vector<std::string> openDialog(const std::string& title, const std::string& message,
                                        const std::vector<std::string>& types, bool multiple, bool files,
                                        bool folders, const std::string& buttonText) override;
    std::string saveDialog(const std::string& proposedName, const std::string& title,
                           const std::string& message, const std::vector<std::string>& types,
                           const std::string& buttonText, const std::string& nameLabel) override;

    bool namedSoundAvailable(const std::string& name) override;
    void playNamedSound(const std::string& name) override;
    bool namedSoundPlaying(const std::string& name) override;
    void systemBeep() override;

    bool menuExists(const std::string& menuTitle) override;
    std::vector<std::string> menuItemTitles(const std::string& menuTitle) override;
    void removeMenuItem(const std::string& menuTitle, int index) override;
    std::vector<std::int64_t> menuItemTags(const std::string& menuTitle) override;
    int mainWindowNumber() override;

    bool textViewExists(int window) override;
    std::string textViewText(int window) override;
    void setTextViewText(int window, const std::string& text) override;
    void preparePasteboardTextView() override;
    void markTextViewForDisplay(int window) override;
    Rect scrollViewFrame(int window) override;
    void setScrollViewFrame(int window, const Rect& frame) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        QPointer<QMainWindow> window;
        // The same window as a plain QObject, for the event filter: while the window is being destroyed
        // it is no QMainWindow any more, and `window` must not be read then.
        QPointer<QObject> watchedWindow;
        QPointer<GraphicView> view;
        // The view as a plain QObject, for the event filter: while it is being destroyed it is no
        // GraphicView any more, and `view` must not be read then.
        QPointer<QObject> watchedView;
        QPointer<QWidget> content;
        std::optional<Rect> viewFrame; // y-up in the content area, re-applied when the content resizes
        mutable std::function<void()> builder; // a window not built yet
    };

    // Builds window n if it is still waiting for its first use.
    void buildWindow(int window) const;

    Slot* slot(int window);
    // Runs `work` on the UI thread, waiting, and hands its result back.
    template <typename F>
    auto ui(F&& work) -> std::invoke_result_t<F&>;
    // Lays window n's view out in its content area at the window's zoom.
    void placeView(int window);

    std::array<Slot, 13> m_slots;
    std::unique_ptr<ViewClient> m_client;
    std::function<bool(int)> m_closeHandler;
    std::function<void(int)> m_resizeHandler;
    std::function<void(int)> m_hideHandler;
    int m_lastMain { 255 };
    Beep m_beep;
    Clipboard m_clipboard;
    FileDialogs m_dialogs;
    Menus m_menus;
    TextViews m_textViews;
    WindowZoom m_zoom;
    X11UnmanagedWindows m_unmanaged;
};

} // namespace platform::qt
