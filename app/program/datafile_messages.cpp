/*
 * Turns load counts, errno values, refusals and lock states into German sentences for the
 * operator. Reasons are built in layers: a refusal is worded first, then an errno with wording of
 * its own, and what remains gets the system's message with its number. Writing and reading have
 * separate errno tables, because the same code needs a different sentence in each case. Longer
 * notices embed these reasons, so a change to one reason shows up in several messages. No state is
 * kept between calls, and a notice with nothing to tell comes back as an empty string or an empty
 * list.
 */
#include "app/program/datafile_messages.h"

#include "toolbox/runtime/strings.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace {

// Gives an empty view for a code without wording of its own, which is how saveErrorReason knows to
// fall back to the system's message. The views point at string literals, so they stay valid after
// the return.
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

// Lines of at most 79 characters, broken at blanks, for the 80 columns of the screen.
void addWrapped(const std::string& text, std::vector<std::string>& lines)
{
    constexpr std::int64_t kWidth = 79;
    std::string rest = text;
    while (t_Length(rest) > kWidth) {
        // One character more than a line holds, so that a blank directly behind a full line is
        // found: with 79 letters, a blank and more text, the blank is character 80 and all 79
        // letters stay on the line.
        const std::string head = t_Mid(rest, 1, kWidth + 1);
        const auto blank = head.rfind(' ');
        // Without a blank, or with one only at the very start, the line is cut hard after 79
        // characters; cutting at a leading blank would give an empty line. The size of the
        // 79-character piece is taken because substr counts bytes, and an umlaut takes two in
        // UTF-8.
        const std::size_t cut = blank == std::string::npos || blank == 0 ? t_Mid(rest, 1, kWidth).size() : blank;
        lines.push_back(rest.substr(0, cut));
        // The blank at a break is dropped, since the line end replaces it; a hard cut drops
        // nothing.
        rest = rest.substr(cut + (blank == std::string::npos || blank == 0 ? 0 : 1));
    }
    // The remainder is added even when it is empty, so an empty text still gives one line.
    lines.push_back(rest);
}

// Only exactly 1 takes the singular; 0 takes the plural.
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

std::vector<std::string> screenLines(const std::string& text)
{
    std::vector<std::string> lines;
    addWrapped(text, lines);
    return lines;
}

// Tells only what was found in the content. ReadError and ReadRefusal are not looked at here;
// readFailureReason words those.
std::vector<std::string> describeLoad(const DataFileReport& report)
{
    std::vector<std::string> lines;
    describeReport(report, lines);
    return lines;
}

// The two notices exclude each other: othersPresent counts only when the file is shared, and
// without a lock the warning appears whether or not another station was seen.
std::vector<std::string> stationNotices(bool shared, bool othersPresent)
{
    std::vector<std::string> lines;
    if (shared && othersPresent)
        lines.push_back("Hinweis: Eine andere Station hat diese Datendatei ebenfalls geöffnet.");
    if (!shared) {
        lines.push_back("Achtung: Die Datendatei kann hier nicht gesperrt werden. Nur eine Station darf");
        lines.push_back("mit ihr arbeiten; speichern zwei zugleich, gilt nur die letzte Speicherung.");
    }
    return lines;
}

// Only the read bits of group and others count, so 0620 gives no notice while 0640 does.
std::string permissionNotice(const std::string& what, unsigned mode)
{
    if ((mode & (S_IRGRP | S_IROTH)) == 0)
        return {};
    char digits[8] {};
    // The mask removes the file type bits, so a whole st_mode may be passed: 0100644 is shown as
    // 0644.
    std::snprintf(digits, sizeof digits, "%04o", mode & 07777);
    return "Hinweis: Andere Benutzer können " + what + " lesen (Rechte " + digits + ").";
}

std::string saveErrorReason(std::int64_t code)
{
    if (const std::string_view reason = writeReason(static_cast<int>(code)); !reason.empty())
        return std::string(reason);
    return std::system_category().message(static_cast<int>(code)) + " (Fehler #" + std::to_string(code) + ")";
}

// The refusal is decided before the errno; outcome.Error is used only when there was no refusal.
std::string writeFailureReason(const WriteOutcome& outcome)
{
    switch (outcome.Refusal) {
    case WriteRefusal::DanglingLink:
        return "Die Datei ist ein Verweis auf eine Datei, die es nicht gibt.";
    case WriteRefusal::ReadOnlyFile:
        return "Die Datei ist schreibgeschützt.";
    case WriteRefusal::ForeignLink:
    case WriteRefusal::ForeignFile:
    case WriteRefusal::NotAFile:
        return refusalReason(outcome.Refusal, outcome.Owner);
    case WriteRefusal::None:
        break;
    }
    return saveErrorReason(outcome.Error);
}

// The owner appears only in the two texts about another user's link or file and is ignored for the
// other refusals.
std::string refusalReason(FileRefusal refusal, uid_t owner)
{
    switch (refusal) {
    case FileRefusal::ForeignLink:
        return "Die Datei ist ein Verweis des Benutzers " + userLabel(owner)
            + " in einem Ordner, in den andere schreiben dürfen; ihm wird nicht gefolgt.";
    case FileRefusal::ForeignFile:
        return "Die Datei gehört dem Benutzer " + userLabel(owner)
            + " und liegt in einem Ordner, in den andere schreiben dürfen; sie wird nicht beschrieben.";
    case FileRefusal::NotAFile:
        return "Unter diesem Namen steht keine gewöhnliche Datei (etwa eine Pipe).";
    case FileRefusal::DanglingLink:
        return "Die Datei ist ein Verweis auf eine Datei, die es nicht gibt.";
    case FileRefusal::ReadOnlyFile:
        return "Die Datei ist schreibgeschützt.";
    case FileRefusal::None:
        break;
    }
    return {};
}

// ENOENT has no wording here and would get the system's message.
std::string readErrorReason(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return "Keine Berechtigung zum Lesen.";
    case EISDIR:
        return "Unter diesem Namen steht ein Ordner.";
    case EIO:
        return "Ein-/Ausgabefehler des Datenträgers.";
    case ENXIO:
        return "Unter diesem Namen steht keine gewöhnliche Datei (etwa eine Pipe).";
    default:
        return std::system_category().message(code) + " (Fehler #" + std::to_string(code) + ")";
    }
}

std::string copyMissingReason()
{
    return "Von der nicht ganz lesbaren Datendatei konnte keine Kopie angelegt werden.";
}

std::string stationBusyReason(const std::string& holder)
{
    return "Eine andere Station speichert gerade (" + holder + ").";
}

std::string unreadableFileReason(int code)
{
    return "Die Datei kann nicht gelesen werden: " + readErrorReason(code);
}

// A refusal takes precedence over the code, which is then not shown at all.
std::string readFailureReason(int code, FileRefusal refusal, uid_t owner)
{
    return refusal != FileRefusal::None ? refusalReason(refusal, owner) : readErrorReason(code);
}

std::string unreadBeforeSaveReason(int code, FileRefusal refusal, uid_t owner)
{
    return "Die Datei kann nicht gelesen werden: " + readFailureReason(code, refusal, owner)
        + " Sie wird erst wieder beschrieben, wenn sie gelesen werden kann.";
}

std::string unreadAgainNotice(int code, FileRefusal refusal, uid_t owner)
{
    return "Achtung: Die Datendatei kann gerade nicht gelesen werden: " + readFailureReason(code, refusal, owner)
        + " Gezeigt wird der Stand dieser Station.";
}

std::string renamedLabel(const std::string& name, const std::string& newName)
{
    return name + " → " + newName;
}

std::string detailsChangedLabel(const std::string& name)
{
    return name + " (Angaben geändert)";
}

std::string removedLabel(const std::string& name)
{
    return name + " (entfernt)";
}

std::string lockWaitMessage(const std::string& holder)
{
    return "Eine andere Station speichert gerade" + (holder.empty() ? std::string() : " (" + holder + ")")
        + ". Bitte warten …";
}

// noLock is tested first, because lockFileError then explains why there was no lock. Otherwise 0
// means the lock file worked, and another code means that the folder's lock was used instead.
std::string lockNotice(int lockFileError, bool noLock, const std::string& lockPath)
{
    if (noLock)
        return "Achtung: Beim Speichern war keine Sperre zu haben (" + readErrorReason(lockFileError)
            + "). Die Datei wurde vorher neu gelesen; speichert eine andere Station im selben Augenblick, "
              "kann ein Teilnehmer fehlen.";
    if (lockFileError == 0)
        return {};
    std::string what;
    switch (lockFileError) {
    case ELOOP: what = "ist ein Verweis"; break;
    case EISDIR: what = "ist ein Ordner"; break;
    case ENXIO: what = "ist keine gewöhnliche Datei"; break;
    default: what = "kann nicht benutzt werden (" + readErrorReason(lockFileError) + ")"; break;
    }
    return "Hinweis: Die Sperrdatei " + lockPath + " " + what
        + ". Gespeichert wurde unter der Sperre des Ordners; bitte die Sperrdatei entfernen lassen.";
}

std::string ownerNotice(uid_t owner, uid_t us)
{
    if (owner == us)
        return {};
    return "Hinweis: Die Datendatei gehört dem Benutzer " + userLabel(owner) + ", nicht " + userLabel(us) + ".";
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new KeptFile value; the return behind it serves values outside the enumeration.
std::string keptFileReason(KeptFile why)
{
    switch (why) {
    case KeptFile::Link: return "ein Verweis, nicht die Datei selbst";
    case KeptFile::NotAFile: return "keine gewöhnliche Datei";
    case KeptFile::NoLongerAFile: return "keine gewöhnliche Datei mehr";
    case KeptFile::Changed: return "seit dem Schreiben verändert oder ersetzt";
    }
    return {};
}

// The text contains a line break of its own. addWrapped breaks only at blanks and would count that
// break as an ordinary character.
std::string eraseNotAFileReason(const std::string& dataPath)
{
    return "Die Datendatei ist keine gewöhnliche Datei (ein Verweis oder ein Gerät): " + dataPath
        + "\nBitte die Datei selbst angeben.";
}

std::string eraseOthersPresentReason()
{
    return "Eine andere Station hat diese Datendatei geöffnet. Bitte das Programm dort zuerst beenden.";
}

std::string erasePresenceUnknownReason(int code)
{
    return "Es lässt sich nicht feststellen, ob eine andere Station die Datendatei geöffnet hat: "
        + saveErrorReason(code);
}

// The sentences run on from one element to the next, so the lines must be shown together and in
// this order.
std::vector<std::string> eraseLimits()
{
    return {
        "Gelöscht ist nicht überschrieben: Auf einer SSD, einem Speicherstick oder einem Dateisystem mit",
        "Kopien beim Schreiben (btrfs, ZFS) und in Sicherungen können die Daten noch lesbar sein.",
        "Gedruckte Karten, weitergegebene oder anderswohin kopierte Dateien und Verläufe der",
        "Zwischenablage sind nicht erfasst: Sie müssen von Hand vernichtet werden.",
    };
}
