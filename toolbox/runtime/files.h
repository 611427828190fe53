// Whole-file reading and writing, and the open and save dialogs.
#pragma once

#include "toolbox/runtime/strings.h"

#include <cstdint>
#include <string>
#include <vector>

// Button texts of the open dialog; a program may change them.
extern std::string OpenPanelPrompt;   // "Öffnen"
extern std::string ChoosePanelPrompt; // "Wählen", when folders may be chosen

// The whole file; empty (and a log line) when it cannot be read.
Bytes getbinaryfromfile(const std::string& path);

// How a write reached the file.
enum class WriteWay {
    Replaced, // a temporary file in the same folder, flushed and renamed over the target
    Direct,   // into the file itself, then flushed: the replace would break what the file is
};

// What a write refused to do although the system would have let it.
enum class WriteRefusal {
    None,
    DanglingLink, // the path is a symbolic link to nothing: writing would create a file elsewhere
    ReadOnlyFile, // the file has no write permission for its owner (root could write it anyway)
};

struct WriteOutcome {
    int Error { 0 }; // errno code, 0 on success
    WriteWay Way { WriteWay::Replaced };
    WriteRefusal Refusal { WriteRefusal::None };
};

// Replaces the file's content with `text`. A regular file in a folder that takes new files is
// replaced atomically (temporary file 0600, flushed, the final mode given just before the rename),
// so a failed write leaves the old content. A device, a file with several hard links, another
// user's file, a file in a folder that refuses new files and another user's file in a sticky folder
// are written directly and flushed, as a replace would break them. An existing file keeps its owner
// and mode, a new one is 0600. Logs which way was taken.
WriteOutcome writeTextFile(const std::string& path, const std::string& text);

// writeTextFile's errno code, 0 on success; a failure is logged as "setstringtofile: Error #" and
// its description.
std::int64_t setstringtofile(const std::string& path, const std::string& text);

// Removes the temporary files a killed write left beside `path` (".<name>.XXXXXX"): only those of
// this user that no process holds open. Returns how many were removed.
int removeStaleTemporaries(const std::string& path);

// Writes `bytes` to a new file (never over an existing one), mode 0600, flushed. 0 or errno.
int writeNewFile(const std::string& path, const Bytes& bytes);

// Modal dialogs from any thread; the caller blocks until closed. "" on cancel.
std::string t_OpenFileDialog(const std::string& title, const std::string& message, const std::string& fileTypes,
                             bool filesAllowed, bool foldersAllowed);
std::string t_SaveFileDialog(const std::string& proposedName, const std::string& title, const std::string& message,
                             const std::string& fileTypes);

// The open dialog with its selection rule; every chosen path in order, empty on cancel.
std::vector<std::string> t_OpenPanel(const std::string& title, const std::string& message,
                                     const std::string& fileTypes, bool multiple, bool filesAllowed,
                                     bool foldersAllowed);

// File types "txt,text" as a list split at every comma; "" gives an empty list (any type).
std::vector<std::string> t_FileTypes(const std::string& fileTypes);

