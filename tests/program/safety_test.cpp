// Nothing lost, and the operator told: files that went through editors and other systems, a
// damaged file, a full disk, the end of the program, a read-only file next to the application.
#include "app/program/datafile_access.h"
#include "app/program/datafile_place.h"
#include "app/program/state.h"
#include "tests/program/program_run.h"
#include "store/store.h"
#include "tests/support/scratch_system.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"
#include "toolbox/runtime/log.h"

#include "toolbox/runtime/filelock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using programtest::Answers;
using programtest::kFileHead;
using programtest::ProgramRun;
using programtest::questionnaireKeys;
using programtest::readFile;
using programtest::record;

// Typed as an operator would, without leading zeros; the stored form pads month and weight, so it
// starts 19900615, 1, 2, 1, 170, 060.
const Answers kDora { "Dora", "Eck", "1990", "6", "15", "1", "2", "1", "170", "60", "2", "3", "4",
                      std::string(38, '2'), "001" };
const std::string kDoraName = "Dora Eck";

// The screen is joined line by line, so the text looked for has to stand on one screen line; a
// message that wraps is found just by its parts.
bool onScreen(const ProgramRun& run, const std::string& text)
{
    return run.screen().find(text) != std::string::npos;
}

std::string twentyParticipants()
{
    std::string content = kFileHead;
    for (int i = 1; i <= 20; ++i)
        content += record(i, "Gast Nummer" + std::to_string(i), three::kAnnaAnswers);
    return content;
}

// The stored form ends lines with a bare carriage return, so replacing each one turns it into the
// file an editor on another system would leave.
std::string withLineEnds(const std::string& text, const std::string& ends)
{
    std::string out;
    for (const char c : text)
        out += c == '\r' ? ends : std::string(1, c);
    return out;
}

unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Recognises the copies by "-Kopie-" in the name, so the data file beside them is not counted.
std::vector<fs::path> copiesIn(const fs::path& folder)
{
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find("-Kopie-") != std::string::npos)
            copies.push_back(entry.path());
    return copies;
}

// Each run is a program of its own, as the process-wide state demands.
struct EditedFile {
    const char* name;
    std::string content;
    friend void PrintTo(const EditedFile& file, std::ostream* out) { *out << file.name; }
};

class EditedFiles : public testing::TestWithParam<EditedFile> { };

TEST_P(EditedFiles, ReadCompletelyAndSavedBackInTheStoredForm)
{
    programtest::TempFolder folder;
    const std::string original = GetParam().content;
    programtest::writeFile(folder.file(), original);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    EXPECT_FALSE(onScreen(run, "Achtung")) << run.screen();
    run.type("\r\r" + questionnaireKeys(kDora) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Bitte den 22. Teilnehmer eingeben.")) << run.screen();
    EXPECT_EQ(readFile(folder.file()), twentyParticipants() + record(21, kDoraName, programtest::answersOf(kDora)));
    EXPECT_TRUE(copiesIn(folder.path).empty());
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, EditedFiles,
    testing::Values(EditedFile { "CRLF", withLineEnds(twentyParticipants(), "\r\n") },
                    EditedFile { "LF", withLineEnds(twentyParticipants(), "\n") },
                    EditedFile { "BOM", "\xEF\xBB\xBF" + withLineEnds(twentyParticipants(), "\r\n") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedFile, IsCopiedFirstAndTheFirstScreenSaysWhatWasWrong)
{
    programtest::TempFolder folder;
    // A Latin-1 name from an old editor, a line nobody can read, and a record cut short at the end.
    const std::string damaged = kFileHead + record(1, "J\xF6rg M\xFCller", three::kAnnaAnswers)
        + "Notiz: bitte nicht l\xF6schen\r" + record(2, three::kBerndName, three::kBerndAnswers)
        + "R3\r f0        S:Carl Dorn\r";
    programtest::writeFile(folder.file(), damaged);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Achtung: Die Datendatei war nicht ganz lesbar: 1 unlesbare Zeile (ab Zeile 7)"))
        << run.screen();
    EXPECT_TRUE(onScreen(run, "1 unvollständiger Eintrag")) << run.screen();
    EXPECT_TRUE(onScreen(run, "1 Text nicht in UTF-8 (als Latin-1 gelesen)")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Gelesen: 12 Zeilen, 3 Einträge.")) << run.screen();

    const auto copies = copiesIn(folder.path);
    ASSERT_EQ(copies.size(), 1u);
    // Byte for byte, Latin-1 letters included: the copy is taken before anything is converted.
    EXPECT_EQ(readFile(copies[0].string()), damaged);
    EXPECT_EQ(modeOf(copies[0]), 0600u);
    EXPECT_TRUE(onScreen(run, "Kopie der Datei, wie sie war: ")) << run.screen();

    run.type("L");
    ASSERT_TRUE(run.settle());
    // The Latin-1 name is shown and stored as UTF-8 from now on, and the entry without answers
    // keeps its name.
    EXPECT_TRUE(onScreen(run, "Jörg Müller")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Carl Dorn")) << run.screen();

    // The save goes on with what could be read, and the copy stays as it was.
    run.type("\r\r" + questionnaireKeys(kDora) + "n");
    ASSERT_TRUE(run.settle());
    const std::string saved = readFile(folder.file());
    EXPECT_NE(saved.find("Jörg Müller"), std::string::npos);
    EXPECT_NE(saved.find(three::kBerndName), std::string::npos);
    EXPECT_NE(saved.find(kDoraName), std::string::npos);
    // Saving over a damaged file must not make a second copy, nor touch the first.
    EXPECT_EQ(copiesIn(folder.path).size(), 1u);
    EXPECT_EQ(readFile(copies[0].string()), damaged);
}

TEST(FullDisk, GoingOnKeepsTheParticipantAndTheEvaluationSavesItFirst)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "mounting the small disk needs root";
    programtest::TempFolder folder;
    const fs::path diskPath = folder.path / "disk";
    auto disk = scratch::smallDisk(diskPath.string(), 32);
    ASSERT_TRUE(disk->mounted);
    const std::string data = (diskPath / "Kennenlernen-Daten.txt").string();
    const std::string stored = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers);
    programtest::writeFile(data, stored);
    // Fill the disk to the last byte.
    {
        std::ofstream filler(diskPath / "voll", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }

    ProgramRun run(data, folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("\r\r" + questionnaireKeys(kDora) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Grund: Auf dem Datenträger ist kein Platz mehr frei.")) << run.screen();
    EXPECT_EQ(readFile(data), stored);

    run.type("o");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Bitte den 3. Teilnehmer eingeben.")) << run.screen();
    EXPECT_EQ(unsavedParticipants(), std::vector<std::string> { kDoraName });

    // The disk has room again; Esc saves before it evaluates.
    fs::remove(diskPath / "voll");
    run.type("\x1bj");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Auswertung für " + kDoraName)) << run.screen();
    EXPECT_EQ(readFile(data), stored + record(2, kDoraName, programtest::answersOf(kDora)));
    EXPECT_TRUE(unsavedParticipants().empty());
    disk->unmount();
}

TEST(ProgramEnd, UnsavedParticipantsAreSavedOrGoToAnEmergencyCopy)
{
    programtest::TempFolder folder;
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);
    const fs::path missing = folder.path / "fehlt";
    // The folder does not exist yet, which makes the first save fail without root rights or a full
    // disk. This test calls the program's parts directly, so no program thread is running.
    DataFilePath = (missing / "Kennenlernen-Daten.txt").string();
    openDataFile(DataFilePath);
    bool isNew = false;
    rememberParticipant(kDoraName, programtest::answersOf(kDora), isNew);
    EXPECT_TRUE(isNew);
    EXPECT_FALSE(saveBeforeQuit());
    EXPECT_EQ(unsavedParticipants(), std::vector<std::string> { kDoraName });

    // An empty result would mean that no copy could be written. The copy has the form of a data
    // file, so it can be read as one.
    const std::string emergency = writeEmergencyCopy();
    ASSERT_FALSE(emergency.empty());
    EXPECT_EQ(fs::path(emergency).parent_path(), folder.path / "xdg" / "kennenlernen");
    EXPECT_NE(fs::path(emergency).filename().string().find("Kennenlernen-Daten-Notfall-"), std::string::npos);
    EXPECT_EQ(modeOf(emergency), 0600u);
    EXPECT_EQ(readFile(emergency), kFileHead + record(1, kDoraName, programtest::answersOf(kDora)));

    // With the folder there, the second attempt succeeds. The emergency copy did not count as a
    // save: Dora still reaches the real file.
    fs::create_directory(missing);
    EXPECT_TRUE(saveBeforeQuit());
    EXPECT_TRUE(unsavedParticipants().empty());
    EXPECT_EQ(readFile(DataFilePath), kFileHead + record(1, kDoraName, programtest::answersOf(kDora)));
}

TEST(ReadOnlyOriginal, IsLoadedAndTheSavesGoToTheUserDataFolder)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "the read-only mount needs root";
    programtest::TempFolder folder;
    const fs::path install = folder.path / "install";
    fs::create_directories(install / "Kennenlernen.app");
    const std::string stored = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers);
    programtest::writeFile((install / "Kennenlernen-Daten.txt").string(), stored);
    // The same folder seen through a read-only mount: root could write to a folder that is merely
    // protected by its mode.
    auto view = scratch::readOnlyView(install.string(), (folder.path / "ro").string());
    ASSERT_TRUE(view->mounted);
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);

    const DataFilePlace place = dataFilePlace("", (folder.path / "ro" / "Kennenlernen.app").string());
    EXPECT_TRUE(place.Relocated);
    EXPECT_EQ(place.ReadOnlyOriginal, (folder.path / "ro" / "Kennenlernen-Daten.txt").string());
    EXPECT_EQ(place.Path, (folder.path / "xdg" / "kennenlernen" / "Kennenlernen-Daten.txt").string());

    DataFilePath = place.Path;
    // Loading and saving use different files here: the participants come from the read-only
    // original, while DataFilePath already names the file in the user's folder that the save
    // creates.
    openDataFile(place.loadPath());
    EXPECT_EQ(participantCount(), 1);
    bool isNew = false;
    rememberParticipant(kDoraName, programtest::answersOf(kDora), isNew);
    ASSERT_TRUE(saveDataFile().Saved);
    EXPECT_EQ(readFile(place.Path), stored + record(2, kDoraName, programtest::answersOf(kDora)));
    // Read through the writable path, which shows that the original was left alone and not just
    // hidden.
    EXPECT_EQ(readFile((install / "Kennenlernen-Daten.txt").string()), stored);

    // Once the user's data folder has the file, it is the one read.
    EXPECT_TRUE(dataFilePlace("", (folder.path / "ro" / "Kennenlernen.app").string()).ReadOnlyOriginal.empty());
    view->unmount();
}

TEST(FirstScreen, ADataFileOthersCanReadIsPointedOut)
{
    programtest::TempFolder folder;
    programtest::writeFile(folder.file(), kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers));
    fs::permissions(folder.file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                                       | fs::perms::others_read);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Hinweis: Andere Benutzer können die Datendatei lesen (Rechte 0644).")) << run.screen();
    // The hint is about the file alone; the test's folder must not set off the one about folders.
    EXPECT_FALSE(onScreen(run, "den Ordner der Datendatei")) << run.screen();
    // The mode is the operator's to change.
    EXPECT_EQ(modeOf(folder.file()), 0644u);
}

// Each re-read (every list, name check and save re-reads the file another station may have
// changed) empties the table and reads it again: the store must stay the size one read made it.
TEST(ReReads, LeaveTheStoreWhereOneReadLeftIt)
{
    programtest::TempFolder folder;
    std::string content = kFileHead;
    for (int i = 1; i <= 6000; ++i)
        content += record(i, "Gast Nummer" + std::to_string(i), three::kAnnaAnswers);
    programtest::writeFile(folder.file(), content);
    LogLevel = 0;
    DataFilePath = folder.file();
    openDataFile(DataFilePath);
    ASSERT_TRUE(stationsShareTheFile());
    ASSERT_EQ(participantCount(), 6000);
    const std::int64_t slots = NextDataSlot;
    const std::int64_t capacity = DataCapacity;
    for (int again = 1; again <= 5; ++again) {
        // Another station saved meanwhile: the same participants, in a file written anew.
        fs::remove(folder.file());
        programtest::writeFile(folder.file(), content);
        refreshFromFile();
        ASSERT_EQ(participantCount(), 6000) << again;
        EXPECT_EQ(NextDataSlot, slots) << again;
        EXPECT_EQ(DataCapacity, capacity) << again;
    }
    EXPECT_EQ(currentParticipants().back().Name, "Gast Nummer6000");
}

// The merge of a save takes a name in either Unicode form for the same person: this station's
// participant, entered decomposed, replaces the one another station saved precomposed, and a
// second entry of it here replaces the first.
TEST(Merge, ANameInEitherUnicodeFormIsOnePerson)
{
    programtest::TempFolder folder;
    programtest::writeFile(folder.file(), kFileHead + record(1, "Jos\xC3\xA9 Berg", three::kAnnaAnswers));
    LogLevel = 0;
    DataFilePath = folder.file();
    openDataFile(DataFilePath);
    ASSERT_TRUE(stationsShareTheFile());
    bool isNew = true;
    EXPECT_EQ(rememberParticipant("JOSE\xCC\x81 BERG", three::kBerndAnswers, isNew), 1);
    EXPECT_FALSE(isNew);
    rememberParticipant("Jose\xCC\x81 Berg", three::kCarlAnswers, isNew);
    EXPECT_EQ(unsavedParticipants(), (std::vector<std::string> { "Jose\xCC\x81 Berg" }));
    // Meanwhile another station saved the name once more, precomposed.
    programtest::writeFile(folder.file(), kFileHead + record(1, "Jos\xC3\xA9 Berg", three::kAnnaAnswers)
                                              + record(2, "Dora Eck", three::kBerndAnswers));
    ASSERT_TRUE(saveDataFile().Saved);
    EXPECT_EQ(readFile(folder.file()), kFileHead + record(1, "Jose\xCC\x81 Berg", three::kCarlAnswers)
                                           + record(2, "Dora Eck", three::kBerndAnswers));
}

#ifdef KL_FAULTFS
// A disk that fails reads: the data file is there, and nothing may be written over it until it can
// be read again. Through a real FUSE file system, as a failing share or disk does it.
class ReadErrors : public testing::Test {
protected:
    void SetUp() override
    {
        if (!scratch::isRoot())
            GTEST_SKIP() << "mounting the FUSE file system needs root";
        disk = std::make_unique<scratch::FaultyDisk>((folder.path / "backing").string(), (folder.path / "disk").string());
        ASSERT_TRUE(disk->mounted) << "no FUSE here: /dev/fuse and the right to mount are needed";
        data = disk->file("Kennenlernen-Daten.txt");
        programtest::writeFile(data, stored);
    }
    programtest::TempFolder folder;
    std::unique_ptr<scratch::FaultyDisk> disk;
    std::string data;
    const std::string stored = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers)
        + record(2, three::kBerndName, three::kBerndAnswers);
};

TEST_F(ReadErrors, AtStartTheFileIsNeverSavedOverUntilItCanBeRead)
{
    disk->failReads(EIO, "Kennenlernen-Daten.txt");
    ProgramRun run(data, folder.path.string());
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Die Datendatei kann nicht gelesen werden!")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Grund: Ein-/Ausgabefehler des Datenträgers.")) << run.screen();
    EXPECT_TRUE(onScreen(run, "<W> drücken, um sie erneut zu lesen.")) << run.screen();
    run.type("w");
    ASSERT_TRUE(run.settle());
    EXPECT_FALSE(onScreen(run, "<Esc> für Ende")) << run.screen();

    // O goes on without the stored participants; the save reads first and refuses.
    run.type("o\r\r" + questionnaireKeys(kDora) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Die Daten konnten nicht gespeichert werden!")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Grund: Die Datei kann nicht gelesen werden: Ein-/Ausgabefehler des Datenträgers."))
        << run.screen();
    disk->heal();
    EXPECT_EQ(readFile(data), stored);

    // Readable again: W merges the file's participants with the one entered here.
    run.type("w");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Bitte den 4. Teilnehmer eingeben.")) << run.screen();
    EXPECT_EQ(readFile(data), stored + record(3, kDoraName, programtest::answersOf(kDora)));
    EXPECT_TRUE(copiesIn(folder.path / "backing").empty());
    disk->unmount();
}

TEST_F(ReadErrors, AReReadThatFailsKeepsAnotherStationsParticipants)
{
    ProgramRun run(data, folder.path.string());
    ASSERT_TRUE(run.settle());
    ASSERT_TRUE(onScreen(run, "<Esc> für Ende")) << run.screen();
    // Another station saves Carl; then the disk fails reads.
    const std::string withCarl = stored + record(3, three::kCarlName, three::kCarlAnswers);
    programtest::writeFile(data, withCarl);
    disk->failReads(EIO, "Kennenlernen-Daten.txt");
    run.type("l");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Achtung: Die Datendatei kann gerade nicht gelesen werden:")) << run.screen();
    run.type("\r\r" + questionnaireKeys(kDora) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Grund: Die Datei kann nicht gelesen werden: Ein-/Ausgabefehler")) << run.screen();
    disk->heal();
    EXPECT_EQ(readFile(data), withCarl);
    run.type("w");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(readFile(data), withCarl + record(4, kDoraName, programtest::answersOf(kDora)));
    disk->unmount();
}

// The share stops giving locks while the program runs: the save says so on screen, and still
// reads the file first, so another station's participant stays.
TEST_F(ReadErrors, ASaveWithoutAnyLockSaysSoAndStillMerges)
{
    ProgramRun run(data, folder.path.string());
    ASSERT_TRUE(run.settle());
    ASSERT_TRUE(stationsShareTheFile());
    const std::string withCarl = stored + record(3, three::kCarlName, three::kCarlAnswers);
    programtest::writeFile(data, withCarl);
    disk->failLocks(ENOLCK);
    run.type("\r\r" + questionnaireKeys(kDora) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Achtung: Beim Speichern war keine Sperre zu haben")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Bitte den 5. Teilnehmer eingeben.")) << run.screen();
    disk->heal();
    EXPECT_EQ(readFile(data), withCarl + record(4, kDoraName, programtest::answersOf(kDora)));
    disk->unmount();
}
#endif

// A FIFO in the data file's place would block the program thread for ever in its open.
TEST(OddFiles, AFifoIsRefusedOnTheFirstScreen)
{
    programtest::TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.file().c_str(), 0600), 0);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle(std::chrono::seconds(10))) << "the program thread waits: " << run.screen();
    EXPECT_TRUE(onScreen(run, "Grund: Unter diesem Namen steht keine gewöhnliche Datei (etwa eine Pipe).")) << run.screen();
    run.type("o\r\r" + questionnaireKeys(kDora) + "n");
    ASSERT_TRUE(run.settle(std::chrono::seconds(10))) << run.screen();
    EXPECT_TRUE(onScreen(run, "Die Daten konnten nicht gespeichert werden!")) << run.screen();
    struct stat info {};
    ASSERT_EQ(::lstat(folder.file().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A folder in the lock file's place: the folder's lock stands in, and the operator hears of it.
TEST(DisturbedLock, AFolderInTheLockFilesPlaceIsToldAtTheSave)
{
    programtest::TempFolder folder;
    const std::string stored = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers);
    programtest::writeFile(folder.file(), stored);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    fs::create_directory(saveLockPath(folder.file()));
    run.type("\r\r" + questionnaireKeys(kDora) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Hinweis: Die Sperrdatei " + saveLockPath(folder.file()) + " ist ein Ordner.")) << run.screen();
    EXPECT_EQ(readFile(folder.file()), stored + record(2, kDoraName, programtest::answersOf(kDora)));
}

// A damaged file read at every start is kept once: an identical copy there is enough.
TEST(DamagedFile, IsCopiedOncePerContent)
{
    programtest::TempFolder folder;
    const std::string damaged = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers) + "Notiz\r";
    programtest::writeFile(folder.file(), damaged);
    // Each start a process of its own, as the program's.
    for (int start = 0; start < 3; ++start) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(loadParticipantFile(folder.file()).CopyPath.empty() ? 1 : 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "start " << start;
        EXPECT_EQ(copiesIn(folder.path).size(), 1u) << "start " << start;
    }
    // Another content gets its own copy; the evaluation's load keeps none.
    programtest::writeFile(folder.file(), damaged + "Noch eine Notiz\r");
    EXPECT_TRUE(loadParticipantFile(folder.file(), Copies::None).CopyPath.empty());
    EXPECT_EQ(copiesIn(folder.path).size(), 1u);
    loadParticipantFile(folder.file());
    EXPECT_EQ(copiesIn(folder.path).size(), 2u);
}

// Root with the data file in a folder others may write: a second user's plant is refused by name.
TEST(SharedFolder, APlantedLinkOrFileIsRefusedNamingItsOwner)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "the second user needs root";
    programtest::TempFolder folder;
    const fs::path shared = folder.path / "geteilt";
    ::chmod(folder.path.c_str(), 0755);
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string data = (shared / "Kennenlernen-Daten.txt").string();
    ASSERT_EQ(scratch::runAs(scratch::kNobody, [&] { return ::symlink("/etc/hostname", data.c_str()) == 0 ? 0 : 1; }), 0);
    const std::string system = readFile("/etc/hostname");
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);
    ProgramRun run(data, folder.path.string());
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Die Datendatei kann nicht gelesen werden!")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Verweis des Benutzers nobody (65534)")) << run.screen();
    run.type("o\r\r" + questionnaireKeys(kDora) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Die Daten konnten nicht gespeichert werden!")) << run.screen();
    EXPECT_EQ(readFile("/etc/hostname"), system);
    EXPECT_TRUE(fs::is_symlink(data));
}

TEST(FirstScreen, ADataFileOfAnotherUserIsPointedOutEvenInAPrivateFolder)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "giving the file away needs root";
    programtest::TempFolder folder;
    programtest::writeFile(folder.file(), kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers));
    ASSERT_EQ(::chown(folder.file().c_str(), scratch::kNobody, scratch::kNobody), 0);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Hinweis: Die Datendatei gehört dem Benutzer nobody (65534), nicht root (0).")) << run.screen();
}

// Names edited into the file by hand: the list shows their controls as characters and leaves the
// bidirectional marks out; the file keeps every byte.
TEST(HandEditedNames, CannotSteerOrTurnTheList)
{
    programtest::TempFolder folder;
    const std::string escape = "Eva \x1b[2JEck";
    const std::string turned = "\xE2\x80\xAE" "Fritz Gans";
    const std::string content = kFileHead + record(1, escape, three::kAnnaAnswers) + record(2, turned, three::kBerndAnswers)
        + record(3, three::kCarlName, three::kCarlAnswers);
    programtest::writeFile(folder.file(), content);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("l");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Eva ^[[2JEck")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Fritz Gans")) << run.screen();
    EXPECT_TRUE(onScreen(run, three::kCarlName)) << run.screen();
    EXPECT_EQ(readFile(folder.file()), content);
}

} // namespace
