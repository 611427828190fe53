// Windows on an X server without a window manager (a kiosk, a bare X server) ask for no property
// events. Qt sets _NET_WM_USER_TIME on a window itself at every key press unless a window manager
// offers a user-time window, and the server reports each change back: another read for Qt's X
// reader and another trip of the UI thread per key, for a property only a window manager reads.
// Without a window manager nothing else changes a window's properties that Qt watches (its state,
// its frame). Once one starts (it announces itself on the root window, or reparents a window) the
// windows ask for property events again. Does nothing on other platforms.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace platform::qt {

class X11UnmanagedWindows : public QAbstractNativeEventFilter {
public:
    X11UnmanagedWindows();
    ~X11UnmanagedWindows() override;
    X11UnmanagedWindows(const X11UnmanagedWindows&) = delete;
    X11UnmanagedWindows& operator=(const X11UnmanagedWindows&) = delete;

    // A top-level window was shown (its X window may be new): it asks for property events only
    // while a window manager runs. The window is watched from now on.
    void shown(QWidget& window);
    // Whether a window manager runs, as far as the windows shown so far tell (true before any, and
    // off X11).
    bool managed() const { return m_managed; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // Asks the server for the atoms and whether a window manager holds the root window's
    // redirection, once.
    void learn(std::uint32_t window);
    void managerStarted();

    xcb_connection_t* m_connection { nullptr };
    bool m_learnt { false };
    bool m_managed { true };
    std::uint32_t m_root { 0 };
    std::uint32_t m_wmCheck { 0 };      // _NET_SUPPORTING_WM_CHECK
    std::uint32_t m_manager { 0 };      // MANAGER
    std::uint32_t m_wmSelection { 0 };  // WM_S<screen>
    std::vector<QPointer<QWidget>> m_windows;
};

} // namespace platform::qt
