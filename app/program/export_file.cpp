/*
 * Replaces a file in one step: the bytes go to a temporary file beside the target, are synced, and
 * a rename puts them in place, so a failed write leaves the old contents intact. An existing
 * target that is neither regular file nor directory is written directly. Functions return 0 or an
 * errno value.
 */
#include "app/program/export_file.h"

#include "toolbox/runtime/strings.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

int writeAllBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may be partial: 4 of 10 bytes taken leaves 6 for the next turn.
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return 0;
}

namespace {

int writeInPlace(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = writeAllBytes(fd, bytes);
    return ::close(fd) != 0 && error == 0 ? errno : error;
}

} // namespace

int writePrivateFile(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return ENOENT;
    std::string target = path;
    struct stat info {};
    // Renaming onto a link would replace the link itself, so its destination becomes the target; a
    // dangling link fails here.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        if (!resolved)
            return errno;
        target = resolved.get();
    }
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return EISDIR;
        if (!S_ISREG(info.st_mode))
            return writeInPlace(target, bytes);
    }

    const std::string folder = t_PathDirectory(target);
    // Sharing the target's folder matters because rename cannot cross file systems.
    std::string temporary = folder + "." + t_PathFileName(target) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // mode 0600
    if (fd < 0)
        return errno;
    int error = writeAllBytes(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    // Syncing the folder makes the rename itself durable; failure is ignored, as the new file is
    // already in place.
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return 0;
}
