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
        auto* data = new QMimeData;
        data->setText(QString::fromStdString(text));
        put(data);
        return;
    }
    put(new Utf8TextData(std::move(text)));
}

bool Clipboard::replaceOwnText(std::string text)
{
    // On X11 the clipboard's data is looked up by asking the server who owns the clipboard now:
    // another program's copy is not ours even before this process has heard that it lost it.
    if (!m_own || QGuiApplication::clipboard()->mimeData() != m_own)
        return false;
    setText(std::move(text));
    return true;
}

void Clipboard::put(QMimeData* data)
{
    m_own = data;
    QGuiApplication::clipboard()->setMimeData(data);
}

void Clipboard::setImage(const Image& image)
{
    if (image.width <= 0 || image.height <= 0
        || image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return;
    const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                      image.width * 4, QImage::Format_ARGB32);
    auto* data = new QMimeData;
    data->setImageData(view.copy());
    put(data);
}

} // namespace platform::qt
