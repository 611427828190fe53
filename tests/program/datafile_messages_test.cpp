// The operator's texts about the data file, from reports and codes alone: no file is touched.
#include "app/program/datafile_messages.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(DataFileMessages, AFullyUnderstoodLoadSaysNothing)
{
    // Apart from Found the report keeps its defaults: with nothing counted as damaged, not even
    // the line with the numbers read is expected.
    DataFileReport report;
    report.Found = true;
    EXPECT_TRUE(describeLoad(report).empty());
}

TEST(DataFileMessages, TheLoadReportCountsInGermanAndWrapsAt79Columns)
{
    DataFileReport report;
    report.Load.Lines = 12;
    // One record against twelve lines, so that singular and plural both appear: "12 Zeilen, 1
    // Eintrag".
    report.Load.Records = 1;
    report.Load.UnreadableLines = 2;
    report.Load.FirstUnreadableLine = 7;
    report.Load.ShortRecords = 1;
    report.Load.Latin1Values = 3;
    report.NamelessRecords = 1;
    report.BadAnswers = 2;
    report.CopyPath = "/daten/Kennenlernen-Daten-Kopie-2026-12-18-184012.txt";
    const std::vector<std::string> lines = describeLoad(report);
    ASSERT_EQ(lines.size(), 5u);
    // Joined with single spaces, the three lines must give the sentence back. Where it breaks is
    // left open, but it has to fill exactly three lines.
    EXPECT_EQ(lines[0] + " " + lines[1] + " " + lines[2],
              "Achtung: Die Datendatei war nicht ganz lesbar: 2 unlesbare Zeilen (ab Zeile 7), 1 unvollständiger "
              "Eintrag, 3 Texte nicht in UTF-8 (als Latin-1 gelesen), 1 Eintrag ohne Namen, 2 Antworten nicht "
              "aus 61 Ziffern.");
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_LE(t_Length(lines[k]), 79) << lines[k];
    // The limit of 79 is not checked from here on: the line with the copy has 30 characters before
    // a path of 53, 83 in all, and the path must stay in one piece.
    EXPECT_EQ(lines[3], "Gelesen: 12 Zeilen, 1 Eintrag.");
    EXPECT_EQ(lines[4], "Kopie der Datei, wie sie war: " + report.CopyPath);

    // CopyPath is still set; the failure must win over it and take the last line.
    report.CopyFailed = true;
    EXPECT_EQ(describeLoad(report).back(),
              "Es konnte keine Kopie angelegt werden: die Datei wird nicht überschrieben.");
}

TEST(DataFileMessages, NoticesOfTheFirstScreen)
{
    EXPECT_TRUE(stationNotices(true, false).empty());
    EXPECT_EQ(stationNotices(true, true),
              std::vector<std::string> { "Hinweis: Eine andere Station hat diese Datendatei ebenfalls geöffnet." });
    EXPECT_EQ(stationNotices(false, true).size(), 2u);
    // The mode is passed whole, file type bits included (0100000 file, 040000 folder); the text
    // shows only the permissions. The name goes in as the object of the sentence, hence "den
    // Ordner".
    EXPECT_EQ(permissionNotice("die Datendatei", 0100600), "");
    EXPECT_EQ(permissionNotice("die Datendatei", 0100644),
              "Hinweis: Andere Benutzer können die Datendatei lesen (Rechte 0644).");
    // 0750 gives others nothing; the group's right to read is enough for the notice.
    EXPECT_EQ(permissionNotice("den Ordner der Datendatei", 040750),
              "Hinweis: Andere Benutzer können den Ordner der Datendatei lesen (Rechte 0750).");
}

TEST(DataFileMessages, ReasonsForFailedWritesAndReads)
{
    const struct {
        int Code;
        const char* Reason;
    } cases[] = {
        { ENOENT, "Der Ordner der Datei existiert nicht." },
        { EACCES, "Keine Berechtigung zum Schreiben." },
        { EROFS, "Der Datenträger ist schreibgeschützt." },
        { ENOSPC, "Auf dem Datenträger ist kein Platz mehr frei." },
        { EISDIR, "Unter diesem Namen steht ein Ordner." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveErrorReason(c.Code), c.Reason) << c.Code;
    // Rarer errors in the system's words, with their number.
    EXPECT_NE(saveErrorReason(EBADF).find("(Fehler #" + std::to_string(EBADF) + ")"), std::string::npos);

    // A refusal goes before the error code: EACCES alone would read "Keine Berechtigung zum
    // Schreiben.", ENOENT would blame the folder. With None the code decides.
    EXPECT_EQ(writeFailureReason({ EACCES, WriteWay::Replaced, WriteRefusal::ReadOnlyFile }),
              "Die Datei ist schreibgeschützt.");
    EXPECT_EQ(writeFailureReason({ ENOENT, WriteWay::Replaced, WriteRefusal::DanglingLink }),
              "Die Datei ist ein Verweis auf eine Datei, die es nicht gibt.");
    EXPECT_EQ(writeFailureReason({ ENOSPC, WriteWay::Replaced, WriteRefusal::None }),
              "Auf dem Datenträger ist kein Platz mehr frei.");

    // The same code as in the table above, but worded for reading.
    EXPECT_EQ(readErrorReason(EACCES), "Keine Berechtigung zum Lesen.");
    EXPECT_EQ(unreadableFileReason(EISDIR), "Die Datei kann nicht gelesen werden: Unter diesem Namen steht ein Ordner.");
    EXPECT_EQ(stationBusyReason("anna@pc1"), "Eine andere Station speichert gerade (anna@pc1).");
}
