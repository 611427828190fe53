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
    // Not blocking on a FIFO put in its place; a link is not followed.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    return fd;
}

// Whether `path` still names the file open as `fd`.
bool stillNamed(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

std::string holderIn(const std::string& lockPath)
{
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat info {};
    std::string holder;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[256] {};
        const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
        holder = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r'))
            holder.pop_back();
    }
    ::close(fd);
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

SaveLock::SaveLock(const std::string& dataPath, std::chrono::milliseconds patience,
                   const std::function<void(const std::string& holder)>& waiting)
{
    const std::string lockPath = saveLockPath(dataPath);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + patience;
    bool told = false;
    // 0 when locked, EWOULDBLOCK when still held by another at the deadline, otherwise errno.
    auto lockWithin = [&](int fd) {
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return 0;
            const int code = errno;
            if (code == EINTR)
                continue;
            if (code != EWOULDBLOCK)
                return code;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return EWOULDBLOCK;
            if (!told && waiting && now - start >= std::chrono::milliseconds(500)) {
                told = true;
                waiting(holderIn(lockPath));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    auto busy = [&] {
        m_holder = holderIn(lockPath);
        m_state = LockState::Busy;
        t_Log("SaveLock", "Busy, held by " + m_holder);
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_folderFd >= 0)
            ::close(m_folderFd);
        m_fd = m_folderFd = -1;
    };

    // The folder first: it stays the same whatever happens to the lock file inside it.
    const std::string folder = t_PathDirectory(dataPath);
    m_folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd >= 0) {
        if (const int code = lockWithin(m_folderFd); code == EWOULDBLOCK) {
            busy();
            return;
        } else if (code != 0) {
            ::close(m_folderFd); // a network share: only the lock file works there
            m_folderFd = -1;
        }
    }

    for (;;) {
        m_fd = openLockFile(lockPath, dataPath);
        if (m_fd < 0) {
            m_lockFileError = errno;
            t_Log("SaveLock", std::string("No lock file: ") + std::strerror(m_lockFileError));
            break;
        }
        const int code = lockWithin(m_fd);
        if (code == EWOULDBLOCK) {
            busy();
            return;
        }
        if (code != 0) {
            // ENOLCK, EOPNOTSUPP and the like: a network folder without locking. The folder's
            // flock, which such a share keeps on this machine alone, keeps no other station out.
            m_lockFileError = code;
            t_Log("SaveLock", std::string("No working lock: ") + std::strerror(code));
            ::close(m_fd);
            m_fd = -1;
            if (m_folderFd >= 0)
                ::close(m_folderFd);
            m_folderFd = -1;
            break;
        }
        if (stillNamed(m_fd, lockPath))
            break;
        // Deleted or renamed over while we waited: the others lock what the name names now.
        t_Log("SaveLock", "The lock file was replaced; taking it again.");
        ::close(m_fd);
        m_fd = -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            m_lockFileError = ESTALE;
            break;
        }
    }
    if (m_fd < 0 && m_folderFd < 0) {
        m_error = m_lockFileError;
        return;
    }
    if (m_fd < 0)
        t_Log("SaveLock", "The lock file cannot be used: locked the folder alone.");
    m_state = LockState::Held;
    if (m_fd >= 0) {
        const std::string name = stationName() + "\n";
        // Only a hint for the operator of a station that has to wait: a full disk may leave it empty.
        if (::ftruncate(m_fd, 0) == 0) {
            [[maybe_unused]] const auto wrote = ::pwrite(m_fd, name.data(), name.size(), 0);
        }
    }
}

SaveLock::~SaveLock()
{
    // Closing the only descriptors releases the flocks.
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

namespace {

struct Announced {
    Presence Answer;
    // Open with a shared lock while this station is there; -1 when the presence does not work.
    int Fd { -1 };
};

std::mutex g_presenceMutex;
std::map<std::string, Announced> g_announced;

} // namespace

Presence announcePresence(const std::string& dataPath)
{
    std::scoped_lock lock(g_presenceMutex);
    const std::string path = presencePath(dataPath);
    if (const auto known = g_announced.find(path); known != g_announced.end())
        return known->second.Answer;

    Presence presence;
    int fd = -1;
    // The last station to leave removes the file: a lock taken on a file that was removed meanwhile
    // is no sign to anyone, so the file of that name is opened again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        presence = {};
        fd = openLockFile(path, dataPath);
        if (fd < 0) {
            presence.Error = errno;
            break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            presence.Works = ::flock(fd, LOCK_SH) == 0;
        } else if (errno == EWOULDBLOCK) {
            presence.OthersPresent = true;
            presence.Works = ::flock(fd, LOCK_SH) == 0;
        }
        presence.Error = presence.Works ? 0 : errno;
        if (!presence.Works || stillNamed(fd, path))
            break;
        ::close(fd);
        fd = -1;
    }
    if (!presence.Works && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    g_announced[path] = { presence, fd };
    return presence;
}

void withdrawPresence()
{
    std::scoped_lock lock(g_presenceMutex);
    for (const auto& [path, announced] : g_announced) {
        if (announced.Fd < 0)
            continue;
        // Exclusive only when no other station holds it; held so, no newcomer takes it meanwhile.
        if (::flock(announced.Fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(announced.Fd, path))
            ::unlink(path.c_str());
        ::close(announced.Fd);
    }
    g_announced.clear();
}

int othersPresentNow(const std::string& dataPath)
{
    std::scoped_lock lock(g_presenceMutex);
    const std::string path = presencePath(dataPath);
    if (const auto own = g_announced.find(path); own != g_announced.end() && own->second.Fd >= 0) {
        // Our own shared lock would block an exclusive one on a second descriptor: this one is
        // converted instead, and shared again at once whatever the answer.
        const int tried = ::flock(own->second.Fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        ::flock(own->second.Fd, LOCK_SH);
        return tried == 0 ? 0 : tried == EWOULDBLOCK ? 1 : -tried;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? 0 : -errno;
    const int tried = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    ::close(fd);
    return tried == 0 ? 0 : tried == EWOULDBLOCK ? 1 : -tried;
}
