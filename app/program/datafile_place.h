// Where the data file lives: next to the application bundle, or the file chosen with --data, or,
// when the bundle's folder cannot be written (an installed copy), the user's data folder.
#pragma once

#include <string>

struct DataFilePlace {
    std::string Path;
    // Set when the file lies in the user's data folder (moved there, or named there by --data): the
    // operator must be told where it is.
    bool Relocated { false };
};

// Works out the place from the override, the bundle path and the environment; creates the user's
// data folder (owner only) when it is needed.
DataFilePlace dataFilePlace(const std::string& override, const std::string& bundlePath);

// Sets DataFilePath once; later calls keep it. Returns whether the file was relocated.
bool resolveDataFilePath();

// Why the data file cannot be read although it is there (a folder of that name, no permission, …),
// as an errno code; 0 when it is readable or simply missing.
int dataFileReadError(const std::string& path);

// The reason of a read error in German.
std::string readErrorReason(int code);
