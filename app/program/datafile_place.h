// Where the data file lives: the file chosen with --data; for an installed program (laid out by
// `cmake --install`, which leaves kInstalledMarker in the bundle) the user's data folder, whoever
// runs it (a file an earlier version left beside the bundle is read from there until then); for a
// build tree or a portable copy next to the application bundle, or the user's data folder when the
// bundle's folder cannot be written.
#pragma once

#include <string>

struct DataFilePlace {
    std::string Path;
    // Set when the file lies in the user's data folder (moved there, or named there by --data): the
    // operator must be told where it is.
    bool Relocated { false };
    // A data file next to the application that can only be read: loaded at start (while the user's
    // data folder holds none yet), then saved to Path.
    std::string ReadOnlyOriginal;
    // Where the start reads the participants from.
    std::string loadPath() const
    {
        return ReadOnlyOriginal.empty() ? Path : ReadOnlyOriginal;
    }
};

// In the bundle folder of an installed program (relative to it).
extern const char* const kInstalledMarker;
// Whether the bundle at bundlePath was installed.
bool isInstalledBundle(const std::string& bundlePath);

// Works out the place from the override, the bundle path and the environment; creates the user's
// data folder (owner only) when it is needed.
DataFilePlace dataFilePlace(const std::string& override, const std::string& bundlePath);

// The data file dataFilePlace would choose without --data, as a path; creates nothing (for --help).
std::string defaultDataFilePath(const std::string& bundlePath);

// Where the data file goes instead of the default place (from the command line's --data FILE).
// Call before the program thread starts.
void setDataFileOverride(const std::string& path);

// Sets DataFilePath once; later calls keep it. Returns whether the file was relocated.
bool resolveDataFilePath();
// The place resolveDataFilePath worked out.
const DataFilePlace& dataFilePlaceInUse();

// The user's data folder for this program ($XDG_DATA_HOME/kennenlernen/, owner only), created
// when needed, with its trailing "/"; "" when there is none.
std::string userDataFolder();

// Why the data file cannot be read although it is there (a folder of that name, no permission, …),
// as an errno code; 0 when it is readable or simply missing.
int dataFileReadError(const std::string& path);

