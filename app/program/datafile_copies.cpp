#include "app/program/datafile_copies.h"

#include "app/program/datafile_place.h"
#include "app/program/event_files.h"
#include "app/program/state.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "Kennenlernen-Daten.txt" and "Kopie" give "Kennenlernen-Daten-Kopie-2026-12-18-184012.txt".
std::string datedName(const std::string& path, const std::string& label, int attempt)
{
    const std::string name = t_PathFileName(path);
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[32] {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    std::string dated = stem + "-" + label + "-" + stamp;
    if (attempt > 0)
        dated.append("-").append(std::to_string(attempt));
    return dated.append(extension);
}

// A new file 0600 in `folder` named after `path`, the label and the time; "" when it cannot be made.
std::string writeDatedCopy(const std::string& folder, const std::string& path, const std::string& label,
                           const Bytes& bytes)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string copy = std::string(folder).append(datedName(path, label, attempt));
        const int code = writeNewFile(copy, bytes);
        if (code == 0)
            return copy;
        if (code != EEXIST)
            break;
    }
    return {};
}

// A copy of `path` with the label in `folder` that holds exactly `bytes`, or "".
std::string identicalCopy(const std::string& folder, const std::string& path, const std::string& label,
                          const Bytes& bytes)
{
    const std::string name = t_PathFileName(path);
    const auto dot = name.rfind('.');
    const std::string prefix = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "-" + label + "-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string candidate = entry.path().filename().string();
        if (candidate.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat info {};
        const std::string copy = folder + candidate;
        // Only a copy of ours counts: another user's file of that name proves nothing.
        if (::lstat(copy.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || static_cast<std::size_t>(info.st_size) != bytes.size())
            continue;
        if (const ReadOutcome read = readWholeFile(copy); read.Error == 0 && read.Content == bytes)
            return copy;
    }
    return {};
}

} // namespace

std::string keepCopy(const std::string& path, const Bytes& bytes)
{
    for (const std::string& folder : { t_PathDirectory(path), userDataFolder() }) {
        if (folder.empty() && !t_PathDirectory(path).empty())
            continue;
        // One copy per content: a start on the same damaged file adds none.
        if (std::string copy = identicalCopy(folder, path, "Kopie", bytes); !copy.empty()) {
            t_Log("keepCopy", "File not fully understood, already kept as " + copy);
            return copy;
        }
    }
    for (const std::string& folder : { t_PathDirectory(path), userDataFolder() }) {
        if (folder.empty() && !t_PathDirectory(path).empty())
            continue;
        if (std::string copy = writeDatedCopy(folder, path, "Kopie", bytes); !copy.empty()) {
            t_Log("keepCopy", "File not fully understood, kept as " + copy);
            recordEventFile(path, copy);
            return copy;
        }
    }
    t_Log("keepCopy", "No copy could be written of " + path);
    return {};
}

std::string writeEmergencyFile(const Bytes& bytes, const std::string& folder)
{
    const std::string into = folder.empty() ? userDataFolder() : folder;
    const std::string copy = into.empty() ? std::string() : writeDatedCopy(into, DataFileName, "Notfall", bytes);
    // Named after the program's data file, not this event's: the event's list says whose it is.
    if (!copy.empty())
        recordEventFile(DataFilePath, copy);
    return copy;
}
