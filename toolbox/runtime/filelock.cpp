#include "toolbox/runtime/filelock.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string besideData(const std::string& dataPath, const char* suffix)
{
    return t_PathDirectory(dataPath) + "." + t_PathFileName(dataPath) + suffix;
}

// Stations that share the data file must share its lock files: they get the data file's read and
// write bits, 0600 while there is no data file yet.
int openLockFile(const std::string& path, const std::string& dataPath)
{
    struct stat data {};
    const mode_t mode = ::stat(dataPath.c_str(), &data) == 0 ? (data.st_mode & 0666) | 0600 : 0600;
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
}

std::string readHolder(int fd)
{
    char buffer[256] {};
    const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string holder = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r'))
        holder.pop_back();
    return holder;
}

} // namespace

std::string saveLockPath(const std::string& dataPath)
{
    return besideData(dataPath, ".lock");
}

std::string presencePath(const std::string& dataPath)
{
    return besideData(dataPath, ".open");
}

std::string stationName()
{
    char host[HOST_NAME_MAX + 1] {};
    if (::gethostname(host, sizeof host - 1) != 0)
        std::strcpy(host, "?");
    return std::string(host) + " " + std::to_string(::getpid());
}

SaveLock::SaveLock(const std::string& dataPath, std::chrono::milliseconds patience)
{
    m_fd = openLockFile(saveLockPath(dataPath), dataPath);
    if (m_fd < 0) {
        m_error = errno;
        t_Log("SaveLock", std::string("No lock file: ") + std::strerror(m_error));
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            break;
        const int code = errno;
        if (code == EINTR)
            continue;
        if (code != EWOULDBLOCK) {
            m_error = code;
            // ENOLCK, EOPNOTSUPP and the like: a network folder without locking.
            t_Log("SaveLock", std::string("No working lock: ") + std::strerror(code));
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_holder = readHolder(m_fd);
            m_state = LockState::Busy;
            t_Log("SaveLock", "Busy, held by " + m_holder);
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_state = LockState::Held;
    const std::string name = stationName() + "\n";
    // Only a hint for the operator of a station that has to wait: a full disk may leave it empty.
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const auto wrote = ::pwrite(m_fd, name.data(), name.size(), 0);
    }
}

SaveLock::~SaveLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the only descriptor releases the flock
}

Presence announcePresence(const std::string& dataPath)
{
    static std::mutex mutex;
    static std::map<std::string, Presence> announced;
    std::scoped_lock lock(mutex);
    const std::string path = presencePath(dataPath);
    if (const auto known = announced.find(path); known != announced.end())
        return known->second;

    Presence presence;
    // Kept open on purpose until the process ends: the shared lock is this station's sign.
    const int fd = openLockFile(path, dataPath);
    if (fd < 0) {
        presence.Error = errno;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        presence.Works = ::flock(fd, LOCK_SH) == 0;
        presence.Error = presence.Works ? 0 : errno;
    } else if (errno == EWOULDBLOCK) {
        presence.OthersPresent = true;
        presence.Works = ::flock(fd, LOCK_SH) == 0;
        presence.Error = presence.Works ? 0 : errno;
    } else {
        presence.Error = errno;
    }
    if (!presence.Works && fd >= 0)
        ::close(fd);
    announced[path] = presence;
    return presence;
}
