// The Qt 6 backend of the platform interface. The Qt main thread is the UI thread; every window, view,
// menu, text-view and clipboard call is carried there (directly when already on it).
#pragma once

#include "platform/platform.h"
#include "platform/qt/beep.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QKeyEvent;
class QMainWindow;
class QMenu;
class QScreen;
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

    // The zoom of the graphic windows lives here alone: the toolbox's frames and points stay
    // unscaled, and a window shows them at its zoom, letterboxed in the border colour.
    enum class ZoomCommand { In, Out, Reset, FullScreen };
    // Where each window's zoom and fullscreen state are kept between starts (none: not kept).
    void setSettings(std::unique_ptr<QSettings> settings);
    // Ctrl++, Ctrl+-, Ctrl+0 and F11 on graphic window n. Zooming in stops where the window would
    // no longer fit its screen; Ctrl+0 goes back to the start size, also from fullscreen.
    void zoomWindow(int window, ZoomCommand command);
    // The graphic window the zoom items of the menus act on: the active one, else the last active
    // one, else window 0.
    int zoomTarget() const;
    double windowZoom(int window) const; // the window's size over the toolbox's; 0 for none
    bool windowFullScreen(int window) const;
    // The zoom a window starts at where it fits and none is remembered (1 unless told).
    void setStartZoom(double zoom);
    // Only whole device pixels per image pixel from a zoom of 1 on.
    void setIntegerZoom(bool on);
    bool integerZoom() const { return m_integerZoom; }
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
        // Graphic windows: the frame size the toolbox set (points) and the menu strip it included.
        std::optional<QSizeF> logicalFrame;
        int logicalTitle { 0 };
        double zoom { 0 };   // 0 until the first frame decides it
        QSize appliedArea;   // the content size the zoom gave; any other was the user's resize
        bool fullScreen { false };
        QRect normalGeometry; // where the window was before fullscreen
        // The same window as a plain QObject, for the event filter: while the window is being destroyed
        // it is no QMainWindow any more, and `window` must not be read then.
        QPointer<QObject> watchedWindow;
        QPointer<GraphicView> view;
        // The view as a plain QObject, for the event filter: while it is being destroyed it is no
        // GraphicView any more, and `view` must not be read then.
        QPointer<QObject> watchedView;
        QPointer<QPlainTextEdit> textView;
        QPointer<QWidget> scrollView;
        QPointer<QWidget> content;
        std::optional<Rect> viewFrame; // y-up in the content area, re-applied when the content resizes
    };

    Slot* slot(int window);
    // Runs `work` on the UI thread, waiting, and hands its result back.
    template <typename F>
    auto ui(F&& work) -> std::invoke_result_t<F&>;
    QMenu* findMenu(const std::string& title) const;
    void placeView(Slot& s);
    QSizeF logicalContent(const Slot& s) const;
    QMargins frameMarginsOf(const QMainWindow& window);
    void applyZoom(Slot& s, double zoom);
    void setFullScreen(Slot& s, bool on);
    // Moves (and, for a graphic window, zooms down) a window whose frame is off its screen.
    void keepOnScreen(int window);
    void remember();

    std::array<Slot, 13> m_slots;
    std::vector<QPointer<QMenu>> m_menus;
    std::unique_ptr<ViewClient> m_client;
    std::function<bool(int)> m_closeHandler;
    std::function<void(int)> m_resizeHandler;
    std::function<void(int)> m_hideHandler;
    int m_lastMain { 255 };
    Beep m_beep;
    std::unique_ptr<QSettings> m_settings;
    QTimer m_rememberLater; // a resize by hand is remembered once the user has let go
    bool m_integerZoom { false };
    double m_startZoom { 1 };
    QMargins m_knownMargins; // the window manager's frame, once a shown window has told it
};

// Which zoom command a key asks for: Ctrl++ (also Ctrl+Shift++ and the keypad +; on German keyboards
// Shift++ is *), Ctrl+-, Ctrl+0 and F11. None of these reaches the program.
std::optional<QtBackend::ZoomCommand> zoomCommandOf(const QKeyEvent& event);

} // namespace platform::qt
