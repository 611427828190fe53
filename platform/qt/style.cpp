#include "platform/qt/style.h"

#include <QIconEngine>
#include <QPointer>

namespace platform::qt {

namespace {

// Stands in for a standard icon and asks the base style for it the first time it is measured or drawn.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(const QProxyStyle* style, QStyle::StandardPixmap which)
        : m_style(style)
        , m_which(which)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Not null before it is loaded: a null icon would make the button lay itself out without one.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

private:
    const QIcon& icon()
    {
        if (!m_loaded) {
            m_loaded = true;
            if (m_style && m_style->baseStyle())
                m_icon = m_style->baseStyle()->standardIcon(m_which);
        }
        return m_icon;
    }

    QPointer<const QProxyStyle> m_style; // the application may replace its style before the icon is drawn
    QStyle::StandardPixmap m_which;
    QIcon m_icon;
    bool m_loaded { false };
};

} // namespace

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
        return QIcon(new DeferredStandardIcon(this, which));
    return QProxyStyle::standardIcon(which, option, widget);
}

} // namespace platform::qt
