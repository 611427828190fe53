// The beep: named sound once loaded, "already playing" respected, the platform beep as fallback.
#include "toolbox/runtime/sound.h"
#include "toolbox/runtime/threads.h"

#include "platform/recording/recording_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Counts what t_Beep asks of the backend: look-ups of the named sound, plays of it and platform
// beeps. The first beep looks the sound up and the answer, found or not, serves the later beeps; a
// sound that is still playing is left alone. Further tests start first beeps from several threads
// at once, including the UI thread, where the look-up itself may need that thread.
class CountingBackend : public platform::RecordingBackend {
public:
    bool namedSoundAvailable(const std::string& name) override
    {
        ++m_lookups;
        return RecordingBackend::namedSoundAvailable(name);
    }
    std::atomic<int> m_lookups { 0 };
};

class Beep : public testing::Test {
protected:
    void SetUp() override { platform::setBackend(&m_ui); }
    void TearDown() override { platform::setBackend(nullptr); }
    CountingBackend m_ui;
};

TEST_F(Beep, WithoutTheSoundEveryBeepIsThePlatformBeep)
{
    testing::internal::CaptureStdout();
    t_Beep();
    t_Beep();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(m_ui.systemBeeps(), 2);
    EXPECT_EQ(m_ui.soundsPlayed(), 0);
    // Never reloaded: a sound that appears later is not picked up.
    m_ui.setNamedSound(BeepSoundName, 0.2);
    t_Beep();
    EXPECT_EQ(m_ui.systemBeeps(), 3);
    EXPECT_EQ(m_ui.m_lookups, 1);
}

TEST_F(Beep, ASoundStillPlayingIsNotRestarted)
{
    m_ui.setNamedSound(BeepSoundName, 0.3);
    t_Beep();
    t_Beep();
    // The second beep is dropped altogether: it neither restarts the sound nor falls back to the
    // platform beep.
    EXPECT_EQ(m_ui.soundsPlayed(), 1);
    EXPECT_EQ(m_ui.systemBeeps(), 0);
    while (m_ui.namedSoundPlaying(BeepSoundName))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    t_Beep();
    EXPECT_EQ(m_ui.soundsPlayed(), 2);
}

TEST_F(Beep, ConcurrentFirstBeepsLoadOnce)
{
    m_ui.setNamedSound(BeepSoundName, 5);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { t_Beep(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(m_ui.m_lookups, 1);
    EXPECT_EQ(m_ui.systemBeeps(), 0);
    // How many of the eight beeps play is left open; fixed is that one look-up served them all.
    EXPECT_GE(m_ui.soundsPlayed(), 1);
}

// Asks the UI thread for the sound, as a desktop backend does, and takes its time doing so.
class UiSoundBackend : public platform::RecordingBackend {
public:
    bool namedSoundAvailable(const std::string& name) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bool available = false;
        runOnUiWait([&] { available = RecordingBackend::namedSoundAvailable(name); });
        return available;
    }
};

TEST(BeepLoad, FirstBeepsOnTheUiThreadAndAnotherThreadDoNotDeadlock)
{
    UiSoundBackend ui;
    platform::setBackend(&ui);
    std::atomic<bool> workerDone { false };
    std::atomic<bool> uiDone { false };
    std::thread worker([&] {
        t_Beep();
        workerDone = true;
    });
    // The worker is still inside its 50 ms look-up when the UI thread gets its own beep at about
    // 10 ms. At 50 ms the worker needs the UI thread, so a UI thread that blocks on the unfinished
    // look-up would hang both.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ui.runOnUiAsync([&] {
        t_Beep();
        uiDone = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(workerDone && uiDone) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!(workerDone && uiDone)) {
        ADD_FAILURE() << "the two first beeps wait on each other";
        std::_Exit(1); // the blocked threads cannot be joined
    }
    worker.join();
    // No named sound was set, so both beeps end as platform beeps.
    EXPECT_EQ(ui.systemBeeps(), 2);
    platform::setBackend(nullptr);
}

} // namespace
