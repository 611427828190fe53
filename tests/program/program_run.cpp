/*
 * Runs the program's main routine on its own thread against a recording backend and lets a test
 * drive it from outside. Keys go into the toolbox's queue, the program thread consumes them, and
 * text and cursor are read back from window 0. A test types, waits in settle and only then reads,
 * since an earlier read may catch unfinished output.
 */
#include "tests/program/program_run.h"

#include "app/program/datafile_place.h"
#include "app/program/program.h"
#include "toolbox/events/events.h"
#include "toolbox/render/image.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace programtest {

namespace {
// Outlives the run: the program thread sets it while it unwinds.
std::atomic<bool> g_programEnded { false };
} // namespace

ProgramRun::ProgramRun(const std::string& dataFile, std::string scratchFolder)
    // The backend lives until the process ends: the program thread may still wait for a key then.
    : m_backend(new platform::RecordingBackend)
    , m_ended(&g_programEnded)
    , m_scratchFolder(std::move(scratchFolder))
{
    // Backend, bundle path and data file are set first, because MainRoutine may run from the
    // moment startprocess is called.
    m_backend->addAllWindows();
    platform::setBackend(m_backend);
    platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    setDataFileOverride(dataFile);
    initmxtools();
    std::atomic<bool>* ended = m_ended;
    startprocess(
        [ended] {
            // Set however the routine ends, including the unwinding of t_QuitProgram.
            struct Mark {
                std::atomic<bool>* flag;
                ~Mark() { flag->store(true); }
            } mark { ended };
            MainRoutine();
        },
        std::int64_t { 1 } << 30);
}

ProgramRun::~ProgramRun()
{
    if (ended())
        return;
    if (!m_scratchFolder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_scratchFolder, error);
    }
    // _Exit does not flush open streams, so buffered test output could be lost without this.
    std::fflush(nullptr);
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

void ProgramRun::type(const std::string& keys)
{
    t_PostText(keys);
}

bool ProgramRun::settle(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ended())
            return true;
        // An empty queue alone is not enough, as the last key may still be in work; the cursor
        // check settles that. The lock ends with this block, so the program thread can draw during
        // the sleep.
        if (KeyEventQueue.size() == 0 && MemoryInitDone) {
            // t_GetKey shows the cursor only once it has to wait for a key.
            ScreenLock lock(screenMutex());
            if (WindowTable[0].TextCursorLevel > 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::vector<std::string> ProgramRun::screenLines() const
{
    // Lines are cut by scalars, not bytes, so an umlaut counts as one cell of the 80.
    const std::u32string cells = toScalars(t_GetScreen(0, ""));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start + 80 <= cells.size(); start += 80) {
        std::string line = fromScalars(cells.substr(start, 80));
        // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

std::string ProgramRun::screenLine(int line) const
{
    const std::vector<std::string> lines = screenLines();
    return line >= 1 && line <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(line - 1)] : "";
}

std::string ProgramRun::screen() const
{
    std::string all;
    for (const std::string& line : screenLines())
        all += line + "\n";
    return all;
}

std::int64_t ProgramRun::cursorLine() const
{
    ScreenLock lock(screenMutex());
    return WindowTable[0].TextVpos;
}

std::int64_t ProgramRun::cursorColumn() const
{
    ScreenLock lock(screenMutex());
    return WindowTable[0].TextHpos;
}

std::string questionnaireKeys(const Answers& a)
{
    // Entries of variable length end with a return; single-key answers have none, as it would be
    // queued as a key for the next question.
    return a.FirstName + "\r" + a.LastName + "\r" + a.Year + "\r" + a.Month + "\r" + a.Day + "\r" + a.Sex +
           a.Religion + a.Nationality + a.Height + "\r" + a.Weight + "\r" + a.MaritalStatus + a.Income +
           a.Colour + a.Statements + a.Wishes;
}

std::string answersOf(const Answers& a)
{
    // Month "4" becomes "04" and weight "59" becomes "059". Longer input passes unchanged; the
    // width test keeps the unsigned subtraction from wrapping.
    auto padded = [](const std::string& digits, std::size_t width) {
        return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
    };
    return padded(a.Year, 4) + padded(a.Month, 2) + padded(a.Day, 2) + a.Sex + a.Religion + a.Nationality
        + padded(a.Height, 3) + padded(a.Weight, 3) + a.MaritalStatus + a.Income + a.Colour + a.Statements + a.Wishes;
}

} // namespace programtest
