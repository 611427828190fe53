// Whole-file reading and writing, and the open and save dialogs.
#pragma once

#include "toolbox/runtime/strings.h"

#include <cstdint>
#include <string>
#include <string_view>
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

// What a write keeps of the file it replaces.
enum class WriteMode {
    // The data file: an existing file keeps its owner and mode, and is written directly where a
    // replace would break it; a dangling link and a read-only file are refused. Logged.
    Keep,
    // An export of personal data: the file is the owner's alone afterwards, mode 0600, whatever was
    // there. Every regular file is replaced; only what is not one (a device, a pipe, which the open
    // waits for) is written into. Not logged: the caller tells the user.
    Private,
};

// Replaces the file's content with `text`, the one way files are written. A regular file in a
// folder that takes new files is replaced atomically (temporary file 0600 in the same folder,
// flushed, the final mode given just before the rename, the folder flushed after it), so a failed
// write leaves the old content. A symbolic link is followed; a folder is refused (EISDIR). For
// Keep, a device, a file with several hard links, another user's file, a file in a folder that
// refuses new files and another user's file in a sticky folder are written directly and flushed, as
// a replace would break them; an existing file keeps its owner and mode, a new one is 0600, and the
// way taken is logged.
WriteOutcome writeFile(const std::string& path, std::string_view text, WriteMode mode);

// writeFile(path, text, WriteMode::Keep).
WriteOutcome writeTextFile(const std::string& path, const std::string& text);

// writeFile(path, bytes, WriteMode::Private)'s errno code, 0 on success.
int writePrivateFile(const std::string& path, std::string_view bytes);

// Writes all bytes to the descriptor, going on after interruptions. Returns 0 or the errno code.
int writeAllBytes(int fd, std::string_view bytes);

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

