// The toolbox's beep sound: a named sound from the bundle's resources, decoded once with libsndfile
// and played through Qt Multimedia. Lives on the UI thread.
#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>
#include <string>

class QAudioSink;
class QBuffer;

namespace platform::qt {

class Beep : public QObject {
    Q_OBJECT
public:
    explicit Beep(QObject* parent = nullptr);
    ~Beep() override;

    // Decodes <resources>/<name> on first use; false when it is missing or cannot be decoded.
    bool available(const std::string& name);
    // Starts the sound; returns false when it is not available. Without an audio output it only takes
    // its time, and the first such beep logs one line.
    bool play(const std::string& name);
    bool playing() const;
    // The folder searched for sounds (default: <bundle>/Contents/Resources).
    void setResourceFolder(const std::string& folder);

private:
    bool load(const std::string& name);

    std::string m_folder;
    std::string m_loadedName;
    bool m_tried { false };
    bool m_loaded { false };
    int m_sampleRate { 0 };
    int m_channels { 0 };
    QByteArray m_samples; // 16-bit signed, interleaved
    std::unique_ptr<QBuffer> m_buffer;
    QAudioSink* m_sink { nullptr };
    bool m_silent { false }; // no audio output was found at the first beep
    double m_playingUntil { 0 }; // fallback when no audio device reports a state
};

} // namespace platform::qt
