// Whole-file reading and writing, and the open and save dialogs.
#pragma once

#include "toolbox/runtime/strings.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Button texts of the open dialog; a program may change them.
extern std::string OpenPanelPrompt;   // "Öffnen"
extern std::string ChoosePanelPrompt; // "Wählen", when folders may be chosen

// The whole file; empty (and a log line) when it cannot be read.
Bytes getbinaryfromfile(const std::string& path);

// What a read or write refused to do although the system would have let it. In a folder that others
// may write (sticky, or writable by group or others) the rules the kernel applies with
// protected_symlinks and protected_regular hold whatever the machine's setting, so a program run as
// root there lets nobody in.
enum class FileRefusal {
    None,
    DanglingLink, // the path is a symbolic link to nothing: writing would create a file elsewhere
    ReadOnlyFile, // the file has no write permission for its owner (root could write it anyway)
    ForeignLink,  // a link in a shared folder owned neither by us nor by the folder's owner
    ForeignFile,  // a file of someone else in a shared folder, not shared with us through its group
    NotAFile,     // neither a regular file nor a device (a FIFO, a socket): opening it could block
};
using WriteRefusal = FileRefusal;

struct ReadOutcome {
    int Error { 0 }; // errno code, 0 on success; ENOENT: there is no such file
    FileRefusal Refusal { FileRefusal::None };
    uid_t Owner { 0 }; // of the refused link or file
    Bytes Content;
    bool missing() const { return Error == ENOENT; }
};

// The whole file, every failure told apart from "not there". A FIFO or socket is refused before it
// is opened, a link planted by another user in a shared folder is not followed.
ReadOutcome readWholeFile(const std::string& path);

// Whether `path` could be read now (the same checks as readWholeFile, without reading it): 0, ENOENT
// when there is nothing, otherwise errno; `refusal` and `owner` tell a refusal of ours.
int checkReadable(const std::string& path, FileRefusal* refusal = nullptr, uid_t* owner = nullptr);

// The login name of `uid` with the number, "nobody (65534)", for messages naming an owner.
std::string userLabel(uid_t uid);

// How a write reached the file.
enum class WriteWay {
    Replaced, // a temporary file in the same folder, flushed and renamed over the target
    Direct,   // into the file itself, then flushed: the replace would break what the file is
};

struct WriteOutcome {
    int Error { 0 }; // errno code, 0 on success
    WriteWay Way { WriteWay::Replaced };
    WriteRefusal Refusal { WriteRefusal::None };
    uid_t Owner { 0 }; // of the refused link or file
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
// way taken is logged. In a folder others may write, a link of a third user is not followed and a
// file of someone else is not written (FileRefusal); a FIFO or socket is refused (Private waits for a
// FIFO's reader).
WriteOutcome writeFile(const std::string& path, std::string_view text, WriteMode mode);

// Content made while it is written: hands each piece to `put` in order and returns 0, or the first
// errno code `put` returned, or one of its own.
using FileContent = std::function<int(const std::function<int(std::string_view)>& put)>;

// writeFile for content made piece by piece, the same ways: the memory it takes is the pieces'.
// A failure of the content leaves the old file as a failed write does.
WriteOutcome writeFile(const std::string& path, const FileContent& content, WriteMode mode);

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

