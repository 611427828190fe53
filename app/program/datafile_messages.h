// What the operator is told about the data file, in German: why it could not be read or written,
// what a load found, and the notices of the first screen. Pure: nothing here touches a disk.
#pragma once

#include "store/datafile.h"
#include "toolbox/runtime/files.h"

#include <cstdint>
#include <string>
#include <vector>

// What a load of the data file found, for the operator.
struct DataFileReport {
    bool Found { false };
    LoadReport Load;
    std::int64_t NamelessRecords { 0 };
    std::int64_t BadAnswers { 0 }; // answer strings that are not 61 digits
    // Where the file was kept as it was, when it was not fully understood; "" when no copy was needed.
    std::string CopyPath;
    bool CopyFailed { false };
    // The file is there but could not be read: errno (not ENOENT), and a refusal of ours with the
    // owner it names. Nothing was loaded then.
    int ReadError { 0 };
    FileRefusal ReadRefusal { FileRefusal::None };
    uid_t ReadOwner { 0 };

    bool understood() const { return Load.understood() && NamelessRecords == 0 && BadAnswers == 0; }
};

// `text` in lines of at most 79 characters, broken at blanks, for the 80 columns of the screen.
std::vector<std::string> screenLines(const std::string& text);

// What the operator is told about that load (German lines of at most 79 characters); none when the
// file was fully understood.
std::vector<std::string> describeLoad(const DataFileReport& report);

// The first screen's notices about the other stations: whether saves take the lock (`shared`) and
// whether another station has the file open.
std::vector<std::string> stationNotices(bool shared, bool othersPresent);

// "Hinweis: …" when `mode` lets other users read `what` (the file or its folder); "" otherwise.
std::string permissionNotice(const std::string& what, unsigned mode);

// Why a file could not be written, in German for the operator; rarer errors in the system's words.
std::string saveErrorReason(std::int64_t code);

// Why a write of the data file failed: a refusal of the writer, else saveErrorReason.
std::string writeFailureReason(const WriteOutcome& outcome);

// Why a file was refused (a link or file of another user in a shared folder, a FIFO …), in German,
// naming the owner; "" for FileRefusal::None.
std::string refusalReason(FileRefusal refusal, uid_t owner);

// The reason of a read error in German.
std::string readErrorReason(int code);

// Why a save did not happen before the file was written at all.
std::string copyMissingReason();
std::string stationBusyReason(const std::string& holder);
std::string unreadableFileReason(int code);
// Why the data file could not be read: a refusal of ours (naming the owner), else readErrorReason.
std::string readFailureReason(int code, FileRefusal refusal, uid_t owner);
// A save refused because the last read of the data file failed.
std::string unreadBeforeSaveReason(int code, FileRefusal refusal, uid_t owner);

// The notice when the data file could not be read again for the list: it shows this station's
// participants.
std::string unreadAgainNotice(int code, FileRefusal refusal, uid_t owner);

// How the list of what is not saved yet names a rename ("A → B"), corrected details and a removal;
// an entry is its name alone.
std::string renamedLabel(const std::string& name, const std::string& newName);
std::string detailsChangedLabel(const std::string& name);
std::string removedLabel(const std::string& name);

// What the station just waiting for the lock shows, at once.
std::string lockWaitMessage(const std::string& holder);
// After a save: the lock file could not be used (`lockFileError`: ELOOP a link, EISDIR a folder, …)
// and the folder's lock stood in; or no lock at all could be had (`noLock`) and the save re-read
// and merged without one. "" when the lock was whole.
std::string lockNotice(int lockFileError, bool noLock, const std::string& lockPath);

// The first screen's notice about a data file that belongs to another user; "" for our own.
std::string ownerNotice(uid_t owner, uid_t us);

// Erasing the event (event_files): why a file of the event stays, why nothing was deleted, and what
// erasing cannot promise.
enum class KeptFile {
    Link,          // the data file is a symbolic link, not the file itself
    NotAFile,      // neither a regular file nor gone (a device, a pipe)
    NoLongerAFile, // a listed file that is no regular file any more
    Changed,       // a listed file changed or replaced since it was written
};
std::string keptFileReason(KeptFile why);
std::string eraseNotAFileReason(const std::string& dataPath);
std::string eraseOthersPresentReason();
// Whether another station has the file open could not be found out (errno `code`).
std::string erasePresenceUnknownReason(int code);
// German lines: deleting is not wiping, and copies elsewhere stay.
std::vector<std::string> eraseLimits();
