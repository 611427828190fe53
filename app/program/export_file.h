// Writing an export (CSV, PDF, evaluation text) to a file the user named. Exports hold personal
// data, so the file is the owner's alone whatever was there before.
#pragma once

#include <string>
#include <string_view>

// Writes all bytes to the descriptor, going on after interruptions. Returns 0 or the errno code.
int writeAllBytes(int fd, std::string_view bytes);

// A regular file (new or existing) is replaced atomically: a temporary file of mode 0600 in the
// same folder, flushed and renamed over the target, so a failed write leaves the old content.
// A symbolic link is followed. Something that is not a regular file (a device, a pipe) is written
// into directly. Returns 0 or the errno code.
int writePrivateFile(const std::string& path, std::string_view bytes);
