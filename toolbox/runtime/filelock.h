// Several entry stations on one data file: the lock every save takes, and the sign that other
// stations have the file open. Both are flock()s on small files beside the data file.
#pragma once

#include <chrono>
#include <string>

// ".<name>.lock" beside the data file: held while a station reads, merges and writes.
std::string saveLockPath(const std::string& dataPath);
// ".<name>.open" beside the data file: every running station holds it shared.
std::string presencePath(const std::string& dataPath);

enum class LockState {
    Held,
    Busy,        // another station kept it longer than our patience
    Unsupported, // no lock file can be made here, or the file system gives no working flock
};

// An exclusive lock on the lock file, which then names this station ("host pid"). A lock of a
// process that died is free again at once: flock ends with its holder.
class SaveLock {
public:
    SaveLock(const std::string& dataPath, std::chrono::milliseconds patience);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    LockState state() const { return m_state; }
    // The station named in the lock file, when the lock stayed busy.
    const std::string& holder() const { return m_holder; }
    // errno of the failure, when the lock is not supported.
    int error() const { return m_error; }

private:
    int m_fd { -1 };
    LockState m_state { LockState::Unsupported };
    std::string m_holder;
    int m_error { 0 };
};

struct Presence {
    bool Works { false };
    bool OthersPresent { false };
    int Error { 0 };
};

// Announces this station for the rest of the process's life and tells whether others are there.
// A second call for the same file answers the same without opening it again.
Presence announcePresence(const std::string& dataPath);

// "host pid" of this process, as the lock file holds it.
std::string stationName();
