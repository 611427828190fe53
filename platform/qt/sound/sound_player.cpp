// The sound module: a named sound decoded once with libsndfile and played through Qt Multimedia.
// It lives on the UI thread of the program that loaded it.
#include "platform/qt/sound_module.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Atomic: another thread may log through the filter while a later beep installs it again.
std::atomic<QtMessageHandler> g_outerHandler { nullptr };

void dropSoundServerMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("PulseAudioService:")))
        return;
    // Before the first install has stored the outer handler, Qt's own format goes to standard error.
    if (const QtMessageHandler outer = g_outerHandler.load())
        outer(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The default output; without a sound server Qt's own complaint is held back, the caller says it.
QAudioDevice quietDefaultOutput()
{
    g_outerHandler = qInstallMessageHandler(dropSoundServerMessages);
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    qInstallMessageHandler(g_outerHandler.load());
    return device;
}

using Clock = std::chrono::steady_clock;

class SoundPlayer {
public:
    explicit SoundPlayer(std::string folder)
        : m_folder(std::move(folder))
    {
    }

    void setResourceFolder(std::string folder) { m_folder = std::move(folder); }

    bool available(const std::string& name)
    {
        // Loaded once; a sound that is missing now stays missing.
        if (!m_tried) {
            m_tried = true;
            m_loadedName = name;
            m_loaded = load(name);
        }
        return m_loaded && name == m_loadedName;
    }

    bool play(const std::string& name)
    {
        if (!available(name))
            return false;
        const double seconds = double(m_samples.size()) / (2.0 * m_channels * m_sampleRate);
        m_playingUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        if (m_sink)
            m_sink->stop();
        if (m_silent)
            return true; // nothing to hear, but the sound still takes its time
        const QAudioDevice device = quietDefaultOutput();
        if (device.isNull()) {
            // Said once: a machine without a sound server stays without one for this run.
            m_silent = true;
            qInfo("playNamedSound: No sound output (no sound server), beeps stay silent.");
            return true;
        }
        if (!m_sink) {
            QAudioFormat format;
            format.setSampleRate(m_sampleRate);
            format.setChannelCount(m_channels);
            format.setSampleFormat(QAudioFormat::Int16);
            if (!device.isFormatSupported(format))
                return true;
            m_sink = std::make_unique<QAudioSink>(device, format);
        }
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(m_samples);
        m_buffer->open(QIODevice::ReadOnly);
        m_sink->start(m_buffer.get());
        return true;
    }

    bool playing() const
    {
        if (m_sink && m_sink->state() == QAudio::ActiveState)
            return true;
        return Clock::now() < m_playingUntil;
    }

private:
    bool load(const std::string& name)
    {
        const std::string path = m_folder + "/" + name;
        SF_INFO info {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file)
            return false;
        bool ok = info.frames > 0 && info.channels > 0 && info.samplerate > 0;
        if (ok) {
            std::vector<short> samples(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
            const sf_count_t frames = sf_readf_short(file, samples.data(), info.frames);
            ok = frames > 0;
            if (ok) {
                m_samples = QByteArray(reinterpret_cast<const char*>(samples.data()),
                                       static_cast<qsizetype>(frames * info.channels * sizeof(short)));
                m_sampleRate = info.samplerate;
                m_channels = info.channels;
            }
        }
        sf_close(file);
        return ok;
    }

    std::string m_folder;
    std::string m_loadedName;
    bool m_tried { false };
    bool m_loaded { false };
    int m_sampleRate { 0 };
    int m_channels { 0 };
    QByteArray m_samples; // 16-bit signed, interleaved
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QAudioSink> m_sink; // after m_buffer: the sink reads from it and goes first
    bool m_silent { false }; // no audio output was found at the first beep
    Clock::time_point m_playingUntil {}; // fallback when no audio device reports a state
};

SoundPlayer* player(KlSoundPlayer* handle)
{
    return reinterpret_cast<SoundPlayer*>(handle);
}

const SoundPlayer* player(const KlSoundPlayer* handle)
{
    return reinterpret_cast<const SoundPlayer*>(handle);
}

constexpr KlSoundModule kModule {
    KlSoundModuleVersion,
    [](const char* folder) { return reinterpret_cast<KlSoundPlayer*>(new SoundPlayer(folder)); },
    [](KlSoundPlayer* handle) { delete player(handle); },
    [](KlSoundPlayer* handle, const char* folder) { player(handle)->setResourceFolder(folder); },
    [](KlSoundPlayer* handle, const char* name) { return player(handle)->available(name); },
    [](KlSoundPlayer* handle, const char* name) { return player(handle)->play(name); },
    [](const KlSoundPlayer* handle) { return player(handle)->playing(); },
};

} // namespace

extern "C" __attribute__((visibility("default"))) const KlSoundModule* kl_sound_module()
{
    return &kModule;
}
