// The organiser's changes of stored participants (rename, corrected details, removal) stick across
// stations: a station that still holds the old records and saves afterwards, a real process of its
// own, keeps them as this station left them.
#include "app/program/answer_rules.h"
#include "app/program/datafile_access.h"
#include "app/program/state.h"
#include "tests/support/station_process.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"
#include "toolbox/runtime/log.h"

#include <gtest/gtest.h>

namespace {

using programtest::kFileHead;
using programtest::readFile;
using programtest::record;
using programtest::timesIn;
using programtest::StationProcess;

// The fixture gives each test its own folder with three stored participants and lets this process
// open the file, so the station starts with those records in memory. DataFilePath and LogLevel are
// globals, which is why SetUp sets them again for each test.
class Manage : public testing::Test {
protected:
    void SetUp() override
    {
        LogLevel = 0;
        programtest::writeFile(folder.file(), three::kDataFile);
        DataFilePath = folder.file();
        openDataFile(DataFilePath);
        // A fatal failure here keeps the test body from running: the cases below only mean
        // something when stations share the file.
        ASSERT_TRUE(stationsShareTheFile());
    }
    programtest::TempFolder folder;
};

TEST_F(Manage, ARemovalAndARenameStayWhenAnotherStationSavesAfterwards)
{
    // The other station starts before the two changes and so holds the records as they were, but
    // it saves after them. It must not bring back Bernd or Anna's old name, and its own "P 1" has
    // to arrive as well.
    StationProcess other({ DataFilePath, "P", "1", "--wait" });
    EXPECT_EQ(removeParticipant("bernd christ").Result, ChangeResult::Done);
    EXPECT_EQ(renameParticipant(three::kAnnaName, "Anna Bergmann").Result, ChangeResult::Done);
    ASSERT_EQ(other.saveNow(), 0);

    const std::string content = readFile(DataFilePath);
    EXPECT_EQ(timesIn(content, "P 1"), 1);
    EXPECT_EQ(timesIn(content, three::kBerndName), 0);
    EXPECT_EQ(timesIn(content, three::kAnnaName), 0);
    EXPECT_EQ(timesIn(content, "Anna Bergmann"), 1);
    // The renamed participant keeps her place and her answers.
    EXPECT_EQ(content.substr(0, kFileHead.size() + record(1, "Anna Bergmann", three::kAnnaAnswers).size()),
              kFileHead + record(1, "Anna Bergmann", three::kAnnaAnswers));
    EXPECT_TRUE(unsavedParticipants().empty());
}

// SetUp left Carl in this station's memory, yet the file decides: he is gone from it, so removal
// and rename report NotStored. Dora is known from the file alone and still blocks her name, in
// capitals too.
TEST_F(Manage, ChangesAreCheckedAgainstTheFileAsItIsNow)
{
    // Another station removed Carl and stored Dora meanwhile.
    programtest::writeFile(DataFilePath, kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers)
                                             + record(2, three::kBerndName, three::kBerndAnswers)
                                             + record(3, "Dora Eck", three::kCarlAnswers));
    EXPECT_EQ(removeParticipant(three::kCarlName).Result, ChangeResult::NotStored);
    EXPECT_EQ(renameParticipant(three::kCarlName, "Carl Dornbusch").Result, ChangeResult::NotStored);
    EXPECT_EQ(renameParticipant(three::kAnnaName, "DORA ECK").Result, ChangeResult::NameTaken);
    // Only the letter case of one's own name may change.
    EXPECT_EQ(renameParticipant(three::kAnnaName, "ANNA BERG").Result, ChangeResult::Done);
    const std::string content = readFile(DataFilePath);
    EXPECT_EQ(timesIn(content, three::kCarlName), 0);
    EXPECT_EQ(timesIn(content, "Carl Dornbusch"), 0);
    EXPECT_EQ(timesIn(content, "Dora Eck"), 1);
    EXPECT_EQ(timesIn(content, "ANNA BERG"), 1);
}

TEST_F(Manage, CorrectedDetailsKeepTheRatingsTheFileHasNow)
{
    // The details come from the record as this station knew it, with ratings of 4. The file's
    // record is replaced below before the change is made, so the change has to combine both.
    Details details = detailsOf(three::kCarlAnswers);
    details[static_cast<std::size_t>(Detail::Height)] = 181;
    details[static_cast<std::size_t>(Detail::WishOtherSex)] = 1;
    // Carl answered the statements again at another station meanwhile: all 2 now.
    const std::string reentered = three::kCarlAnswers.substr(0, 20) + std::string(38, '2') + "100";
    programtest::writeFile(DataFilePath, kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers)
                                             + record(2, three::kBerndName, three::kBerndAnswers)
                                             + record(3, three::kCarlName, reentered));
    ASSERT_EQ(changeParticipantDetails(three::kCarlName, details).Result, ChangeResult::Done);
    // Height 175 became 181 and the last wish went from 0 to 1, while the 38 ratings are the
    // file's 2s and not the 4s of the record the details came from.
    EXPECT_EQ(readFile(DataFilePath), kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers)
                                          + record(2, three::kBerndName, three::kBerndAnswers)
                                          + record(3, three::kCarlName, "20000229023181080222" + std::string(38, '2') + "101"));
}

TEST_F(Manage, AChangeThatCouldNotBeSavedIsKeptForTheNextSave)
{
    // A read-only data file refuses the save for now.
    ::chmod(DataFilePath.c_str(), 0400);
    const ChangeOutcome outcome = removeParticipant(three::kBerndName);
    EXPECT_EQ(outcome.Result, ChangeResult::NotSaved);
    EXPECT_FALSE(outcome.Reason.empty());
    // The removal waits in memory, marked by the suffix, until a save succeeds.
    EXPECT_EQ(unsavedParticipants(), (std::vector<std::string> { three::kBerndName + " (entfernt)" }));
    ::chmod(DataFilePath.c_str(), 0600);
    // Meanwhile someone else stored Dora; the next save keeps her and still removes Bernd.
    programtest::writeFile(DataFilePath, three::kDataFile + record(4, "Dora Eck", three::kAnnaAnswers));
    // The file written just before holds Bernd again, so the save has to apply the pending removal
    // to what the file contains now, not just write out this station's list.
    ASSERT_TRUE(saveDataFile().Saved);
    const std::string content = readFile(DataFilePath);
    EXPECT_EQ(timesIn(content, three::kBerndName), 0);
    EXPECT_EQ(timesIn(content, "Dora Eck"), 1);
    EXPECT_EQ(timesIn(content, three::kCarlName), 1);
}

// Emil exists only in memory throughout: the rename is applied to the unsaved entry although its
// save fails, which is why the removal then finds "emil finke". The save that succeeds at last
// leaves the file exactly as it began.
TEST(ManageOrder, AParticipantEnteredAndRemovedBeforeASaveNeverReachesTheFile)
{
    LogLevel = 0;
    programtest::TempFolder folder;
    programtest::writeFile(folder.file(), three::kDataFile);
    DataFilePath = folder.file();
    openDataFile(DataFilePath);
    ::chmod(DataFilePath.c_str(), 0400);
    bool isNew = false;
    rememberParticipant("Emil Fink", three::kCarlAnswers, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(renameParticipant("Emil Fink", "Emil Finke").Result, ChangeResult::NotSaved);
    EXPECT_EQ(removeParticipant("emil finke").Result, ChangeResult::NotSaved);
    ::chmod(DataFilePath.c_str(), 0600);
    ASSERT_TRUE(saveDataFile().Saved);
    EXPECT_EQ(readFile(DataFilePath), three::kDataFile);
}

} // namespace
