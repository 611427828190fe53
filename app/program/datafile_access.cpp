#include "app/program/datafile_access.h"

#include "app/program/answer_rules.h"
#include "app/program/datafile_copies.h"
#include "app/program/datafile_messages.h"
#include "app/program/state.h"
#include "app/program/stored_participants.h"
#include "store/store.h"
#include "toolbox/runtime/filelock.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A station waits this long for another one's save before it tells the operator.
constexpr std::chrono::seconds kLockPatience { 15 };
// The answers askAnswers appends before the statements take 4+2+2+1+1+1+3+3+1+1+1 = 20 digits,
// which leaves 41 for the one-digit opinions and wishes.
constexpr std::size_t kAnswerLength = 61;

std::mutex g_store;
bool g_shared = false;
// Hash of the content last copied, so that reading the same file again does not make a second
// copy.
std::size_t g_copiedDigest = 0;

// The data file as this station last read or wrote it: unchanged since, it need not be read again.
struct FileVersion {
    // A file put in place by a rename normally has another inode, so it counts as changed even
    // where size and time match.
    dev_t Device { 0 };
    ino_t Inode { 0 };
    // -1 stands for a file that could not be examined; a real size is never negative.
    off_t Size { -1 };
    std::int64_t Modified { 0 }; // nanoseconds
    bool operator==(const FileVersion&) const = default;
};
FileVersion g_seen;

FileVersion versionOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return { info.st_dev, info.st_ino, info.st_size,
             static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec };
}
// While this is set, saveLocked refuses to write, because the file on disk is the only full record
// of what could not be read.
bool g_copyFailed = false;

// The last read of the data file that failed although the file is there; while set, nothing is
// written over the file (a save reads it first and fails when that still does not work).
struct ReadFailure {
    int Error { 0 };
    FileRefusal Refusal { FileRefusal::None };
    uid_t Owner { 0 };
};
std::optional<ReadFailure> g_readFailure;
// What the operator learns after a save that went through with a disturbed lock.
std::string g_saveNotice;
std::function<void(const std::string&)> g_lockWaitHandler;

// A negative ParticipantTable means not created yet, so repeated calls do nothing.
void ensureParticipantTable()
{
    if (ParticipantTable >= 0)
        return;
    ParticipantTable = d_CreateTable("Kennenlernen");
    NameField = d_CreateField(ParticipantTable, "Name", TypeString);
    AttributeField = d_CreateField(ParticipantTable, "Attribute", TypeString);
}

// What this station changed since it last read the file, in the order it was done. A save lays
// these over the file as it is then, so another station's new, changed, renamed and removed
// participants stay as that station left them: a participant removed or renamed elsewhere is not
// brought back, a renamed one is not doubled.
enum class ChangeKind {
    Entered,        // the whole participant, added or replacing the one of that name
    Renamed,        // Name becomes NewName, where Name is still stored
    DetailsChanged, // the personal details and wishes of Answers, where Name is still stored
    Removed,        // where Name is still stored
};

struct StationChange {
    ChangeKind Kind;
    std::string Name;
    std::string NewName;
    std::string Answers;
};

std::vector<StationChange> g_changes;

std::int64_t recordNamed(const std::string& name)
{
    return d_SearchUniqueRecord(ParticipantTable, NameField, name, false);
}

void applyChangeLocked(const StationChange& change)
{
    std::int64_t record = recordNamed(change.Name);
    switch (change.Kind) {
    case ChangeKind::Entered:
        if (record < 0)
            record = d_CreateRecord(ParticipantTable);
        d_SetData(ParticipantTable, record, NameField, change.Name);
        d_SetData(ParticipantTable, record, AttributeField, change.Answers);
        return;
    case ChangeKind::Renamed:
        if (record < 0)
            return;
        // Another station may have stored the new name meanwhile: two records of one name never.
        if (const std::int64_t other = recordNamed(change.NewName); other >= 0 && other != record) {
            t_Log("saveDataFile", "Not renamed: the new name is stored already.");
            return;
        }
        d_SetData(ParticipantTable, record, NameField, change.NewName);
        return;
    case ChangeKind::DetailsChanged:
        if (record < 0)
            return;
        // The ratings stay as the file has them: only the details were corrected here.
        d_SetData(ParticipantTable, record, AttributeField,
                  withDetails(d_GetData(ParticipantTable, record, AttributeField), detailsOf(change.Answers)));
        return;
    case ChangeKind::Removed:
        if (record >= 0)
            d_DeleteRecord(ParticipantTable, record);
        return;
    }
}

void applyChangesLocked()
{
    for (const StationChange& change : g_changes)
        applyChangeLocked(change);
}

// An earlier unsaved entry of the same name is replaced by this one, unless something done to that
// name since (a rename, a removal) needs it to come first.
void forgetEarlierEntryLocked(const std::string& name)
{
    const std::string folded = foldedText(name);
    for (auto change = g_changes.begin(); change != g_changes.end();) {
        const bool touchedLater = std::any_of(std::next(change), g_changes.end(), [&](const StationChange& later) {
            return later.Kind != ChangeKind::Entered && foldedText(later.Name) == folded;
        });
        if (change->Kind == ChangeKind::Entered && foldedText(change->Name) == folded && !touchedLater)
            change = g_changes.erase(change);
        else
            ++change;
    }
}

std::string describeChange(const StationChange& change)
{
    switch (change.Kind) {
    case ChangeKind::Entered: return change.Name;
    case ChangeKind::Renamed: return renamedLabel(change.Name, change.NewName);
    case ChangeKind::DetailsChanged: return detailsChangedLabel(change.Name);
    case ChangeKind::Removed: return removedLabel(change.Name);
    }
    return change.Name;
}

bool answerDigits(const std::string& answers)
{
    if (answers.size() != kAnswerLength)
        return false;
    for (const char c : answers)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The records of the table read with the program's eyes: a name, and an answer of 61 digits.
void checkRecords(DataFileReport& report)
{
    // Records are numbered from 1, and the count itself is the last number. A record lacking a
    // name and a proper answer is counted under both.
    for (std::int64_t r = 1; r <= d_RecordsInTable(ParticipantTable); ++r) {
        if (d_GetData(ParticipantTable, r, NameField).empty())
            ++report.NamelessRecords;
        if (!answerDigits(d_GetData(ParticipantTable, r, AttributeField)))
            ++report.BadAnswers;
    }
}

void emptyTableLocked()
{
    ensureParticipantTable();
    if (d_RecordsInTable(ParticipantTable) > 0)
        d_DeleteTableRecords(ParticipantTable);
}

enum class Reading { AtStart, Again };

// Checks what was just loaded from `bytes` and keeps a copy of a file not fully understood (once
// per content). Read again, only what our next write would drop or change calls for a copy: a
// nameless record or a short answer string is written back as it was read. Caller holds g_store.
void checkLoadLocked(const std::string& path, const Bytes& bytes, DataFileReport& report, Reading reading,
                     Copies copies = Copies::Keep)
{
    report.Found = !bytes.empty();
    if (bytes.empty())
        return;
    checkRecords(report);
    if (copies == Copies::None)
        return;
    if (reading == Reading::AtStart ? !report.understood() : !report.Load.understood()) {
        const std::size_t digest =
            std::hash<std::string_view> {}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (digest != g_copiedDigest) {
            report.CopyPath = keepCopy(path, bytes);
            report.CopyFailed = report.CopyPath.empty();
            g_copyFailed = report.CopyFailed;
            if (!report.CopyFailed)
                g_copiedDigest = digest;
        }
    }
}

void noteReadFailureLocked(const ReadOutcome& read)
{
    g_readFailure = ReadFailure { read.Error, read.Refusal, read.Owner };
    t_Log("readDataFile", std::string("The data file could not be read: ") + std::strerror(read.Error));
}

// The file as it is now, with this station's unsaved participants on top. A file that is not there
// (deleted meanwhile) leaves the store alone, so nothing read before is lost; one that cannot be
// read leaves it alone too and returns the error. Caller holds g_store and, when stations share the
// file, the save lock.
int reloadLocked()
{
    const FileVersion version = versionOf(DataFilePath);
    if (!g_readFailure && version.Size >= 0 && version == g_seen)
        return 0;
    const ReadOutcome read = readWholeFile(DataFilePath);
    if (read.Error != 0 && !read.missing()) {
        noteReadFailureLocked(read);
        return read.Error;
    }
    g_readFailure.reset();
    if (read.Content.empty())
        return 0;
    emptyTableLocked();
    DataFileReport report;
    d_CreateDatabaseFromBinary(read.Content, true, &report.Load);
    checkLoadLocked(DataFilePath, read.Content, report, Reading::Again);
    applyChangesLocked();
    g_seen = version;
    publishStoredParticipants();
    return 0;
}

// Takes the save lock (when stations share the file) and reads first what the save will write over;
// `lock` then holds it and `notice` says what the operator should know about the lock. Returns why
// not when the save cannot go on.
std::optional<SaveOutcome> lockAndReloadLocked(std::optional<SaveLock>& lock, std::string& notice)
{
    ensureParticipantTable();
    if (g_copyFailed)
        return SaveOutcome { false, copyMissingReason() };
    if (g_shared) {
        lock.emplace(DataFilePath, kLockPatience, g_lockWaitHandler);
        if (lock->state() == LockState::Busy)
            return SaveOutcome { false, stationBusyReason(lock->holder()) };
        if (lock->state() == LockState::Held) {
            notice = lockNotice(lock->lockFileError(), false, saveLockPath(DataFilePath));
        } else {
            notice = lockNotice(lock->error(), true, saveLockPath(DataFilePath));
            t_Log("saveDataFile", "No working lock any more: saved after reading the file again.");
        }
    }
    // Every save reads first what it writes over: another station's participants, or the file
    // that could not be read before.
    if (g_shared || g_readFailure) {
        if (reloadLocked() != 0)
            return SaveOutcome { false, unreadBeforeSaveReason(g_readFailure->Error, g_readFailure->Refusal,
                                                               g_readFailure->Owner) };
    }
    return std::nullopt;
}

// Writes the store; the caller holds g_store and lockAndReloadLocked's lock.
SaveOutcome writeLocked(const std::string& notice)
{
    const WriteOutcome outcome = writeTextFile(DataFilePath, d_DumpDatabase(true, true, false));
    if (outcome.Error != 0)
        return { false, writeFailureReason(outcome) };
    g_changes.clear();
    g_seen = versionOf(DataFilePath);
    g_saveNotice = notice;
    return { true, {} };
}

SaveOutcome saveLocked()
{
    std::optional<SaveLock> lock;
    std::string notice;
    if (std::optional<SaveOutcome> failed = lockAndReloadLocked(lock, notice))
        return *failed;
    return writeLocked(notice);
}

// A change of a stored participant: checked against the file as it is now, made, and saved at once.
// A failed save keeps it for the next one.
ChangeOutcome changeStoredLocked(const StationChange& change)
{
    std::optional<SaveLock> lock;
    std::string notice;
    if (std::optional<SaveOutcome> failed = lockAndReloadLocked(lock, notice))
        return { ChangeResult::NotSaved, failed->Reason, {} };
    const std::int64_t record = recordNamed(change.Name);
    if (record < 0)
        return { ChangeResult::NotStored, {}, {} };
    const std::string stored = d_GetData(ParticipantTable, record, NameField);
    if (change.Kind == ChangeKind::Renamed) {
        if (const std::int64_t other = recordNamed(change.NewName); other >= 0 && other != record)
            return { ChangeResult::NameTaken, {}, stored };
    }
    g_changes.push_back(change);
    applyChangeLocked(change);
    publishStoredParticipants();
    const SaveOutcome saved = writeLocked(notice);
    if (!saved.Saved)
        return { ChangeResult::NotSaved, saved.Reason, stored };
    return { ChangeResult::Done, {}, stored };
}

// The notice about a data file of another user; "" for our own, or when it cannot be looked at.
std::string ownerNoticeOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return ownerNotice(info.st_uid, ::geteuid());
}

// The notice about who may read `path`; "" when only its owner may, or it cannot be looked at.
std::string permissionNoticeOf(const std::string& what, const std::string& path)
{
    struct stat info {};
    if (::stat(path.empty() ? "." : path.c_str(), &info) != 0)
        return {};
    return permissionNotice(what, static_cast<unsigned>(info.st_mode));
}

} // namespace

std::vector<std::string> DataFileNotices;

DataFileReport loadParticipantFile(const std::string& path, Copies copies)
{
    std::scoped_lock lock(g_store);
    emptyTableLocked();
    ReadOutcome read;
    DataFileReport report;
    // The version before the read: another station may save between the read and a later look,
    // and the first save must then read its participants rather than take the file as seen.
    const FileVersion version = versionOf(path);
    d_AppendDatabase(path, &report.Load, &read);
    if (read.Error != 0 && !read.missing()) {
        report.ReadError = read.Error;
        report.ReadRefusal = read.Refusal;
        report.ReadOwner = read.Owner;
        noteReadFailureLocked(read);
    } else {
        g_readFailure.reset();
        checkLoadLocked(path, read.Content, report, Reading::AtStart, copies);
        g_seen = version;
    }
    publishStoredParticipants();
    return report;
}

std::vector<Participant> currentParticipants()
{
    std::scoped_lock lock(g_store);
    return readParticipantTable();
}

std::vector<std::string> openDataFile(const std::string& loadPath)
{
    const Presence presence = announcePresence(DataFilePath);
    {
        SaveLock lock(DataFilePath, std::chrono::seconds(2));
        g_shared = presence.Works && lock.state() != LockState::Unsupported;
        // Under the lock no other station is half way through a save: what is left is stale.
        if (lock.state() != LockState::Busy)
            removeStaleTemporaries(DataFilePath);
    }
    const DataFileReport report = loadParticipantFile(loadPath);
    std::vector<std::string> lines = stationNotices(g_shared, presence.OthersPresent);
    for (std::string& line : describeLoad(report))
        lines.push_back(std::move(line));
    for (const std::string& notice : { permissionNoticeOf("die Datendatei", loadPath),
                                       permissionNoticeOf("den Ordner der Datendatei", t_PathDirectory(loadPath)),
                                       ownerNoticeOf(loadPath) })
        if (!notice.empty())
            lines.push_back(notice);
    return lines;
}

std::optional<std::string> dataFileReadFailure()
{
    std::scoped_lock lock(g_store);
    if (!g_readFailure)
        return std::nullopt;
    return readFailureReason(g_readFailure->Error, g_readFailure->Refusal, g_readFailure->Owner);
}

void setLockWaitHandler(std::function<void(const std::string& holder)> handler)
{
    std::scoped_lock lock(g_store);
    g_lockWaitHandler = std::move(handler);
}

std::string takeSaveNotice()
{
    std::scoped_lock lock(g_store);
    return std::exchange(g_saveNotice, {});
}

bool stationsShareTheFile()
{
    std::scoped_lock lock(g_store);
    return g_shared;
}

std::string refreshFromFile()
{
    std::scoped_lock lock(g_store);
    if (!g_shared && !g_readFailure)
        return {};
    std::optional<SaveLock> saveLock;
    if (g_shared) {
        saveLock.emplace(DataFilePath, kLockPatience, g_lockWaitHandler);
        if (saveLock->state() == LockState::Busy) {
            t_Log("refreshFromFile", "The data file could not be read again; the list shows this station's view.");
            return {};
        }
    }
    if (reloadLocked() != 0) {
        t_Log("refreshFromFile", "The data file could not be read again; the list shows this station's view.");
        return unreadAgainNotice(g_readFailure->Error, g_readFailure->Refusal, g_readFailure->Owner);
    }
    return {};
}

std::int64_t storedRecordOf(const std::string& name)
{
    // Called before g_store is taken, because it takes that mutex itself. A later reload refills
    // the table, so the returned number should not be kept across one.
    refreshFromFile();
    std::scoped_lock lock(g_store);
    return d_SearchUniqueRecord(ParticipantTable, NameField, name, false);
}

std::int64_t rememberParticipant(const std::string& name, const std::string& answers, bool& isNew)
{
    std::scoped_lock lock(g_store);
    ensureParticipantTable();
    forgetEarlierEntryLocked(name);
    g_changes.push_back({ ChangeKind::Entered, name, {}, answers });
    std::int64_t record = recordNamed(name);
    isNew = record < 0;
    applyChangeLocked(g_changes.back());
    if (isNew)
        record = recordNamed(name);
    publishStoredParticipants();
    return record;
}

ChangeOutcome renameParticipant(const std::string& name, const std::string& newName)
{
    std::scoped_lock lock(g_store);
    return changeStoredLocked({ ChangeKind::Renamed, name, newName, {} });
}

ChangeOutcome changeParticipantDetails(const std::string& name, const Details& details)
{
    std::scoped_lock lock(g_store);
    return changeStoredLocked({ ChangeKind::DetailsChanged, name, {}, withDetails({}, details) });
}

ChangeOutcome removeParticipant(const std::string& name)
{
    std::scoped_lock lock(g_store);
    return changeStoredLocked({ ChangeKind::Removed, name, {}, {} });
}

SaveOutcome saveDataFile()
{
    std::scoped_lock lock(g_store);
    return saveLocked();
}

std::vector<std::string> unsavedParticipants()
{
    std::scoped_lock lock(g_store);
    std::vector<std::string> names;
    for (const StationChange& change : g_changes)
        if (std::string name = describeChange(change); std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    return names;
}

void forgetParticipants()
{
    std::scoped_lock lock(g_store);
    g_changes.clear();
    emptyTableLocked();
    publishStoredParticipants();
}

bool saveBeforeQuit()
{
    std::scoped_lock lock(g_store);
    if (g_changes.empty())
        return true;
    const SaveOutcome outcome = saveLocked();
    if (!outcome.Saved)
        t_Log("saveBeforeQuit", "Not saved: " + outcome.Reason);
    return outcome.Saved;
}

std::string writeEmergencyCopy(const std::string& folder)
{
    // The same store written twice (at "Trotzdem beenden", then at the end) is one copy.
    static std::string lastDump;
    static std::string lastPath;
    std::scoped_lock lock(g_store);
    const std::string dump = d_DumpDatabase(true, true, false);
    if (!lastPath.empty() && dump == lastDump && ::access(lastPath.c_str(), F_OK) == 0)
        return lastPath;
    const std::string path = writeEmergencyFile(Bytes(dump.begin(), dump.end()), folder);
    t_Log("writeEmergencyCopy", path.empty() ? std::string("No emergency copy could be written.")
                                             : "Unsaved participants written to " + path);
    if (!path.empty()) {
        lastDump = dump;
        lastPath = path;
    }
    return path;
}

std::string storeLayoutText()
{
    std::scoped_lock lock(g_store);
    return d_DumpDatabase(true, false, true);
}

std::int64_t participantCount()
{
    std::scoped_lock lock(g_store);
    return d_RecordsInTable(ParticipantTable);
}

