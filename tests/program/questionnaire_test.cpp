// The questionnaire's set-up, the statement list and where the data file goes.
#include "app/program/datafile_place.h"
#include "app/program/questionnaire.h"
#include "app/program/state.h"
#include "store/store.h"
#include "tests/program/statement_texts.h"
#include "tests/support/stored_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using programtest::TempFolder;

// Table and field indexes start at 0; the participant table gets 0 only if no other table was set
// up earlier in the process.
TEST(Questionnaire, FirstStartWithoutDataFile)
{
    TempFolder folder;
    DataFilePath = (folder.path / "Kennenlernen-Daten.txt").string();
    SetUpQuestionnaire();
    EXPECT_EQ(ParticipantTable, 0);
    EXPECT_EQ(NameField, 0);
    EXPECT_EQ(AttributeField, 1);
    EXPECT_EQ(Tables.at(0).TableID, "Kennenlernen");
    EXPECT_EQ(d_GetFieldIndexI(0, "Attribute"), 1);
    EXPECT_EQ(ParticipantCount, 0);

    ASSERT_EQ(DataCount, 38);
    // Positions start at 1 and each read moves on by one, so 38 reads leave the pointer at 39. The
    // read after the last item gives an empty string and moves it no further.
    DataPointer = 1;
    for (const std::string_view statement : programtest::kStatementTexts)
        EXPECT_EQ(ReadDataItem(), statement);
    EXPECT_EQ(ReadDataItem(), "");
    EXPECT_EQ(DataPointer, 39);
}

TEST(Questionnaire, StoredParticipantsAreAppended)
{
    TempFolder folder;
    DataFilePath = (folder.path / "Kennenlernen-Daten.txt").string();
    // Twenty digits of personal data, 38 statements and three wishes make 61. The first part reads
    // 1985 04 03, then 1, 2, 1, then 168 and 059, then 2, 3, 4, in the order answersOf builds.
    const std::string answers = "19850403121168059234" + std::string(38, '3') + "011";
    programtest::writeFile(DataFilePath, programtest::kFileHead + programtest::record(1, "Anna Berg", answers) +
                                             programtest::record(2, "Jörg Öztürk", answers));
    SetUpQuestionnaire();
    EXPECT_EQ(ParticipantCount, 2);
    // Records count from 1, unlike tables and fields, so record 2 is the second one written above.
    EXPECT_EQ(d_GetData(ParticipantTable, 2, NameField), "Jörg Öztürk");
    EXPECT_EQ(d_GetData(ParticipantTable, 1, AttributeField), answers);
}

TEST(Questionnaire, DataItemsSplitAtCommasOutsideQuotes)
{
    // Blanks around an unquoted item go, a comma inside single quotes stays, and the quotes
    // themselves are dropped. An empty string still adds one empty item, hence 3 + 1 = 4. The
    // whole list is compared, so it must be empty when the test starts.
    AddDataItems(" eins , 'zwei, drei',vier");
    AddDataItems("");
    EXPECT_EQ(DataList, (std::vector<std::string> { "eins", "zwei, drei", "vier", "" }));
    EXPECT_EQ(DataCount, 4);
}

TEST(DataFilePlace, NextToTheBundleOrWhereverTold)
{
    TempFolder folder;
    const std::string bundle = (folder.path / "Kennenlernen.app").string();
    const DataFilePlace beside = dataFilePlace("", bundle);
    EXPECT_EQ(beside.Path, (folder.path / "Kennenlernen-Daten.txt").string());
    EXPECT_FALSE(beside.Relocated);

    const DataFilePlace chosen = dataFilePlace("/srv/fest/teilnehmer.txt", bundle);
    EXPECT_EQ(chosen.Path, "/srv/fest/teilnehmer.txt");
    EXPECT_FALSE(chosen.Relocated);
}

TEST(DataFilePlace, AnUnwritableBundleFolderMovesTheFileToTheUserDataFolder)
{
    TempFolder folder;
    // The folder "missing" is never created, so writing there fails even for root, whom removed
    // write permissions would not stop.
    const std::string bundle = (folder.path / "missing" / "Kennenlernen.app").string();

    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);
    const DataFilePlace xdg = dataFilePlace("", bundle);
    EXPECT_EQ(xdg.Path, (folder.path / "xdg" / "kennenlernen" / "Kennenlernen-Daten.txt").string());
    EXPECT_TRUE(xdg.Relocated);
    struct stat info {};
    ASSERT_EQ(::stat((folder.path / "xdg" / "kennenlernen").c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: the owner alone may enter the
    // new folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A relative XDG_DATA_HOME is invalid; HOME's default takes over.
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("HOME", (folder.path / "home").c_str(), 1);
    const DataFilePlace home = dataFilePlace("", bundle);
    EXPECT_EQ(home.Path,
              (folder.path / "home" / ".local" / "share" / "kennenlernen" / "Kennenlernen-Daten.txt").string());
    EXPECT_TRUE(fs::is_directory(folder.path / "home" / ".local" / "share" / "kennenlernen"));
}

TEST(DataFilePlace, AnInstalledProgramKeepsItsDataInTheUserDataFolderEvenWhereItCouldWrite)
{
    TempFolder folder;
    const fs::path bundle = folder.path / "lib" / "kennenlernen";
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);
    const std::string userFile = (folder.path / "xdg" / "kennenlernen" / "Kennenlernen-Daten.txt").string();
    // An ofstream creates files but no folders, so the bundle must exist before the marker is
    // written into it.
    fs::create_directories(bundle / "Contents");
    // A build tree (or a copy of it) keeps the file beside the bundle; --help names the same file.
    EXPECT_EQ(defaultDataFilePath(bundle.string()), (folder.path / "lib" / "Kennenlernen-Daten.txt").string());
    EXPECT_EQ(dataFilePlace("", bundle.string()).Path, (folder.path / "lib" / "Kennenlernen-Daten.txt").string());

    std::ofstream(bundle / kInstalledMarker) << "installed\n";
    EXPECT_EQ(defaultDataFilePath(bundle.string()), userFile);
    // This check has to come before the next dataFilePlace call, which does create the user's
    // folder; defaultDataFilePath merely works out the name.
    EXPECT_FALSE(fs::exists(folder.path / "xdg")) << "--help creates nothing";
    const DataFilePlace installed = dataFilePlace("", bundle.string());
    EXPECT_EQ(installed.Path, userFile);
    EXPECT_TRUE(installed.Relocated);
    EXPECT_TRUE(installed.ReadOnlyOriginal.empty());
    EXPECT_EQ(dataFilePlace("/srv/eigene.txt", bundle.string()).Path, "/srv/eigene.txt");

    // A file an earlier version left beside the installed bundle is read until the user's own exists.
    const fs::path left = folder.path / "lib" / "Kennenlernen-Daten.txt";
    std::ofstream(left) << "T0          :Kennenlernen\r";
    EXPECT_EQ(dataFilePlace("", bundle.string()).ReadOnlyOriginal, left.string());
    // The write succeeds because dataFilePlace has already made the folder. Now both files exist
    // and the user's own wins, so no original is reported.
    std::ofstream(userFile) << "T0          :Kennenlernen\r";
    EXPECT_TRUE(dataFilePlace("", bundle.string()).ReadOnlyOriginal.empty());
}

TEST(DataFilePlace, AFileNamedInTheUserDataFolderIsToldAsMoved)
{
    TempFolder folder;
    const std::string bundle = (folder.path / "Kennenlernen.app").string();
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg/").c_str(), 1);
    const std::string userFile = (folder.path / "xdg" / "kennenlernen" / "Kennenlernen-Daten.txt").string();
    // XDG_DATA_HOME ends in a slash here while the named path has no doubled one, so the
    // comparison must not depend on how the folder is spelled.
    const DataFilePlace named = dataFilePlace(userFile, bundle);
    EXPECT_EQ(named.Path, userFile);
    EXPECT_TRUE(named.Relocated);
    // One level higher, outside the kennenlernen folder, the same file name counts as an ordinary
    // choice.
    EXPECT_FALSE(dataFilePlace((folder.path / "xdg" / "Kennenlernen-Daten.txt").string(), bundle).Relocated);
}

TEST(DataFilePlace, OverrideIsResolvedOnFirstUse)
{
    // ProgramRun hands over its data file through this same override before it starts MainRoutine.
    setDataFileOverride("/tmp/elsewhere.txt");
    EXPECT_FALSE(resolveDataFilePath());
    EXPECT_EQ(DataFilePath, "/tmp/elsewhere.txt");
}

} // namespace
