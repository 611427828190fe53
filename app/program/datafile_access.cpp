#include "app/program/datafile_access.h"

#include "app/program/datafile_place.h"
#include "app/program/state.h"
#include "app/program/stored_participants.h"
#include "store/store.h"
#include "toolbox/runtime/filelock.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// A station waits this long for another one's save before it tells the operator.
constexpr std::chrono::seconds kLockPatience { 15 };
constexpr std::size_t kAnswerLength = 61;

std::mutex g_store;
std::vector<Participant> g_unsaved;
bool g_shared = false;
std::size_t g_copiedDigest = 0;

// The data file as this station last read or wrote it: unchanged since, it need not be read again.
struct FileVersion {
    dev_t Device { 0 };
    ino_t Inode { 0 };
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
bool g_copyFailed = false;

void ensureParticipantTable()
{
    if (ParticipantTable >= 0)
        return;
    ParticipantTable = d_CreateTable("Kennenlernen");
    NameField = d_CreateField(ParticipantTable, "Name", TypeString);
    AttributeField = d_CreateField(ParticipantTable, "Attribute", TypeString);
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

// "Kennenlernen-Daten.txt" and "Kopie" give "Kennenlernen-Daten-Kopie-2026-12-18-184012.txt".
std::string datedName(const std::string& path, const std::string& label, int attempt)
{
    const std::string name = t_PathFileName(path);
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[32] {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    return stem + "-" + label + "-" + stamp + (attempt > 0 ? "-" + std::to_string(attempt) : std::string()) + extension;
}

// A new file 0600 in `folder` named after `path`, the label and the time; "" when it cannot be made.
std::string writeDatedCopy(const std::string& folder, const std::string& path, const std::string& label,
                           const Bytes& bytes)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string copy = folder + datedName(path, label, attempt);
        const int code = writeNewFile(copy, bytes);
        if (code == 0)
            return copy;
        if (code != EEXIST)
            break;
    }
    return {};
}

// Next to the file where its folder takes it, else in the user's data folder.
std::string keepCopy(const std::string& path, const Bytes& bytes)
{
    for (const std::string& folder : { t_PathDirectory(path), userDataFolder() }) {
        if (folder.empty() && !t_PathDirectory(path).empty())
            continue;
        if (std::string copy = writeDatedCopy(folder, path, "Kopie", bytes); !copy.empty()) {
            t_Log("keepCopy", "File not fully understood, kept as " + copy);
            return copy;
        }
    }
    t_Log("keepCopy", "No copy could be written of " + path);
    return {};
}

// The records of the table read with the program's eyes: a name, and an answer of 61 digits.
void checkRecords(DataFileReport& report)
{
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
void checkLoadLocked(const std::string& path, const Bytes& bytes, DataFileReport& report, Reading reading)
{
    report.Found = !bytes.empty();
    if (bytes.empty())
        return;
    checkRecords(report);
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

void applyUnsavedLocked()
{
    for (const Participant& participant : g_unsaved) {
        std::int64_t record = d_SearchUniqueRecord(ParticipantTable, NameField, participant.Name, false);
        if (record < 0)
            record = d_CreateRecord(ParticipantTable);
        d_SetData(ParticipantTable, record, NameField, participant.Name);
        d_SetData(ParticipantTable, record, AttributeField, participant.Answers);
    }
}

int readError(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    ::close(fd);
    return 0;
}

// The file as it is now, with this station's unsaved participants on top. A file that is not there
// (deleted meanwhile) leaves the store alone, so nothing read before is lost. Caller holds g_store
// and, when stations share the file, the save lock.
int reloadLocked()
{
    if (const int code = readError(DataFilePath))
        return code;
    const FileVersion version = versionOf(DataFilePath);
    if (version.Size >= 0 && version == g_seen)
        return 0;
    const Bytes bytes = getbinaryfromfile(DataFilePath);
    if (bytes.empty())
        return 0;
    emptyTableLocked();
    DataFileReport report;
    d_CreateDatabaseFromBinary(bytes, true, &report.Load);
    checkLoadLocked(DataFilePath, bytes, report, Reading::Again);
    applyUnsavedLocked();
    g_seen = version;
    publishStoredParticipants();
    return 0;
}

std::string_view writeReason(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR: return "Der Ordner der Datei existiert nicht.";
    case EACCES:
    case EPERM: return "Keine Berechtigung zum Schreiben.";
    case EROFS: return "Der Datenträger ist schreibgeschützt.";
    case ENOSPC: return "Auf dem Datenträger ist kein Platz mehr frei.";
    case EDQUOT: return "Das Speicherkontingent ist erschöpft.";
    case EISDIR: return "Unter diesem Namen steht ein Ordner.";
    case EIO: return "Ein-/Ausgabefehler des Datenträgers.";
    default: return {};
    }
}

std::string reasonFor(const WriteOutcome& outcome)
{
    switch (outcome.Refusal) {
    case WriteRefusal::DanglingLink:
        return "Die Datei ist ein Verweis auf eine Datei, die es nicht gibt.";
    case WriteRefusal::ReadOnlyFile:
        return "Die Datei ist schreibgeschützt.";
    case WriteRefusal::None:
        break;
    }
    return saveErrorReason(outcome.Error);
}

SaveOutcome saveLocked()
{
    ensureParticipantTable();
    if (g_copyFailed)
        return { false, "Von der nicht ganz lesbaren Datendatei konnte keine Kopie angelegt werden." };
    std::optional<SaveLock> lock;
    if (g_shared) {
        lock.emplace(DataFilePath, kLockPatience);
        if (lock->state() == LockState::Busy)
            return { false, "Eine andere Station speichert gerade (" + lock->holder() + ")." };
        if (lock->state() == LockState::Held) {
            if (const int code = reloadLocked())
                return { false, "Die Datei kann nicht gelesen werden: " + readErrorReason(code) };
        } else {
            t_Log("saveDataFile", "No working lock any more: saved without merging.");
        }
    }
    const WriteOutcome outcome = writeTextFile(DataFilePath, d_DumpDatabase(true, true, false));
    if (outcome.Error != 0)
        return { false, reasonFor(outcome) };
    g_unsaved.clear();
    g_seen = versionOf(DataFilePath);
    return { true, {} };
}

std::string permissionNotice(const std::string& what, const std::string& path)
{
    struct stat info {};
    if (::stat(path.empty() ? "." : path.c_str(), &info) != 0 || (info.st_mode & (S_IRGRP | S_IROTH)) == 0)
        return {};
    char mode[8] {};
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return "Hinweis: Andere Benutzer können " + what + " lesen (Rechte " + mode + ").";
}

// Lines of at most 79 characters, broken at blanks, for the 80 columns of the screen.
void addWrapped(const std::string& text, std::vector<std::string>& lines)
{
    constexpr std::int64_t kWidth = 79;
    std::string rest = text;
    while (t_Length(rest) > kWidth) {
        const std::string head = t_Mid(rest, 1, kWidth + 1);
        const auto blank = head.rfind(' ');
        const std::size_t cut = blank == std::string::npos || blank == 0 ? t_Mid(rest, 1, kWidth).size() : blank;
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(cut + (blank == std::string::npos || blank == 0 ? 0 : 1));
    }
    lines.push_back(rest);
}

std::string count(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void describeReport(const DataFileReport& report, std::vector<std::string>& lines)
{
    if (report.understood())
        return;
    std::vector<std::string> problems;
    const LoadReport& load = report.Load;
    if (load.UnreadableLines > 0)
        problems.push_back(count(load.UnreadableLines, "unlesbare Zeile", "unlesbare Zeilen") + " (ab Zeile "
                           + std::to_string(load.FirstUnreadableLine) + ")");
    if (load.MissingTableLine)
        problems.push_back("die Tabellenzeile fehlt");
    if (load.ShortRecords > 0)
        problems.push_back(count(load.ShortRecords, "unvollständiger Eintrag", "unvollständige Einträge"));
    if (load.Latin1Values > 0)
        problems.push_back(count(load.Latin1Values, "Text nicht in UTF-8", "Texte nicht in UTF-8")
                           + " (als Latin-1 gelesen)");
    if (report.NamelessRecords > 0)
        problems.push_back(count(report.NamelessRecords, "Eintrag ohne Namen", "Einträge ohne Namen"));
    if (report.BadAnswers > 0)
        problems.push_back(count(report.BadAnswers, "Antwort", "Antworten") + " nicht aus 61 Ziffern");
    std::string joined;
    for (const std::string& problem : problems)
        joined += (joined.empty() ? "" : ", ") + problem;
    addWrapped("Achtung: Die Datendatei war nicht ganz lesbar: " + joined + ".", lines);
    lines.push_back("Gelesen: " + count(load.Lines, "Zeile", "Zeilen") + ", "
                    + count(load.Records, "Eintrag", "Einträge") + ".");
    if (report.CopyFailed)
        lines.push_back("Es konnte keine Kopie angelegt werden: die Datei wird nicht überschrieben.");
    else
        lines.push_back("Kopie der Datei, wie sie war: " + report.CopyPath);
}

} // namespace

std::vector<std::string> DataFileNotices;

std::vector<std::string> describeLoad(const DataFileReport& report)
{
    std::vector<std::string> lines;
    describeReport(report, lines);
    return lines;
}

DataFileReport loadParticipantFile(const std::string& path)
{
    std::scoped_lock lock(g_store);
    emptyTableLocked();
    Bytes bytes;
    DataFileReport report;
    d_AppendDatabase(path, &report.Load, &bytes);
    checkLoadLocked(path, bytes, report, Reading::AtStart);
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
    std::vector<std::string> lines;
    const Presence presence = announcePresence(DataFilePath);
    {
        SaveLock lock(DataFilePath, std::chrono::seconds(2));
        g_shared = presence.Works && lock.state() != LockState::Unsupported;
        // Under the lock no other station is half way through a save: what is left is stale.
        if (lock.state() != LockState::Busy)
            removeStaleTemporaries(DataFilePath);
    }
    const DataFileReport report = loadParticipantFile(loadPath);
    if (g_shared && presence.OthersPresent)
        lines.push_back("Hinweis: Eine andere Station hat diese Datendatei ebenfalls geöffnet.");
    if (!g_shared) {
        lines.push_back("Achtung: Die Datendatei kann hier nicht gesperrt werden. Nur eine Station darf");
        lines.push_back("mit ihr arbeiten; speichern zwei zugleich, gilt nur die letzte Speicherung.");
    }
    describeReport(report, lines);
    for (const std::string& notice : { permissionNotice("die Datendatei", loadPath),
                                       permissionNotice("den Ordner der Datendatei", t_PathDirectory(loadPath)) })
        if (!notice.empty())
            lines.push_back(notice);
    return lines;
}

bool stationsShareTheFile()
{
    std::scoped_lock lock(g_store);
    return g_shared;
}

void refreshFromFile()
{
    std::scoped_lock lock(g_store);
    if (!g_shared)
        return;
    SaveLock saveLock(DataFilePath, kLockPatience);
    if (saveLock.state() != LockState::Held || reloadLocked() != 0)
        t_Log("refreshFromFile", "The data file could not be read again; the list shows this station's view.");
}

std::int64_t storedRecordOf(const std::string& name)
{
    refreshFromFile();
    std::scoped_lock lock(g_store);
    return d_SearchUniqueRecord(ParticipantTable, NameField, name, false);
}

std::int64_t rememberParticipant(const std::string& name, const std::string& answers, bool& isNew)
{
    std::scoped_lock lock(g_store);
    ensureParticipantTable();
    std::erase_if(g_unsaved, [&](const Participant& p) { return lowerText(p.Name) == lowerText(name); });
    g_unsaved.push_back({ name, answers });
    std::int64_t record = d_SearchUniqueRecord(ParticipantTable, NameField, name, false);
    isNew = record < 0;
    if (isNew)
        record = d_CreateRecord(ParticipantTable);
    d_SetData(ParticipantTable, record, NameField, name);
    d_SetData(ParticipantTable, record, AttributeField, answers);
    publishStoredParticipants();
    return record;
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
    for (const Participant& participant : g_unsaved)
        names.push_back(participant.Name);
    return names;
}

bool saveBeforeQuit()
{
    std::scoped_lock lock(g_store);
    if (g_unsaved.empty())
        return true;
    const SaveOutcome outcome = saveLocked();
    if (!outcome.Saved)
        t_Log("saveBeforeQuit", "Not saved: " + outcome.Reason);
    return outcome.Saved;
}

std::string writeEmergencyCopy()
{
    std::scoped_lock lock(g_store);
    const std::string dump = d_DumpDatabase(true, true, false);
    const Bytes bytes(dump.begin(), dump.end());
    const std::string folder = userDataFolder();
    const std::string path = folder.empty() ? std::string() : writeDatedCopy(folder, DataFileName, "Notfall", bytes);
    t_Log("writeEmergencyCopy", path.empty() ? std::string("No emergency copy could be written.")
                                             : "Unsaved participants written to " + path);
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

std::string saveErrorReason(std::int64_t code)
{
    if (const std::string_view reason = writeReason(static_cast<int>(code)); !reason.empty())
        return std::string(reason);
    return std::system_category().message(static_cast<int>(code)) + " (Fehler #" + std::to_string(code) + ")";
}
