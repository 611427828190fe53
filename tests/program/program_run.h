// Runs the real program on its own program thread against the recording backend, fed with keys
// through the key queue. One run per process: the toolbox and the program keep process-wide state.
#pragma once

#include "platform/recording/recording_backend.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace programtest {

class ProgramRun {
public:
    // Starts MainRoutine with the data file at `dataFile`; `scratchFolder` is removed should the
    // run have to end the process.
    explicit ProgramRun(const std::string& dataFile, std::string scratchFolder = {});
    // A program still waiting for a key would meet the toolbox's globals being destroyed at exit,
    // so the test process ends here, with the test's result, without running them.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Queues the keys as if typed, one per character.
    void type(const std::string& keys);
    // Waits until every key is used up and the program waits for the next one, or has ended.
    bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool ended() const { return m_ended->load(); }

    // The 25 lines of window 0, each without its trailing blanks.
    std::vector<std::string> screenLines() const;
    // Line l (1-based) of window 0.
    std::string screenLine(int line) const;
    // The whole screen joined by line feeds, for failure messages.
    std::string screen() const;
    // The absolute cursor line and column of window 0.
    std::int64_t cursorLine() const;
    std::int64_t cursorColumn() const;

    platform::RecordingBackend& backend() { return *m_backend; }

private:
    platform::RecordingBackend* m_backend;
    std::atomic<bool>* m_ended;
    std::string m_scratchFolder;
};

// The keys that answer the whole questionnaire from the first name to "Änderungen erwünscht?".
struct Answers {
    std::string FirstName;
    std::string LastName;
    std::string Year, Month, Day;
    // Single-key answers are strings, so that refused keys can come first.
    std::string Sex;
    std::string Religion, Nationality;
    std::string Height, Weight;
    std::string MaritalStatus, Income, Colour;
    std::string Statements; // 38 keys
    std::string Wishes;     // 3 keys
};
std::string questionnaireKeys(const Answers& answers);
// The 61-digit answer string those keys give, for answers without refused keys.
std::string answersOf(const Answers& answers);

} // namespace programtest
