// The organiser's event is its data file. Beside it lies a small list of the files the program
// wrote for the event elsewhere (exports, printed PDFs, copies, emergency copies), with what each
// was when written, and the folder of the last export. Erasing the event removes exactly these
// and the files beside the data file that belong to it, nothing else.
#pragma once

#include <string>
#include <vector>

// ".<name>.files" beside the data file.
std::string eventListPath(const std::string& dataPath);

// Notes that `filePath` was just written for the event of `dataPath`, as it is now (device,
// inode, size, time): erasing deletes it only while it is still that file.
void recordEventFile(const std::string& dataPath, const std::string& filePath);

// The folder the last export of this event went to; "" when there was none (or it is gone).
std::string lastExportFolder(const std::string& dataPath);
void rememberExportFolder(const std::string& dataPath, const std::string& folder);

struct EventFile {
    std::string Path;
    // Why it stays although it was the event's; "" for a file to delete.
    std::string KeptBecause;
};

// What erasing the event would delete (and what of the event it would leave, with why): the data
// file, its dated copies beside it, the copies, emergency copies and exports listed, stale
// temporaries of a save, the remembered event name, the lock, presence and list files. Only regular files are deleted; a
// device or link given as the data file stays.
std::vector<EventFile> eventFiles(const std::string& dataPath);

struct EraseOutcome {
    // "" when it went ahead; otherwise why nothing was deleted, in German.
    std::string Refused;
    std::vector<std::string> Deleted;
    // Files it should have deleted and could not, each with the German reason.
    std::vector<std::string> Failed;
    std::vector<EventFile> Kept;
};

// Deletes the event's files, under the save lock, unless another station has the file open.
// A file of the plan that is no longer the one listed is left alone.
EraseOutcome eraseEvent(const std::string& dataPath);
