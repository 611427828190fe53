/*
 * Keeps a list of the files written for an event, works out which files belong to it, and deletes
 * them. recordEventFile and rememberExportFolder each read the whole list, change one entry and
 * write it back. eventFiles joins that list with what it finds beside the data file and marks each
 * path as to be deleted or as kept with a reason. eraseEvent carries out that plan after its
 * checks for other stations and the save lock. Paths are compared as text, which is why they are
 * made absolute first.
 */
#include "app/program/event_files.h"

#include "app/program/datafile_messages.h"
#include "app/program/event_details.h"
#include "toolbox/runtime/filelock.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line of the list: "file DEV INO SIZE MTIME PATH" or "folder PATH"; a path holding a line
// feed is not listed (it could not be read back).
struct Identity {
    // Device and inode tell which file it is; size and time reveal that the same file was
    // rewritten in place. All four must match before a listed file may be deleted.
    unsigned long long Device { 0 };
    unsigned long long Inode { 0 };
    long long Size { -1 };
    long long Modified { 0 }; // nanoseconds
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const std::string& path)
{
    // lstat does not follow links, so a link put in place of a recorded file yields no identity,
    // just as a missing file or a folder does.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Identity { static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                      static_cast<long long>(info.st_size),
                      static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec };
}

// Order holds each key of Files once, in the order first seen. The two must be changed together:
// writeList looks up every path of Order with at(), which throws if Files lacks it.
struct EventList {
    std::map<std::string, Identity> Files; // the last entry of each path
    std::vector<std::string> Order;
    std::string ExportFolder;
};

EventList readList(const std::string& dataPath)
{
    EventList list;
    const ReadOutcome read = readWholeFile(eventListPath(dataPath));
    std::istringstream lines(std::string(read.Content.begin(), read.Content.end()));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "folder") {
            std::string rest;
            std::getline(fields, rest);
            // getline leaves the blank after the keyword at the front, and only that one is
            // dropped, so "folder /home/a b" gives "/home/a b" with its inner blank intact.
            list.ExportFolder = rest.empty() ? rest : rest.substr(1);
        } else if (kind == "file") {
            Identity identity;
            fields >> identity.Device >> identity.Inode >> identity.Size >> identity.Modified;
            std::string path;
            std::getline(fields, path);
            // A line counts only if all four numbers were read and at least one character follows
            // the separating blank. A later entry for the same path replaces the identity but
            // keeps the first one's place.
            if (!fields.fail() && path.size() > 1) {
                path.erase(0, 1);
                if (!list.Files.contains(path))
                    list.Order.push_back(path);
                list.Files[path] = identity;
            }
        }
    }
    return list;
}

// A failed write is logged and not returned, so callers cannot tell that the list on disk is still
// without their change.
void writeList(const std::string& dataPath, const EventList& list)
{
    std::string text;
    if (!list.ExportFolder.empty())
        text += "folder " + list.ExportFolder + "\n";
    for (const std::string& path : list.Order) {
        const Identity& identity = list.Files.at(path);
        text += "file " + std::to_string(identity.Device) + " " + std::to_string(identity.Inode) + " "
            + std::to_string(identity.Size) + " " + std::to_string(identity.Modified) + " " + path + "\n";
    }
    // Private: the paths name the event's exports.
    if (const WriteOutcome written = writeFile(eventListPath(dataPath), text, WriteMode::Private); written.Error != 0)
        t_Log("recordEventFile", std::string("The list of the event's files could not be written: ")
                                     + std::strerror(written.Error));
}

// With the working directory /home/a, "x.txt" becomes "/home/a/x.txt". Parts such as ".." are not
// resolved, so two spellings of one file count as two paths. If the working directory cannot be
// had, the path comes back unchanged.
std::string absolute(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char here[4096];
    if (!::getcwd(here, sizeof here))
        return path;
    return std::string(here) + "/" + path;
}

// Callers append a file name directly to the result, hence "./" with its slash for a path without
// a folder.
std::string folderOf(const std::string& path)
{
    const std::string folder = t_PathDirectory(path);
    return folder.empty() ? std::string("./") : folder;
}

// readdir promises no order, so sorting makes the plan come out the same each time. The entries
// "." and ".." are included; callers filter by name. A folder that cannot be opened gives an empty
// list.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<stem>-Kopie-YYYY-MM-DD-HHMMSS[-n]<extension>", as the dated copy of the data file is named.
bool isDatedCopyName(const std::string& name, const std::string& dataName)
{
    // "Party.txt" splits into "Party" and ".txt". A name whose only dot is the first character,
    // such as ".party", is all stem and has no extension.
    const auto dot = dataName.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? dataName : dataName.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : dataName.substr(dot);
    const std::string head = stem + "-Kopie-";
    // The length test comes first because the later subtractions are unsigned: a name shorter than
    // head and extension together would wrap around.
    if (name.size() < head.size() + extension.size() || name.compare(0, head.size(), head) != 0
        || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    const std::string stamp = name.substr(head.size(), name.size() - head.size() - extension.size());
    // 2026-12-18-184012, perhaps "-2" after it.
    if (stamp.size() < 17 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != '-')
        return false;
    if (!allDigits(stamp.substr(0, 4)) || !allDigits(stamp.substr(5, 2)) || !allDigits(stamp.substr(8, 2))
        || !allDigits(stamp.substr(11, 6)))
        return false;
    // For "Party-Kopie-2026-12-18-184012-2.txt" the stamp has 19 characters: 17 for date and time,
    // then "-2". A trailing hyphen without digits is refused, as allDigits is false for empty
    // text.
    return stamp.size() == 17 || (stamp[17] == '-' && allDigits(stamp.substr(18)));
}

// ".<name>.XXXXXX": a save's temporary file.
bool isTemporaryName(const std::string& name, const std::string& dataName)
{
    const std::string head = "." + dataName + ".";
    return name.size() == head.size() + 6 && name.compare(0, head.size(), head) == 0
        && name.substr(head.size()) != "files";
}

// The first entry for a path wins, along with its reason or lack of one, so the order in which
// eventFiles gathers its sources decides how a file found twice is treated.
void addUnique(std::vector<EventFile>& files, EventFile file)
{
    for (const EventFile& known : files)
        if (known.Path == file.Path)
            return;
    files.push_back(std::move(file));
}

} // namespace

std::string eventListPath(const std::string& dataPath)
{
    return t_PathDirectory(dataPath) + "." + t_PathFileName(dataPath) + ".files";
}

// Call this once the file is completely written, since any later change to it makes the stored
// identity differ and the file is then kept. Recording a path again refreshes its identity. An
// empty data path, anything but a regular file, or a path with a line feed is passed over
// silently.
void recordEventFile(const std::string& dataPath, const std::string& filePath)
{
    const std::string path = absolute(filePath);
    const std::optional<Identity> identity = identityOf(path);
    if (dataPath.empty() || !identity || path.find('\n') != std::string::npos)
        return;
    EventList list = readList(dataPath);
    if (!list.Files.contains(path))
        list.Order.push_back(path);
    list.Files[path] = *identity;
    writeList(dataPath, list);
}

std::string lastExportFolder(const std::string& dataPath)
{
    const std::string folder = readList(dataPath).ExportFolder;
    struct stat info {};
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? folder : std::string();
}

void rememberExportFolder(const std::string& dataPath, const std::string& folder)
{
    if (dataPath.empty() || folder.find('\n') != std::string::npos)
        return;
    EventList list = readList(dataPath);
    list.ExportFolder = absolute(folder);
    writeList(dataPath, list);
}

std::vector<EventFile> eventFiles(const std::string& dataPath)
{
    std::vector<EventFile> files;
    const std::string data = absolute(dataPath);
    const std::string folder = folderOf(data);
    const std::string dataName = t_PathFileName(data);
    struct stat info {};
    // A data file that is already gone does not end the search: its copies, listed exports and
    // side files are still gathered.
    if (::lstat(data.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) {
            files.push_back({ data, {} });
        } else {
            // A link or a device is not the event: nothing beside it is taken for the event's either.
            files.push_back({ data, keptFileReason(S_ISLNK(info.st_mode) ? KeptFile::Link : KeptFile::NotAFile) });
            return files;
        }
    }
    for (const std::string& name : namesIn(folder))
        if (isDatedCopyName(name, dataName) && identityOf(folder + name))
            addUnique(files, { folder + name, {} });
    const EventList list = readList(data);
    for (const std::string& path : list.Order) {
        const std::optional<Identity> now = identityOf(path);
        // A listed path that has vanished is dropped from the plan; one that now holds a link or
        // folder is reported as kept.
        if (!now) {
            if (::lstat(path.c_str(), &info) == 0)
                addUnique(files, { path, keptFileReason(KeptFile::NoLongerAFile) });
            continue;
        }
        addUnique(files, { path, *now == list.Files.at(path) ? std::string() : keptFileReason(KeptFile::Changed) });
    }
    // Temporaries are recognised by name alone, so they must also be regular files owned by the
    // effective user.
    for (const std::string& name : namesIn(folder))
        if (isTemporaryName(name, dataName) && ::lstat((folder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid())
            addUnique(files, { folder + name, {} });
    // The list file comes last, and eraseEvent deletes in this order, so an erase broken off
    // midway still finds the list of what remains.
    for (const std::string& path : { eventDetailsPath(data), saveLockPath(data), presencePath(data), eventListPath(data) })
        if (::lstat(path.c_str(), &info) == 0)
            addUnique(files, { path, S_ISREG(info.st_mode) ? std::string() : keptFileReason(KeptFile::NotAFile) });
    return files;
}

EraseOutcome eraseEvent(const std::string& dataPath)
{
    EraseOutcome outcome;
    const std::string data = absolute(dataPath);
    struct stat info {};
    if (::lstat(data.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        outcome.Refused = eraseNotAFileReason(data);
        return outcome;
    }
    // A positive result means others are present; a negative one is a negated error code, turned
    // back for the message. Not knowing refuses the erase as well.
    if (const int others = othersPresentNow(data); others != 0) {
        outcome.Refused = others > 0 ? eraseOthersPresentReason() : erasePresenceUnknownReason(-others);
        return outcome;
    }
    // No station saves meanwhile; one that starts now finds the file gone. A lock file that only
    // this lock made is removed too, but it was never the event's to list.
    const bool lockWasThere = ::lstat(saveLockPath(data).c_str(), &info) == 0;
    SaveLock lock(data, std::chrono::seconds(2));
    if (lock.state() == LockState::Busy) {
        outcome.Refused = stationBusyReason(lock.holder());
        return outcome;
    }
    // The plan is made only now, after the lock attempt, so identities are compared shortly before
    // the deletion.
    for (EventFile& file : eventFiles(data)) {
        if (!file.KeptBecause.empty()) {
            outcome.Kept.push_back(std::move(file));
            continue;
        }
        // A file that vanished in the meantime counts as deleted. A failure does not stop the
        // loop, so each planned file ends up in Deleted, Failed or Kept.
        if (::unlink(file.Path.c_str()) == 0 || errno == ENOENT)
            outcome.Deleted.push_back(file.Path);
        else
            outcome.Failed.push_back(file.Path + " (" + saveErrorReason(errno) + ")");
    }
    if (!lockWasThere)
        std::erase(outcome.Deleted, saveLockPath(data));
    t_Log("eraseEvent", std::to_string(outcome.Deleted.size()) + " files deleted.");
    return outcome;
}
