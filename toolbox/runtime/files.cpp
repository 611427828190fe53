#include "toolbox/runtime/files.h"

#include "platform/platform.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/runtime/threads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

std::string OpenPanelPrompt = "Öffnen";
std::string ChoosePanelPrompt = "Wählen";

namespace {

bool othersMayWrite(const struct stat& folder)
{
    return (folder.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
}

bool inOurGroups(gid_t group)
{
    if (::getegid() == group)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

bool statFolderOf(const std::string& path, struct stat& folder)
{
    const std::string directory = t_PathDirectory(path);
    return ::stat(directory.empty() ? "." : directory.c_str(), &folder) == 0;
}

// Where a path leads and whether we may use it: the one place the readers and the writer check.
struct Place {
    int Error { 0 };
    FileRefusal Refusal { FileRefusal::None };
    uid_t Owner { 0 };
    std::string Target; // the path, a link resolved
    bool Exists { false };
    struct stat Info {};
};

Place examine(const std::string& path, bool forWrite, bool pipeAllowed = false)
{
    Place place;
    place.Target = path;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        place.Error = errno;
        return place;
    }
    auto refuse = [&](FileRefusal refusal, int code, uid_t owner) {
        place.Refusal = refusal;
        place.Error = code;
        place.Owner = owner;
        return place;
    };
    if (S_ISLNK(entry.st_mode)) {
        // protected_symlinks: in a folder others may write, only our own links and the folder
        // owner's are followed, or another user could send the data into any file we may write.
        struct stat folder {};
        if (statFolderOf(path, folder) && othersMayWrite(folder) && entry.st_uid != ::geteuid()
            && entry.st_uid != folder.st_uid)
            return refuse(FileRefusal::ForeignLink, EACCES, entry.st_uid);
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        if (!resolved) {
            // Writing through it would create a file somewhere the operator never chose.
            if (forWrite && errno == ENOENT)
                return refuse(FileRefusal::DanglingLink, ENOENT, entry.st_uid);
            place.Error = errno;
            return place;
        }
        place.Target = resolved.get();
        if (::stat(place.Target.c_str(), &entry) != 0) {
            place.Error = errno;
            return place;
        }
    }
    place.Exists = true;
    place.Info = entry;
    if (S_ISDIR(entry.st_mode)) {
        place.Error = EISDIR;
        return place;
    }
    if (!S_ISREG(entry.st_mode) && !S_ISCHR(entry.st_mode) && !S_ISBLK(entry.st_mode)
        && !(pipeAllowed && S_ISFIFO(entry.st_mode)))
        return refuse(FileRefusal::NotAFile, ENXIO, entry.st_uid);
    if (forWrite && S_ISREG(entry.st_mode) && entry.st_uid != ::geteuid()) {
        // protected_regular: someone else's file in a folder others may write may be a trap laid
        // to read what we write. The folder's owner has the folder anyway; a file its owner shares
        // with a group of ours (in a folder closed to the world) is a shared data file.
        struct stat folder {};
        if (statFolderOf(place.Target, folder) && othersMayWrite(folder) && entry.st_uid != folder.st_uid) {
            const bool sharedWithUs = (folder.st_mode & S_IWOTH) == 0 && (entry.st_mode & S_IWGRP) != 0
                && inOurGroups(entry.st_gid);
            if (!sharedWithUs)
                return refuse(FileRefusal::ForeignFile, EACCES, entry.st_uid);
        }
    }
    return place;
}

// Opens the checked file without following a link and without blocking on it; -1 and errno.
int openChecked(const Place& place, int flags)
{
    const int fd = ::open(place.Target.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat opened {};
    // What was opened must still be a file of a kind we read (a FIFO may have been put there since).
    if (::fstat(fd, &opened) != 0
        || (!S_ISREG(opened.st_mode) && !S_ISCHR(opened.st_mode) && !S_ISBLK(opened.st_mode))) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

ReadOutcome readWholeFile(const std::string& path)
{
    ReadOutcome outcome;
    const Place place = examine(path, false);
    outcome.Refusal = place.Refusal;
    outcome.Owner = place.Owner;
    if (place.Error != 0) {
        outcome.Error = place.Error;
        return outcome;
    }
    const int fd = openChecked(place, O_RDONLY);
    if (fd < 0) {
        outcome.Error = errno;
        return outcome;
    }
    outcome.Error = platform::readToEnd(fd, outcome.Content);
    ::close(fd);
    return outcome;
}

int checkReadable(const std::string& path, FileRefusal* refusal, uid_t* owner)
{
    const Place place = examine(path, false);
    if (refusal)
        *refusal = place.Refusal;
    if (owner)
        *owner = place.Owner;
    if (place.Error != 0)
        return place.Error;
    const int fd = openChecked(place, O_RDONLY);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::string userLabel(uid_t uid)
{
    std::string name;
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    const std::string number = std::to_string(uid);
    return name.empty() ? number : name + " (" + number + ")";
}

Bytes getbinaryfromfile(const std::string& path)
{
    ReadOutcome read = readWholeFile(path);
    if (read.Error != 0) {
        t_Log("getbinaryfromfile", std::string("Error #") + std::strerror(read.Error));
        return {};
    }
    return std::move(read.Content);
}

namespace {

constexpr std::size_t kTemporaryTail = 6; // the XXXXXX of mkstemp

void logFailure(int code, const char* detail = nullptr)
{
    std::string message = std::string("Error #") + std::strerror(code);
    if (detail)
        message += std::string(" (") + detail + ")";
    t_Log("setstringtofile", message);
}

std::string temporaryPrefix(const std::string& target)
{
    return t_PathDirectory(target) + "." + t_PathFileName(target) + ".";
}

void flushFolder(const std::string& folder)
{
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

// Why an existing file must be written in place rather than replaced; nullptr when a replace keeps
// everything the file is (or, for a private file, everything it should be).
const char* directReason(const struct stat& info, WriteMode mode)
{
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    // A private file is the owner's alone afterwards: its links and its owner need not be kept.
    if (mode == WriteMode::Private)
        return nullptr;
    if (info.st_nlink > 1)
        return "several hard links";
    // Only root can give the replacement the old owner back.
    if (info.st_uid != ::geteuid() && ::geteuid() != 0)
        return "another user's file";
    return nullptr;
}

// Into the file itself: written from the start, cut to the new length, flushed. No O_CREAT, so a
// protected sticky folder lets us open another user's file, and no O_TRUNC, so a failure half way
// leaves the old text's tail rather than nothing.
// Writes the content's pieces to the descriptor as they come; `written` counts the bytes.
int writeContent(int fd, const FileContent& content, std::uint64_t& written)
{
    return content([fd, &written](std::string_view piece) {
        written += piece.size();
        return writeAllBytes(fd, piece);
    });
}

int writeInPlace(const Place& place, const FileContent& content, bool regular, WriteMode mode)
{
    // Non-blocking open: a pipe without a reader is refused instead of hanging the program. An
    // export named on the command line may be a pipe whose reader comes later, so it waits for it.
    const bool waitForReader = mode == WriteMode::Private && S_ISFIFO(place.Info.st_mode);
    const int fd = waitForReader ? ::open(place.Target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW)
                                 : openChecked(place, O_WRONLY);
    if (fd < 0)
        return errno;
    // The file checked must be the one opened: nobody may have put another there meanwhile.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != place.Info.st_dev || opened.st_ino != place.Info.st_ino) {
        ::close(fd);
        return EAGAIN;
    }
    std::uint64_t written = 0;
    int code = writeContent(fd, content, written);
    if (code == 0 && regular && ::ftruncate(fd, static_cast<off_t>(written)) != 0)
        code = errno;
    // A device may have nothing to flush (EINVAL); a regular file must be on the disk.
    else if (code == 0 && ::fsync(fd) != 0 && (regular || (errno != EINVAL && errno != EROFS && errno != ENOTSUP)))
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    return code;
}

enum class ReplaceResult { Done, Failed, FolderRefuses, RenameRefused };

// Temporary file 0600 beside the target, flushed, given the final owner and mode just before the
// rename, so a kill at any moment leaves the old file whole and no readable copy lying about.
ReplaceResult replaceAtomically(const std::string& target, const FileContent& content, const struct stat* existing,
                                int& code)
{
    std::string temporary = temporaryPrefix(target) + std::string(kTemporaryTail, 'X');
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        code = errno;
        return code == EACCES || code == EPERM || code == EROFS ? ReplaceResult::FolderRefuses
                                                                : ReplaceResult::Failed;
    }
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        code = error;
        return ReplaceResult::Failed;
    };
    std::uint64_t written = 0;
    if (const int error = writeContent(fd, content, written))
        return fail(error);
    if (::fsync(fd) != 0)
        return fail(errno);
    if (existing) {
        // Ownership is kept where we may give it away; failing that is no failure of the write.
        [[maybe_unused]] const int owned = ::fchown(fd, existing->st_uid, existing->st_gid);
        if (::fchmod(fd, existing->st_mode & 07777) != 0)
            return fail(errno);
    }
    if (::close(fd) != 0) {
        code = errno;
        ::unlink(temporary.c_str());
        return ReplaceResult::Failed;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        code = errno;
        ::unlink(temporary.c_str());
        // Another user's file in a sticky folder: only its owner may rename over it.
        return existing && (code == EPERM || code == EACCES) ? ReplaceResult::RenameRefused : ReplaceResult::Failed;
    }
    // The rename itself lasts only once the folder is flushed.
    flushFolder(t_PathDirectory(target));
    return ReplaceResult::Done;
}

// Whether any process of this machine has `path` open, from the open files under /proc.
bool heldOpen(const std::string& path)
{
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code fdError;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd.path(), linkError).string() == path)
                return true;
        }
    }
    return false;
}

} // namespace

int writeAllBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return 0;
}

WriteOutcome writeFile(const std::string& path, std::string_view text, WriteMode mode)
{
    return writeFile(path, FileContent([text](const auto& put) { return put(text); }), mode);
}

WriteOutcome writeFile(const std::string& path, const FileContent& content, WriteMode mode)
{
    WriteOutcome outcome;
    // A private file's caller tells the user itself what went wrong.
    const bool logged = mode == WriteMode::Keep;
    auto failed = [&](int code, const char* detail = nullptr) {
        if (logged)
            logFailure(code, detail);
        outcome.Error = code;
        return outcome;
    };
    if (path.empty())
        return failed(ENOENT);

    // A link is followed, as a direct write would, so the file it names is the one replaced.
    const Place place = examine(path, true, mode == WriteMode::Private);
    if (place.Refusal != FileRefusal::None) {
        outcome.Refusal = place.Refusal;
        outcome.Owner = place.Owner;
        switch (place.Refusal) {
        case FileRefusal::DanglingLink: return failed(place.Error, "symbolic link to a missing file");
        case FileRefusal::ForeignLink: return failed(place.Error, "another user's link in a shared folder");
        case FileRefusal::ForeignFile: return failed(place.Error, "another user's file in a shared folder");
        case FileRefusal::NotAFile: return failed(place.Error, "neither a regular file nor a device");
        default: return failed(place.Error);
        }
    }
    if (place.Error != 0 && place.Error != ENOENT)
        return failed(place.Error);
    const std::string& target = place.Target;
    const bool exists = place.Exists;
    const struct stat& info = place.Info;
    if (mode == WriteMode::Keep && exists && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
        // Somebody made the file read-only on purpose; root must not quietly write it anyway.
        outcome.Refusal = WriteRefusal::ReadOnlyFile;
        return failed(EACCES, "read-only file");
    }

    const char* reason = exists ? directReason(info, mode) : nullptr;
    if (!reason) {
        int code = 0;
        // A private file gets the temporary file's 0600 and owner, not the old file's.
        const struct stat* kept = exists && mode == WriteMode::Keep ? &info : nullptr;
        switch (replaceAtomically(target, content, kept, code)) {
        case ReplaceResult::Done:
            return outcome; // the ordinary way: nothing to report
        case ReplaceResult::Failed:
            return failed(code);
        case ReplaceResult::FolderRefuses:
            if (!kept)
                return failed(code);
            reason = "folder refuses new files";
            break;
        case ReplaceResult::RenameRefused:
            reason = "sticky folder";
            break;
        }
    }
    outcome.Way = WriteWay::Direct;
    if (const int code = writeInPlace(place, content, S_ISREG(info.st_mode), mode))
        return failed(code);
    if (logged)
        t_Log("setstringtofile", std::string("Written directly (") + reason + ") " + target);
    return outcome;
}

WriteOutcome writeTextFile(const std::string& path, const std::string& text)
{
    return writeFile(path, text, WriteMode::Keep);
}

int writePrivateFile(const std::string& path, std::string_view bytes)
{
    return writeFile(path, bytes, WriteMode::Private).Error;
}

std::int64_t setstringtofile(const std::string& path, const std::string& text)
{
    return writeTextFile(path, text).Error;
}

int removeStaleTemporaries(const std::string& path)
{
    const std::string prefix = t_PathFileName(temporaryPrefix(path));
    const std::string folder = t_PathDirectory(path);
    std::error_code error;
    int removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + kTemporaryTail || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat info {};
        const std::string candidate = entry.path().string();
        if (::lstat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        std::error_code canonicalError;
        if (heldOpen(std::filesystem::weakly_canonical(entry.path(), canonicalError).string()))
            continue;
        if (::unlink(candidate.c_str()) == 0) {
            t_Log("removeStaleTemporaries", "Removed " + candidate);
            ++removed;
        }
    }
    return removed;
}

int writeNewFile(const std::string& path, const Bytes& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    int code = writeAllBytes(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0)
        ::unlink(path.c_str());
    return code;
}

std::vector<std::string> t_FileTypes(const std::string& fileTypes)
{
    std::vector<std::string> types;
    if (fileTypes.empty())
        return types;
    std::size_t from = 0;
    for (;;) {
        const auto comma = fileTypes.find(',', from);
        types.push_back(fileTypes.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            return types;
        from = comma + 1;
    }
}

namespace {

// Runs a dialog on the UI thread: directly there, otherwise queued and polled for, as a dialog
// must not block the UI thread's queue behind a waiting call.
template <typename Result>
Result onUiPolled(std::function<Result()> dialog)
{
    if (platform::backend().onUiThread())
        return dialog();
    struct Holder {
        Result result {};
        std::atomic<bool> done { false };
    };
    auto holder = std::make_shared<Holder>();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t_MainAsync([holder, dialog = std::move(dialog)] {
        holder->result = dialog();
        holder->done = true;
    });
    while (!holder->done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return holder->result;
}

} // namespace

std::vector<std::string> t_OpenPanel(const std::string& title, const std::string& message,
                                     const std::string& fileTypes, bool multiple, bool filesAllowed,
                                     bool foldersAllowed)
{
    // The prompt is read here, on the caller's thread, which is where a program changes it.
    const std::string button = foldersAllowed ? ChoosePanelPrompt : OpenPanelPrompt;
    const auto types = t_FileTypes(fileTypes);
    return onUiPolled<std::vector<std::string>>([=] {
        return platform::backend().openDialog(title, message, types, multiple, filesAllowed, foldersAllowed, button);
    });
}

std::string t_OpenFileDialog(const std::string& title, const std::string& message, const std::string& fileTypes,
                             bool filesAllowed, bool foldersAllowed)
{
    const auto paths = t_OpenPanel(title, message, fileTypes, false, filesAllowed, foldersAllowed);
    return paths.empty() ? std::string {} : paths.front();
}

std::string t_SaveFileDialog(const std::string& proposedName, const std::string& title, const std::string& message,
                             const std::string& fileTypes)
{
    const auto types = t_FileTypes(fileTypes);
    return onUiPolled<std::string>([=] {
        return platform::backend().saveDialog(proposedName, title, message, types, "Sichern", "Sichern unter:");
    });
}
