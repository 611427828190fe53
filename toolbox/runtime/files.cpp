#include "toolbox/runtime/files.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/runtime/threads.h"

#include <utf8proc.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

std::string OpenPanelPrompt = "Öffnen";
std::string ChoosePanelPrompt = "Wählen";

Bytes getbinaryfromfile(const std::string& path)
{
    std::string error;
    auto bytes = platform::readWholeFile(path, error);
    if (!bytes) {
        t_Log("getbinaryfromfile", "Error #" + error);
        return {};
    }
    return std::move(*bytes);
}

namespace {

std::int64_t writeFailure(int code)
{
    t_Log("setstringtofile", std::string("Error #") + std::strerror(code));
    return code;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

std::int64_t setstringtofile(const std::string& path, const std::string& text)
{
    if (path.empty())
        return writeFailure(ENOENT);

    // A link is followed, as a direct write would, so the file it names is the one replaced.
    std::string target = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        if (resolved)
            target = resolved.get();
    }
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return writeFailure(EISDIR);

    const std::string folder = t_PathDirectory(target);
    std::string temporary = folder + "." + t_PathFileName(target) + ".XXXXXX";
    // mkstemp creates the file with mode 0600, which a new data file keeps.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return writeFailure(errno);
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return writeFailure(code);
    };
    if (exists) {
        // Ownership is kept where we may give it away; failing that is no failure of the write.
        [[maybe_unused]] const int owned = ::fchown(fd, info.st_uid, info.st_gid);
        if (::fchmod(fd, info.st_mode & 07777) != 0)
            return fail(errno);
    }
    if (!writeAll(fd, text) || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return writeFailure(code);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return writeFailure(code);
    }
    // The rename itself lasts only once the folder is flushed.
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return 0;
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

std::string t_LocationToPath(const std::string& urlText)
{
    std::string bytes;
    bytes.reserve(urlText.size());
    for (std::size_t i = 0; i < urlText.size(); ++i) {
        if (urlText[i] == '%' && i + 2 < urlText.size()) {
            const std::int64_t high = HexValueTable[static_cast<std::uint8_t>(urlText[i + 1])];
            const std::int64_t low = HexValueTable[static_cast<std::uint8_t>(urlText[i + 2])];
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(urlText[i]);
    }
    std::string path = bytes;
    if (utf8proc_uint8_t* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(bytes.c_str()))) {
        path = reinterpret_cast<const char*>(composed);
        std::free(composed);
    }
    if (path.compare(0, 7, "file://") == 0)
        path.erase(0, 7);
    return path;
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
