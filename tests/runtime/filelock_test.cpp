// The save lock and the stations' presence between real processes.
#include "toolbox/runtime/filelock.h"

#include "tests/support/log_capture.h"
#include "tests/support/scratch_system.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <functional>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A child that takes something (`take` says whether it worked), says so through a pipe, and keeps
// it until it is killed.
struct Holder {
    pid_t pid { -1 };
    explicit Holder(const std::function<bool()>& take)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            const char state = take() ? 'h' : 'n';
            [[maybe_unused]] const auto wrote = ::write(ready[1], &state, 1);
            for (;;)
                ::pause();
        }
        char state = 0;
        if (::read(ready[0], &state, 1) != 1 || state != 'h') {
            kill();
            pid = -1;
        }
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Holder() { kill(); }
    void kill()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

TEST(SaveLock, AnotherProcessHoldsItAndItsDeathFreesIt)
{
    scratch::Folder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    Holder holder([&] {
        static SaveLock lock(data, 1s);
        return lock.state() == LockState::Held;
    });
    ASSERT_GT(holder.pid, 0);
    screentest::LogCapture log;
    {
        SaveLock busy(data, 50ms);
        EXPECT_EQ(busy.state(), LockState::Busy);
        // The lock file names the station that holds it.
        EXPECT_EQ(busy.holder(), stationName().substr(0, stationName().rfind(' ') + 1) + std::to_string(holder.pid));
    }
    const pid_t dead = holder.pid;
    holder.kill();
    SaveLock taken(data, 5s);
    EXPECT_EQ(taken.state(), LockState::Held);
    std::ifstream lockFile(saveLockPath(data));
    std::string host, pid;
    lockFile >> host >> pid;
    EXPECT_EQ(pid, std::to_string(::getpid()));
    EXPECT_NE(pid, std::to_string(dead));
    log.text();
}

TEST(SaveLock, AWaitingStationIsToldOnceWhoHoldsIt)
{
    scratch::Folder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    Holder holder([&] {
        static SaveLock lock(data, 1s);
        return lock.state() == LockState::Held;
    });
    ASSERT_GT(holder.pid, 0);
    screentest::LogCapture log;
    std::vector<std::string> told;
    SaveLock busy(data, 800ms, [&](const std::string& name) { told.push_back(name); });
    EXPECT_EQ(busy.state(), LockState::Busy);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], busy.holder());
    log.text();
}

// What stands in the lock file's place: the folder's lock keeps the stations apart, and the
// lock file's trouble is told.
TEST(SaveLock, ALinkOrFolderInThePlaceOfTheLockFileLeavesTheFoldersLock)
{
    scratch::Folder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    const std::string lock = saveLockPath(data);
    screentest::LogCapture log;
    for (const bool link : { true, false }) {
        if (link)
            ASSERT_EQ(::symlink(folder.file("ziel").c_str(), lock.c_str()), 0);
        else
            ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
        SaveLock first(data, 50ms);
        EXPECT_EQ(first.state(), LockState::Held);
        EXPECT_EQ(first.lockFileError(), link ? ELOOP : EISDIR);
        // A second station (another open file description) waits for the first.
        Holder other([&] {
            static SaveLock second(data, 100ms);
            return second.state() == LockState::Busy;
        });
        EXPECT_GT(other.pid, 0);
        EXPECT_FALSE(fs::exists(folder.file("ziel")));
        std::error_code error;
        fs::remove(lock, error);
    }
    EXPECT_NE(log.text().find("SaveLock: The lock file cannot be used: locked the folder alone."), std::string::npos);
}

TEST(SaveLock, NoLockFileMeansNoWorkingLock)
{
    scratch::Folder folder;
    screentest::LogCapture log;
    SaveLock lock(folder.file("fehlt/Kennenlernen-Daten.txt"), 50ms);
    EXPECT_EQ(lock.state(), LockState::Unsupported);
    EXPECT_EQ(lock.error(), ENOENT);
    EXPECT_NE(log.text().find("SaveLock: No lock file: "), std::string::npos);
}

TEST(Presence, ASecondStationSeesTheFirst)
{
    scratch::Folder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    Holder first([&] {
        const Presence presence = announcePresence(data);
        return presence.Works && !presence.OthersPresent;
    });
    ASSERT_GT(first.pid, 0);
    const Presence second = announcePresence(data);
    EXPECT_TRUE(second.Works);
    EXPECT_TRUE(second.OthersPresent);
    // Asking again in the same process answers the same.
    EXPECT_TRUE(announcePresence(data).OthersPresent);
    // The presence does not stand in the way of a save.
    SaveLock lock(data, 1s);
    EXPECT_EQ(lock.state(), LockState::Held);
}

TEST(Presence, TheLastStationToLeaveRemovesTheFile)
{
    scratch::Folder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    {
        Holder other([&] { return announcePresence(data).Works; });
        ASSERT_GT(other.pid, 0);
        EXPECT_TRUE(announcePresence(data).OthersPresent);
        withdrawPresence();
        EXPECT_TRUE(std::filesystem::exists(presencePath(data))) << "the other station is still there";
    }
    // The other station has ended; this one comes and goes alone.
    const Presence alone = announcePresence(data);
    EXPECT_TRUE(alone.Works);
    EXPECT_FALSE(alone.OthersPresent);
    withdrawPresence();
    EXPECT_FALSE(std::filesystem::exists(presencePath(data)));
    // After leaving, a station may announce itself again.
    EXPECT_TRUE(announcePresence(data).Works);
    EXPECT_TRUE(std::filesystem::exists(presencePath(data)));
    withdrawPresence();
}

} // namespace
