// The system clipboard as the toolbox sees it: plain text in UTF-8 and images of ARGB pixels. The
// backend owns one and calls it on the UI thread.
#pragma once

#include "platform/platform.h"

#include <QPointer>

#include <string>

class QMimeData;

namespace platform::qt {

class Clipboard {
public:
    std::string text() const;
    // Valid UTF-8 stays as it is, owned by the clipboard's data: nothing is copied or converted,
    // however long the text, and other programs get it unchanged. Anything else goes in as a string,
    // U+FFFD for bad bytes.
    void setText(std::string text);
    // An image with fewer pixels than its size says is left out.
    void setImage(const Image& image);
    // Sets the text only while the clipboard still holds what this program last put there; false
    // (and nothing changes) once another program, or nothing of ours, is on it.
    bool replaceOwnText(std::string text);

private:
    // The clipboard takes the data, which is ours until someone replaces it.
    void put(QMimeData* data);

    QPointer<QMimeData> m_own; // what this program last put on the clipboard; Qt deletes it when replaced
};

} // namespace platform::qt
