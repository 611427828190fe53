// The application's style: the platform's own, with the icons a window's menu bar asks for at
// construction loaded only when they are shown.
#pragma once

#include <QProxyStyle>

namespace platform::qt {

// QMenuBar's constructor asks the style for its extension button's icon, and loading that icon makes
// Qt load every image format plugin (some 2 ms at start, before the first window). The button shows
// only when the menus do not fit, so that icon is loaded from the base style at its first use;
// everything else is the base style's.
class DeferredIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace platform::qt
