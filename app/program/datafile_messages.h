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

    bool understood() const { return Load.understood() && NamelessRecords == 0 && BadAnswers == 0; }
};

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
