// Real file-system situations for the data-safety tests: a second process, another user, a small
// disk, a read-only mount. The tests run as root, which lets them make all of these for real.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace scratch {

// The user and group "nobody": another user than the file's owner.
constexpr uid_t kNobody = 65534;
// A second user that owns files nobody may write.
constexpr uid_t kOther = 65533;

// Runs `body` in a child process as `uid` (group the same number) and returns its exit code:
// `body`'s result, or 99 when the child could not become that user, 98 when it died.
inline int runAs(uid_t uid, const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(99);
        const int result = body();
        std::fflush(nullptr);
        ::_exit(result);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

inline bool isRoot()
{
    return ::geteuid() == 0;
}

// A folder of its own under the system's temporary folder, removed at the end.
struct Folder {
    std::filesystem::path path;
    explicit Folder(const char* tag = "kl-safety")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// A mount on `target` that is taken away again at the end, lazily, as a program under test may
// still hold files on it open.
struct Mount {
    std::string target;
    bool mounted { false };
    Mount(const std::string& source, const std::string& where, const char* type, unsigned long flags,
          const char* options)
        : target(where)
    {
        std::filesystem::create_directories(where);
        mounted = ::mount(source.c_str(), where.c_str(), type, flags, options) == 0;
    }
    ~Mount() { unmount(); }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    void unmount()
    {
        if (mounted)
            ::umount2(target.c_str(), MNT_DETACH);
        mounted = false;
    }
};

// A tmpfs of `kib` KiB: a disk that fills up for real.
inline std::unique_ptr<Mount> smallDisk(const std::string& where, int kib)
{
    const std::string options = "size=" + std::to_string(kib) + "k,mode=0700";
    return std::make_unique<Mount>("tmpfs", where, "tmpfs", 0, options.c_str());
}

// `source` again at `where`, read-only.
inline std::unique_ptr<Mount> readOnlyView(const std::string& source, const std::string& where)
{
    auto view = std::make_unique<Mount>(source, where, nullptr, MS_BIND, nullptr);
    if (view->mounted && ::mount(nullptr, where.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        view->unmount();
    return view;
}

#ifdef KL_FAULTFS
// A FUSE file system over a backing folder that fails reads or writes on demand (kl-faultfs):
// the real path of a disk that breaks, a share that goes away. `mounted` is false where FUSE is
// not available (no /dev/fuse, no right to mount).
struct FaultyDisk {
    std::string backing;
    std::string where;
    std::string control;
    pid_t server { -1 };
    bool mounted { false };

    FaultyDisk(const std::string& backingFolder, const std::string& mountPoint)
        : backing(backingFolder), where(mountPoint), control(backingFolder + ".faults")
    {
        std::filesystem::create_directories(backing);
        std::filesystem::create_directories(where);
        heal();
        struct stat before {};
        ::stat(where.c_str(), &before);
        std::fflush(nullptr);
        server = ::fork();
        if (server == 0) {
            // Should the test end without unmounting (a program run ends the process), the file
            // system ends with it: libfuse unmounts on SIGTERM.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::execl(KL_FAULTFS, KL_FAULTFS, backing.c_str(), where.c_str(), control.c_str(), nullptr);
            ::_exit(127);
        }
        // Mounted once the mount point is another device.
        for (int i = 0; i < 500 && !mounted; ++i) {
            struct stat now {};
            if (::stat(where.c_str(), &now) == 0 && now.st_dev != before.st_dev)
                mounted = true;
            else if (int status = 0; ::waitpid(server, &status, WNOHANG) == server) {
                server = -1;
                break;
            } else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~FaultyDisk() { unmount(); }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Every read of a file's content (of `file` only, when named) fails with `code` from now on.
    void failReads(int code, const std::string& file = {}) { set("read " + std::to_string(code), file); }
    void failWrites(int code, const std::string& file = {}) { set("write " + std::to_string(code), file); }
    // Every flock fails with `code` (ENOLCK: a share without locks).
    void failLocks(int code) { set("lock " + std::to_string(code), {}); }
    void heal() { std::ofstream(control, std::ios::trunc).flush(); }
    std::string file(const std::string& name) const { return where + "/" + name; }

    void unmount()
    {
        if (mounted)
            ::umount2(where.c_str(), MNT_DETACH);
        mounted = false;
        if (server > 0) {
            int status = 0;
            for (int i = 0; i < 200 && ::waitpid(server, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (::waitpid(server, &status, WNOHANG) == 0) {
                ::kill(server, SIGKILL);
                ::waitpid(server, &status, 0);
            }
        }
        server = -1;
        std::error_code error;
        std::filesystem::remove(control, error);
    }

private:
    void set(const std::string& fault, const std::string& file)
    {
        std::ofstream out(control, std::ios::trunc);
        out << fault << "\n";
        if (!file.empty())
            out << "file " << file << "\n";
    }
};
#endif

} // namespace scratch
