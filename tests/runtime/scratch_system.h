// Real file-system situations for the data-safety tests: a second process, another user, a small
// disk, a read-only mount. The tests run as root, which lets them make all of these for real.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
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

} // namespace scratch
