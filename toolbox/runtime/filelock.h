// Several entry stations on one data file: the lock every save takes, and the sign that other
// stations have the file open. Both are flock()s on small files beside the data file.
#pragma once

#include <chrono>
#include <functional>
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

// An exclusive lock on the lock file, which then names this station ("host pid"), taken together
// with one on the data file's folder. A lock of a process that died is free again at once: flock
// ends with its holder. The lock file is opened without following a link, and once locked it must
// still be the file of that name (someone may have deleted it or renamed another over it), or it
// is taken again. Where the lock file cannot be used (made a link or a folder), the folder's lock
// alone keeps the stations apart, so a disturbed lock file never lets two saves run at once. Where
// the lock file's flock does not work at all (a share without locks, whose folder flock would hold
// on this machine only) there is no lock: Unsupported.
class SaveLock {
public:
    // `waiting` is called once, on this thread, when another station has kept the lock for half a
    // second, with its name: the operator learns at once why nothing happens.
    SaveLock(const std::string& dataPath, std::chrono::milliseconds patience,
             const std::function<void(const std::string& holder)>& waiting = {});
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    LockState state() const { return m_state; }
    // The station named in the lock file, when the lock stayed busy.
    const std::string& holder() const { return m_holder; }
    // errno of the failure, when the lock is not supported.
    int error() const { return m_error; }
    // errno of why the lock file itself could not be used (ELOOP: a link, EISDIR: a folder, …);
    // 0 when it was. The lock may be held all the same, through the folder.
    int lockFileError() const { return m_lockFileError; }

private:
    int m_fd { -1 };
    int m_folderFd { -1 };
    LockState m_state { LockState::Unsupported };
    std::string m_holder;
    int m_error { 0 };
    int m_lockFileError { 0 };
};

struct Presence {
    bool Works { false };
    bool OthersPresent { false };
    int Error { 0 };
};

// Announces this station until withdrawPresence (or the process's end) and tells whether others are
// there. A second call for the same file answers the same without opening it again.
Presence announcePresence(const std::string& dataPath);

// Ends this station's presence on every file it announced; the last station to leave removes the
// presence file, so a program that has ended leaves none behind.
void withdrawPresence();

// Whether another process holds the presence of this data file now (this process's own, when it
// announced itself, does not count): 1 yes, 0 no (or no presence file), a negative errno when it
// cannot be told.
int othersPresentNow(const std::string& dataPath);

// "host pid" of this process, as the lock file holds it.
std::string stationName();
