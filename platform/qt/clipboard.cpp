#include "platform/qt/clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace platform::qt {

namespace {

// Plain text kept as the UTF-8 it came in. Each reader gets its own copy, in the form it asks for:
// bytes (what the window system hands to other programs) or a string (QClipboard::text).
class Utf8TextData : public QMimeData {
public:
    explicit Utf8TextData(std::string text) : m_text(std::move(text)) {}
    QStringList formats() const override { return { textPlain() }; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == textPlain(); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType != textPlain())
            return {};
        const auto size = static_cast<qsizetype>(m_text.size());
        if (type.id() == QMetaType::QString)
            return QString::fromUtf8(m_text.data(), size);
        return QByteArray(m_text.data(), size);
    }

private:
    static QString textPlain() { return QStringLiteral("text/plain"); }
    std::string m_text;
};

} // namespace

std::string Clipboard::text() const
{
    return QGuiApplication::clipboard()->text().toStdString();
}

void Clipboard::setText(std::string text)
{
    // What other programs ask for (UTF8_STRING) is handed over as it came, even the evaluation's
    // tens of megabytes.
    if (!QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8()) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        return;
    }
    QGuiApplication::clipboard()->setMimeData(new Utf8TextData(std::move(text)));
}

void Clipboard::setImage(const Image& image)
{
    if (image.width <= 0 || image.height <= 0
        || image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return;
    const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                      image.width * 4, QImage::Format_ARGB32);
    QGuiApplication::clipboard()->setImage(view.copy());
}

} // namespace platform::qt
