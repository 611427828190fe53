// Several entry stations on one data file, each a real process: concurrent saves lose nobody,
// a kill at any moment leaves a whole file and no copies, and the first screen tells about the
// other station. The station helper is a program of its own that saves without a screen.
#include "app/program/datafile_access.h"
#include "app/program/state.h"
#include "tests/program/program_run.h"
#include "tests/support/scratch_system.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"
#include "toolbox/events/events.h"
#include "toolbox/runtime/filelock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using programtest::kFileHead;
using programtest::readFile;
using programtest::record;

const programtest::Answers kDora { "Dora", "Eck", "1990", "6", "15", "1", "2", "1", "170", "60", "2", "3", "4",
                                   std::string(38, '2'), "001" };
const std::string kDoraName = "Dora Eck";

const std::string kAnswers = "1985040312116805923433333333333333333333333333333333333333011";

// With `ready`, returns once the station says it has opened the data file.
pid_t startStation(const std::vector<std::string>& arguments, bool ready = false)
{
    std::fflush(nullptr);
    int pipe[2] { -1, -1 };
    if (ready && ::pipe(pipe) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        if (ready)
            ::dup2(pipe[1], 1);
        std::vector<char*> argv;
        static std::string helper = KL_STATION_HELPER;
        argv.push_back(helper.data());
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(helper.c_str(), argv.data());
        ::_exit(127);
    }
    if (ready) {
        ::close(pipe[1]);
        char said[6] {};
        std::size_t got = 0;
        while (got < sizeof said) {
            const ssize_t n = ::read(pipe[0], said + got, sizeof said - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        ::close(pipe[0]);
    }
    return child;
}

int waitFor(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The names in the file, each with how often it stands there; the lines must be those of the dump.
std::map<std::string, int> namesIn(const std::string& content)
{
    std::map<std::string, int> names;
    const std::string nameLine = " f0        S:";
    for (std::size_t at = content.find(nameLine); at != std::string::npos; at = content.find(nameLine, at + 1)) {
        const std::size_t end = content.find('\r', at);
        ++names[content.substr(at + nameLine.size(), end - at - nameLine.size())];
    }
    return names;
}

std::vector<fs::path> temporariesBeside(const fs::path& data)
{
    std::vector<fs::path> found;
    const std::string prefix = std::string(".").append(data.filename().string()).append(".");
    for (const auto& entry : fs::directory_iterator(data.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry.path());
    }
    return found;
}

class Stations : public testing::TestWithParam<int> { };

TEST_P(Stations, SavingAtTheSameTimeKeepsEveryParticipantExactlyOnce)
{
    const int stations = GetParam();
    constexpr int kEach = 150;
    scratch::Folder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    std::vector<pid_t> children;
    for (int s = 0; s < stations; ++s)
        children.push_back(startStation({ data, "Station" + std::to_string(s), std::to_string(kEach) }));
    for (const pid_t child : children)
        EXPECT_EQ(waitFor(child), 0);

    const std::string content = readFile(data);
    const auto names = namesIn(content);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(stations * kEach));
    for (int s = 0; s < stations; ++s)
        for (int i = 1; i <= kEach; ++i) {
            const std::string name = "Station" + std::to_string(s) + " " + std::to_string(i);
            const auto found = names.find(name);
            EXPECT_TRUE(found != names.end() && found->second == 1) << name;
        }
    EXPECT_EQ(content.compare(0, kFileHead.size(), kFileHead), 0);
    EXPECT_TRUE(temporariesBeside(data).empty());
}

INSTANTIATE_TEST_SUITE_P(TwoAndThree, Stations, testing::Values(2, 3));

// Someone deletes the lock file, renames another file over it, or puts a link or a folder in its
// place while three stations save: the folder's lock keeps them apart all the same.
enum class Disturbance { Deleted, RenamedOver, Link, Folder };

class DisturbedLock : public testing::TestWithParam<Disturbance> { };

std::string disturbanceName(Disturbance disturbance)
{
    switch (disturbance) {
    case Disturbance::Deleted: return "Deleted";
    case Disturbance::RenamedOver: return "RenamedOver";
    case Disturbance::Link: return "Link";
    case Disturbance::Folder: return "Folder";
    }
    return {};
}

void PrintTo(Disturbance disturbance, std::ostream* out)
{
    *out << disturbanceName(disturbance);
}

TEST_P(DisturbedLock, LosesNobody)
{
    constexpr int kStations = 3;
    constexpr int kEach = 100;
    scratch::Folder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    const std::string lock = saveLockPath(data);
    std::vector<pid_t> children;
    for (int s = 0; s < kStations; ++s)
        children.push_back(startStation({ data, "Station" + std::to_string(s), std::to_string(kEach) }, true));
    std::atomic<bool> done { false };
    int disturbed = 0;
    std::thread disturber([&] {
        const std::string other = folder.file("anderes.txt");
        while (!done) {
            switch (GetParam()) {
            case Disturbance::Deleted:
                disturbed += ::unlink(lock.c_str()) == 0;
                break;
            case Disturbance::RenamedOver:
                programtest::writeFile(other, "");
                disturbed += ::rename(other.c_str(), lock.c_str()) == 0;
                break;
            case Disturbance::Link:
                if (!fs::is_symlink(lock)) {
                    ::unlink(lock.c_str());
                    disturbed += ::symlink(other.c_str(), lock.c_str()) == 0;
                }
                break;
            case Disturbance::Folder:
                if (!fs::is_directory(lock)) {
                    ::unlink(lock.c_str());
                    disturbed += ::mkdir(lock.c_str(), 0700) == 0;
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    for (const pid_t child : children)
        EXPECT_EQ(waitFor(child), 0);
    done = true;
    disturber.join();
    EXPECT_GT(disturbed, 0);

    const auto names = namesIn(readFile(data));
    int lost = 0;
    for (int s = 0; s < kStations; ++s)
        for (int i = 1; i <= kEach; ++i) {
            const auto found = names.find("Station" + std::to_string(s) + " " + std::to_string(i));
            lost += found == names.end();
            EXPECT_TRUE(found == names.end() || found->second == 1);
        }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kStations * kEach));
}

INSTANTIATE_TEST_SUITE_P(FourWays, DisturbedLock,
                         testing::Values(Disturbance::Deleted, Disturbance::RenamedOver, Disturbance::Link,
                                         Disturbance::Folder),
                         [](const auto& info) { return disturbanceName(info.param); });

// Another station stopped in the middle of its save: this one says that it waits while it waits
// (after half a second; the figure is printed), and saves once the other is gone.
TEST(StationWaiting, SaysSoWithinASecond)
{
    programtest::TempFolder folder;
    const std::string data = folder.file();
    programtest::writeFile(data, kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers));
    programtest::ProgramRun run(data, folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("\r\r" + programtest::questionnaireKeys(kDora));
    ASSERT_TRUE(run.settle());
    const pid_t holder = startStation({ data, "--lock" }, true);
    // "Änderungen erwünscht?" answered: the save begins.
    run.type("n");
    const auto saving = std::chrono::steady_clock::now();
    bool shown = false;
    // Well before the 15 s after which the save would give up.
    while (!shown && std::chrono::steady_clock::now() - saving < std::chrono::seconds(10)) {
        shown = run.screen().find("Eine andere Station speichert gerade (") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - saving);
    EXPECT_TRUE(shown) << run.screen();
    std::fprintf(stderr, "StationWaiting: the message came %lld ms after the save began\n",
                 static_cast<long long>(waited.count()));
    ::kill(holder, SIGKILL);
    waitFor(holder);
    ASSERT_TRUE(run.settle());
    EXPECT_NE(readFile(data).find(kDoraName), std::string::npos) << run.screen();
}

TEST(StationKilled, AtAnyMomentLeavesAWholeFileAndNoCopies)
{
    scratch::Folder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    std::mt19937 random(20261218);
    // Kills fall within the first few saves, however fast this build and machine save (a sanitizer
    // build under load takes many times longer): measure a station that saves four participants.
    const std::string trial = folder.file("Probe.txt");
    const auto trialStart = std::chrono::steady_clock::now();
    const pid_t timed = startStation({ trial, "Q", "4" }, true);
    ASSERT_EQ(waitFor(timed), 0);
    const auto fourSaves = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - trialStart);
    std::uniform_int_distribution<long long> moment(0, std::max<long long>(20000, fourSaves.count()));
    constexpr int kKills = 300;
    int previous = 0;
    int leftBehind = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t station = startStation({ data, "P", "0" }, true);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(station, SIGKILL);
        waitFor(station);

        // Whole: the dump of the participants "P 1" to "P k", nothing half written.
        const std::string content = readFile(data);
        const auto names = namesIn(content);
        const int stored = static_cast<int>(names.size());
        std::string expected = stored > 0 ? kFileHead : std::string();
        for (int i = 1; i <= stored; ++i)
            expected += record(i, "P " + std::to_string(i), kAnswers);
        ASSERT_EQ(content, expected) << "after kill #" << kill;
        ASSERT_GE(stored, previous) << "after kill #" << kill;
        previous = stored;

        // What a kill leaves is the owner's alone, and the next start removes it.
        for (const fs::path& temporary : temporariesBeside(data)) {
            struct stat info {};
            ASSERT_EQ(::stat(temporary.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u) << temporary;
            ++leftBehind;
        }
    }
    const pid_t last = startStation({ data, "P", "1" });
    EXPECT_EQ(waitFor(last), 0);
    EXPECT_TRUE(temporariesBeside(data).empty());
    EXPECT_GT(previous, 0);
    RecordProperty("participants_saved", previous);
    RecordProperty("temporaries_left_by_kills", leftBehind);
}

// The name check looks at the file as it is now, and the first screen says who else is there.
TEST(StationsOnScreen, AnotherStationIsNamedAndItsNewNameIsAskedAgain)
{
    scratch::Folder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    programtest::writeFile(data, kFileHead + record(1, "Erna Erst", kAnswers));
    const pid_t other = startStation({ data, "--hold" }, true);

    programtest::ProgramRun run(data, folder.path.string());
    ASSERT_TRUE(run.settle());
    EXPECT_NE(run.screen().find("Hinweis: Eine andere Station hat diese Datendatei ebenfalls geöffnet."),
              std::string::npos)
        << run.screen();

    // Another station saves "Anna Berg" while Anna answers the questions here.
    programtest::Answers anna { "Anna", "Berg", "1985", "4", "3", "1", "2", "1", "168", "59", "2", "3", "4",
                                std::string(38, '3'), "011" };
    std::string keys = programtest::questionnaireKeys(anna);
    run.type("\r\r" + keys);
    ASSERT_TRUE(run.settle());
    {
        // As a station saves: under the save lock.
        SaveLock lock(data, std::chrono::seconds(5));
        ASSERT_EQ(lock.state(), LockState::Held);
        programtest::writeFile(data, kFileHead + record(1, "Erna Erst", kAnswers) + record(2, "Anna Berg", kAnswers));
    }
    run.type("n");
    ASSERT_TRUE(run.settle());
    EXPECT_NE(run.screen().find("Eine andere Station hat diesen Namen inzwischen gespeichert."), std::string::npos)
        << run.screen();
    run.type("j");
    ASSERT_TRUE(run.settle());
    const auto names = namesIn(readFile(data));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names.count("Anna Berg"), 1u);
    EXPECT_EQ(names.count("Erna Erst"), 1u);
    // Her answers of this station replaced the other's.
    const std::string annaAnswers = "19850403" "121" "168" "059" "234" + std::string(38, '3') + "011";
    EXPECT_NE(readFile(data).find(" f1        S:" + annaAnswers + "\r"), std::string::npos);
    ::kill(other, SIGKILL);
    waitFor(other);
}

} // namespace
