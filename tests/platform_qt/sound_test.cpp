// The beep through the Qt backend and the real sound module of the built bundle: decoded once, played
// or silently timed, and a clean fallback when the module is missing or broken.
#include "platform/qt/beep.h"
#include "platform/qt/qt_backend.h"
#include "tests/support/qt_support.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <vector>

using namespace platform;
using platform::qt::QtBackend;

namespace {

// A short tone written with libsndfile, as the bundle's sound is.
void writeTone(const std::string& path, double seconds)
{
    SF_INFO info {};
    info.samplerate = 22050;
    info.channels = 1;
    // Sixteen-bit PCM matches the `short` samples below, so they are stored without scaling.
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed `ASSERT_NE` returns from this helper only, which is why the helper must be void;
    // the calling test runs on.
    ASSERT_NE(file, nullptr);
    // The sample count is truncated: 0.2 s gives 4410 samples, 0.05 s gives 1102.
    std::vector<short> samples(static_cast<std::size_t>(seconds * info.samplerate));
    // A step of 0.25 radians per sample at 22050 Hz is a tone of about 877 Hz, at roughly a
    // quarter of full scale.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(8000 * std::sin(double(i) * 0.25));
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing completes the header and data on disk, so the sound can be read as soon as this
    // returns.
    sf_close(file);
}

// Global because Qt's message handler is a plain function pointer and the lambda can capture
// nothing. The list also outlives the capture, so a test may read it afterwards.
QStringList g_capturedMessages;

// Collects what Qt logs while it lives.
class MessageCapture {
public:
    MessageCapture()
    {
        // Each capture starts empty, so message counts belong to the latest one alone.
        g_capturedMessages.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { g_capturedMessages << message; });
    }
    // Puts back the handler found at construction; nested captures therefore have to end in
    // reverse order.
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    std::string joined() const { return g_capturedMessages.join(QLatin1Char('|')).toStdString(); }

private:
    QtMessageHandler m_previous { nullptr };
};

class SoundTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so `backend` exists before the application and
    // bundle path are set and can only pick them up on later use.
    SoundTest()
    {
        qtApplication();
        setBundlePathForTesting(KL_BUNDLE_DIR);
    }
    // Runs after failed assertions too, so a temporary bundle path set inside a test does not
    // reach the next one.
    ~SoundTest() override { setBundlePathForTesting({}); }

    QtBackend backend;
};

TEST_F(SoundTest, BeepWithoutItsSoundFallsBack)
{
    QTemporaryDir folder;
    // The folder is still empty, so the first query below fails, and that answer has to last for
    // the rest of the test.
    backend.beep().setResourceFolder(folder.path().toStdString());
    EXPECT_FALSE(backend.namedSoundAvailable("sysbeep.aif"));
    EXPECT_FALSE(backend.namedSoundPlaying("sysbeep.aif"));
    backend.playNamedSound("sysbeep.aif");
    EXPECT_FALSE(backend.namedSoundPlaying("sysbeep.aif"));
    // Asked once: a sound that appears later is not picked up.
    writeTone((folder.path() + "/sysbeep.aif").toStdString(), 0.2);
    EXPECT_FALSE(backend.namedSoundAvailable("sysbeep.aif"));
}

TEST_F(SoundTest, BeepRejectsAFileThatIsNoSound)
{
    QTemporaryDir folder;
    QFile file(folder.path() + "/sysbeep.aif");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text opens with the chunk marker of a real AIFF file, so neither the file name nor the
    // first four bytes give it away; decoding has to fail.
    file.write("FORM not really a sound");
    file.close();
    qt::Beep beep;
    beep.setResourceFolder(folder.path().toStdString());
    EXPECT_FALSE(beep.available("sysbeep.aif"));
    EXPECT_FALSE(beep.play("sysbeep.aif"));
}

TEST_F(SoundTest, BeepSoundIsLoadedOnceAndReportsPlaying)
{
    QTemporaryDir folder;
    const std::string path = (folder.path() + "/sysbeep.aif").toStdString();
    // Long enough that the sound is still running when it is checked right after the start.
    writeTone(path, 1.5);
    backend.beep().setResourceFolder(folder.path().toStdString());
    ASSERT_TRUE(backend.namedSoundAvailable("sysbeep.aif"));
    EXPECT_FALSE(backend.namedSoundAvailable("other.aif"));
    // Asking whether the sound is available decodes it but must not start it.
    EXPECT_FALSE(backend.namedSoundPlaying("sysbeep.aif"));
    QFile::remove(QString::fromStdString(path));
    backend.playNamedSound("sysbeep.aif"); // decoded already: the file is not needed again
    EXPECT_TRUE(backend.namedSoundPlaying("sysbeep.aif"));
    EXPECT_TRUE(serveUntil([&] { return !backend.namedSoundPlaying("sysbeep.aif"); }));
}

TEST_F(SoundTest, BeepsWithoutASoundServerLogOneQuietLine)
{
    QTemporaryDir folder;
    writeTone((folder.path() + "/sysbeep.aif").toStdString(), 0.05);
    qt::Beep beep;
    beep.setResourceFolder(folder.path().toStdString());
    {
        // The inner scope puts the old handler back before the skip or the checks below report
        // anything.
        MessageCapture capture;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(beep.play("sysbeep.aif"));
    }
    // The plays above run on every machine; only the log and the silent timing depend on there
    // being no output.
    if (!QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "this machine has a sound output";
    ASSERT_EQ(g_capturedMessages.size(), 1) << g_capturedMessages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(g_capturedMessages[0].contains(QLatin1String("beeps stay silent"))) << g_capturedMessages[0].toStdString();
    EXPECT_TRUE(beep.playing()); // the silent sound still takes its time
}

TEST_F(SoundTest, TheBundlesModulePlaysTheBundlesBeep)
{
    MessageCapture capture;
    ASSERT_TRUE(backend.namedSoundAvailable("sysbeep.aif")) << capture.joined();
    backend.playNamedSound("sysbeep.aif");
    EXPECT_TRUE(backend.namedSoundPlaying("sysbeep.aif"));
    EXPECT_TRUE(serveUntil([&] { return !backend.namedSoundPlaying("sysbeep.aif"); }));
    // Other messages may appear, such as the one about silent beeps; only a module that failed to
    // load counts here.
    EXPECT_EQ(capture.joined().find("No sound module"), std::string::npos) << capture.joined();
}

TEST_F(SoundTest, WithoutAWorkingModuleTheBeepFallsBackAndSaysWhyOnce)
{
    struct Case {
        const char* what;
        const char* moduleContent; // null: no module file
        const char* reason;        // part of the loader's message
    };
    // The second text is longer than the 64-byte header of a 64-bit ELF file; a shorter one would
    // make the loader complain about the length instead.
    const Case cases[] = {
        { "missing", nullptr, "No such file or directory" },
        { "no library", "not a shared object, just text that is long enough to be read as a header", "invalid ELF header" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A bundle with its sound but without a working module.
        QTemporaryDir bundle;
        ASSERT_TRUE(QDir(bundle.path()).mkpath(QStringLiteral("Contents/Resources")));
        // The sound itself is valid, so the module is the only thing that can make the beep
        // unavailable.
        writeTone((bundle.path() + "/Contents/Resources/sysbeep.aif").toStdString(), 0.2);
        const QString modulePath = bundle.path() + QStringLiteral("/" KL_SOUND_MODULE);
        if (c.moduleContent) {
            // The block ends the file's life, which flushes and closes it before the loader opens
            // it.
            QFile module(modulePath);
            ASSERT_TRUE(module.open(QIODevice::WriteOnly));
            module.write(c.moduleContent);
        }
        setBundlePathForTesting(bundle.path().toStdString());
        // A new backend for each case, because a failed load is remembered: the second case needs
        // its own attempt and its own message.
        QtBackend local;
        MessageCapture capture;
        EXPECT_FALSE(local.namedSoundAvailable("sysbeep.aif"));
        local.playNamedSound("sysbeep.aif");
        EXPECT_FALSE(local.namedSoundPlaying("sysbeep.aif"));
        EXPECT_FALSE(local.namedSoundAvailable("sysbeep.aif"));
        // Two queries and one play leave a single line. The assertion also guards the indexing
        // below.
        ASSERT_EQ(g_capturedMessages.size(), 1) << capture.joined();
        EXPECT_TRUE(g_capturedMessages[0].contains(QLatin1String("No sound module"))) << capture.joined();
        EXPECT_TRUE(g_capturedMessages[0].contains(modulePath)) << capture.joined();
        EXPECT_TRUE(g_capturedMessages[0].contains(QLatin1String(c.reason))) << capture.joined();
    }
}

} // namespace
