#include "app/program/datafile_place.h"

#include "app/program/state.h"
#include "platform/platform.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/strings.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_dataFileOverride;
DataFilePlace g_place;

// The base of the user's data folders; relative XDG paths are invalid and ignored.
std::string userDataHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return {};
}

// The data file in the user's data folder, "" when there is no such folder.
std::string userDataFile()
{
    const std::string base = userDataHome();
    return base.empty() ? std::string {} : base + "/kennenlernen/" + DataFileName;
}

} // namespace

const char* const kInstalledMarker = "Contents/installed";

std::string userDataFolder()
{
    const std::string base = userDataHome();
    if (base.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(base, error);
    const std::string folderPath = base + "/kennenlernen";
    // Religion and the partner wishes are sensitive: the folder is the owner's alone.
    ::mkdir(folderPath.c_str(), 0700);
    return folderPath + "/";
}

bool isInstalledBundle(const std::string& bundlePath)
{
    struct stat info {};
    return ::stat((bundlePath + "/" + kInstalledMarker).c_str(), &info) == 0;
}

DataFilePlace dataFilePlace(const std::string& override, const std::string& bundlePath)
{
    if (!override.empty()) {
        // scripts/run.sh names the file in the user's data folder: that hidden place is told too.
        const auto normal = [](const std::string& path) { return std::filesystem::path(path).lexically_normal(); };
        const std::string inUserFolder = userDataFile();
        return { override, !inUserFolder.empty() && normal(override) == normal(inUserFolder), {} };
    }
    const std::string folder = t_PathDirectory(bundlePath);
    const std::string beside = folder + DataFileName;
    // An installed program's folder belongs to the system, whoever runs it (root can write there).
    if (isInstalledBundle(bundlePath)) {
        const std::string userFolder = userDataFolder();
        if (userFolder.empty())
            return { beside, false, {} };
        DataFilePlace place { userFolder + DataFileName, true, {} };
        // An earlier version kept the file there: its participants are read once more, until the
        // user's data folder has a file of its own.
        struct stat info {};
        if (::stat(beside.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(beside.c_str(), R_OK) == 0
            && ::access(place.Path.c_str(), F_OK) != 0)
            place.ReadOnlyOriginal = beside;
        return place;
    }
    const std::string folderToTest = folder.empty() ? std::string(".") : folder;
    if (::access(folderToTest.c_str(), W_OK) == 0)
        return { beside, false, {} };

    // An existing file next to the application holds participants: it stays the data file where it
    // can be written in place, and is read at least where it cannot.
    struct stat info {};
    const bool besideExists = ::stat(beside.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (besideExists && (info.st_mode & S_IWUSR) != 0 && ::access(beside.c_str(), W_OK) == 0)
        return { beside, false, {} };

    const std::string userFolder = userDataFolder();
    if (userFolder.empty())
        return { beside, false, {} };
    DataFilePlace place { userFolder + DataFileName, true, {} };
    // Once the user's data folder holds a file, it has the participants of the original and more.
    if (besideExists && ::access(beside.c_str(), R_OK) == 0 && ::access(place.Path.c_str(), F_OK) != 0)
        place.ReadOnlyOriginal = beside;
    return place;
}

std::string defaultDataFilePath(const std::string& bundlePath)
{
    const std::string folder = t_PathDirectory(bundlePath);
    const std::string beside = folder + DataFileName;
    const std::string inUserFolder = userDataFile();
    if (inUserFolder.empty())
        return beside;
    if (isInstalledBundle(bundlePath))
        return inUserFolder;
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0 || ::access(beside.c_str(), W_OK) == 0)
        return beside;
    return inUserFolder;
}

bool resolveDataFilePath()
{
    if (DataFilePath.empty()) {
        g_place = dataFilePlace(g_dataFileOverride, platform::bundlePath());
        DataFilePath = g_place.Path;
    }
    return g_place.Relocated;
}

const DataFilePlace& dataFilePlaceInUse()
{
    return g_place;
}

void setDataFileOverride(const std::string& path)
{
    g_dataFileOverride = path;
    DataFilePath.clear();
    g_place = {};
}

int dataFileReadError(const std::string& path)
{
    const int code = checkReadable(path);
    return code == ENOENT ? 0 : code;
}
