#include "platform/qt/beep.h"

#include "platform/platform.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <sndfile.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace platform::qt {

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

} // namespace

Beep::Beep(QObject* parent)
    : QObject(parent)
{
}

Beep::~Beep()
{
    // The sink reads from m_buffer: it goes first, not after the members as a child would.
    delete m_sink;
}

void Beep::setResourceFolder(const std::string& folder)
{
    m_folder = folder;
}

bool Beep::available(const std::string& name)
{
    // Loaded once; a sound that is missing now stays missing.
    if (!m_tried) {
        m_tried = true;
        m_loadedName = name;
        m_loaded = load(name);
    }
    return m_loaded && name == m_loadedName;
}

bool Beep::load(const std::string& name)
{
    const std::string folder = m_folder.empty() ? bundlePath() + "/Contents/Resources" : m_folder;
    const std::string path = folder + "/" + name;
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

bool Beep::play(const std::string& name)
{
    if (!available(name))
        return false;
    const double seconds = double(m_samples.size()) / (2.0 * m_channels * m_sampleRate);
    m_playingUntil = absoluteTime() + seconds;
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
        m_sink = new QAudioSink(device, format, this);
    }
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(m_samples);
    m_buffer->open(QIODevice::ReadOnly);
    m_sink->start(m_buffer.get());
    return true;
}

bool Beep::playing() const
{
    if (m_sink && m_sink->state() == QAudio::ActiveState)
        return true;
    return absoluteTime() < m_playingUntil;
}

} // namespace platform::qt
