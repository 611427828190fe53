// Copies of the data file beside the file itself: the one kept of a file that was not fully
// understood before anything overwrites it, and the emergency copy of what could not be saved.
// Each is a new file, mode 0600, named with the date and time, never over an existing one.
#pragma once

#include "toolbox/runtime/strings.h"

#include <string>

// `bytes` as they were read from `path`, kept next to it where its folder takes a new file, else in
// the user's data folder; where a copy of ours with exactly these bytes is there already, that one.
// Logs where; "" when no copy could be written.
std::string keepCopy(const std::string& path, const Bytes& bytes);

// `bytes` in a new "…-Notfall-…" file named after the data file in `folder` (with its trailing "/"),
// the user's data folder when empty; "" when there is none or it takes no file.
std::string writeEmergencyFile(const Bytes& bytes, const std::string& folder = {});
