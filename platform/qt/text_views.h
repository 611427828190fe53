// The auxiliary windows' text views (8 the clipboard's, 9 the printer's, 10 the console's) and the
// scroll views around them, as the toolbox asks about them. The backend owns them and calls them on
// the UI thread; any other window number has none.
#pragma once

#include "platform/platform.h"

#include <QPointer>

#include <array>
#include <string>

class QMainWindow;
class QPlainTextEdit;
class QWidget;

namespace platform::qt {

class TextViews {
public:
    // Windows outside 8–10 are ignored; views the shell destroys later are absent from then on.
    void add(int window, QPlainTextEdit* textView, QWidget* scrollView);
    void forget();

    bool exists(int window) const;
    // Empty for a window without a text view.
    std::string text(int window) const;
    void setText(int window, const std::string& text);
    // Window 8's view, emptied and set in its monospaced font.
    void preparePasteboard();
    void markForDisplay(int window);

    // The scroll view's frame in `mainWindow`'s content area (origin bottom-left, y up); empty without
    // a window or a scroll view.
    Rect scrollFrame(int window, const QMainWindow* mainWindow) const;
    void setScrollFrame(int window, const QMainWindow* mainWindow, const Rect& frame);

private:
    struct Views {
        QPointer<QPlainTextEdit> text;
        QPointer<QWidget> scroll;
    };

    const Views* views(int window) const;

    std::array<Views, 3> m_views; // windows 8, 9 and 10
};

} // namespace platform::qt
