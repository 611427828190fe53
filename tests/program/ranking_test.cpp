// The ranked result and its CSV: the same scores and exclusions as the evaluation, sorted per
// participant, with ranks, mutual pairs and the star; and the private export file.
#include "app/program/evaluation.h"
#include "app/program/ranking.h"
#include "app/program/state.h"
#include "app/program/stored_participants.h"
#include "tests/program/program_window.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"
#include "toolbox/runtime/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {

// Birth 1 January 1980, 180 cm, 75 kg, Deutsch, income 3, colour 1; the rest as given.
struct Person {
    // Two people with the same digit are of the same sex; the tests below use 1 for the woman.
    char sex = '0';
    char religion = '2';
    // Status 5 is the married one, which the first wish digit can rule out.
    char status = '1';
    // Three digits: a first digit of 0 refuses married partners, a second of 1 demands the same
    // religion, a third of 1 demands the other sex. So "100" accepts everyone, and a test changes
    // just the digit it is about.
    std::string wishes = "100";
    std::string statements = std::string(38, '3');
    std::string answers() const
    {
        // The digits have fixed places: 8 for the birth date, 3 single ones, 3 each for height and
        // weight, 3 single ones, 38 statements and 3 wishes, 61 in all. Statements or wishes of
        // another length would break this layout.
        return std::string("19800101") + sex + religion + "1" + "180" + "075" + status + "3" + "1" + statements
            + wishes;
    }
};

// Indexes count from 0 and must stay below 38. Since the untouched digits are all 3, a changed
// digit adds the square of its distance from 3 to the score against a default Person: '5' adds 4,
// '4' or '2' adds 1.
std::string statementsWith(std::initializer_list<std::pair<int, char>> changes)
{
    std::string statements(38, '3');
    for (const auto& [index, digit] : changes)
        statements[static_cast<std::size_t>(index)] = digit;
    return statements;
}

// A ranked partner with the name in place of the index, so that expected lists can be written out
// and compared as whole vectors through the defaulted operator.
struct Pair {
    std::string partner;
    std::int64_t score;
    std::int64_t rank;
    bool mutual;
    bool starred;
    friend bool operator==(const Pair&, const Pair&) = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of Pair; without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Pair& p)
{
    return out << p.partner << " " << p.score << " #" << p.rank << (p.mutual ? " mutual" : "")
               << (p.starred ? " *" : "");
}

// Keeps the order of the ranking's list, so comparing the result also checks the sorting. Partner
// indexes point into Names, which is in the same order as the participants passed in.
std::vector<Pair> listOf(const Ranking& ranking, std::size_t participant)
{
    std::vector<Pair> pairs;
    for (const RankedPartner& p : ranking.Lists[participant])
        pairs.push_back({ ranking.Names[p.Partner], p.Score, p.Rank, p.Mutual, p.Starred });
    return pairs;
}

std::vector<Participant> threeParticipants()
{
    return { { three::kAnnaName, three::kAnnaAnswers },
             { three::kBerndName, three::kBerndAnswers },
             { three::kCarlName, three::kCarlAnswers } };
}

// The score is the same from both sides, 62 for Anna and Carl in either list, while acceptance is
// judged separately by each side's wishes. That is why a pair can appear in one list and be absent
// from the other.
TEST(Ranking, ThreeParticipantsAsWorkedOutByHand)
{
    const Ranking ranking = rankParticipants(threeParticipants());
    EXPECT_EQ(ranking.Names, (std::vector<std::string> { three::kAnnaName, three::kBerndName, three::kCarlName }));
    // Anna leaves out Bernd (married); Carl accepts anyone, so the pair is mutual.
    EXPECT_EQ(listOf(ranking, 0), (std::vector<Pair> { { three::kCarlName, 62, 1, true, false } }));
    // Bernd lists Anna, who does not want him: one-sided.
    EXPECT_EQ(listOf(ranking, 1), (std::vector<Pair> { { three::kAnnaName, 101, 1, false, false } }));
    // Carl: Anna first; Bernd wants a woman, so he is starred and one-sided.
    EXPECT_EQ(listOf(ranking, 2), (std::vector<Pair> { { three::kAnnaName, 62, 1, true, false },
                                                       { three::kBerndName, 182, 2, false, true } }));
}

TEST(Ranking, SortedByScoreTiesInRecordOrderRankedWithGaps)
{
    // Against the first, each differs only in its statements: S is the sum of the squares.
    const std::vector<Participant> participants {
        { "Null Basis", Person {}.answers() },
        { "Vier Eins", Person { .statements = statementsWith({ { 0, '5' } }) }.answers() },      // 4
        { "Eins Nur", Person { .statements = statementsWith({ { 1, '4' } }) }.answers() },       // 1
        { "Vier Zwei", Person { .statements = statementsWith({ { 2, '1' } }) }.answers() },      // 4
        { "Zwei Mal", Person { .statements = statementsWith({ { 3, '4' }, { 4, '2' } }) }.answers() }, // 2
    };
    // The first list has the scores 1, 2, 4 and 4. Both fours get rank 3, because two partners
    // score lower, and "Vier Eins" stands before "Vier Zwei" because its record comes first.
    const Ranking ranking = rankParticipants(participants);
    EXPECT_EQ(listOf(ranking, 0), (std::vector<Pair> { { "Eins Nur", 1, 1, true, false },
                                                       { "Zwei Mal", 2, 2, true, false },
                                                       { "Vier Eins", 4, 3, true, false },
                                                       { "Vier Zwei", 4, 3, true, false } }));
    // "Vier Eins" against "Vier Zwei": 4 + 4 = 8; against "Eins Nur" 4 + 1 = 5; "Zwei Mal" 4 + 1 + 1 = 6.
    EXPECT_EQ(listOf(ranking, 1), (std::vector<Pair> { { "Null Basis", 4, 1, true, false },
                                                       { "Eins Nur", 5, 2, true, false },
                                                       { "Zwei Mal", 6, 3, true, false },
                                                       { "Vier Zwei", 8, 4, true, false } }));
}

// The chooser turns the other down while the other, with the default wishes, accepts everyone. So
// the chooser's list is empty, and the other's list holds the chooser as a one-sided entry.
TEST(Ranking, EachHardWishLeavesThePartnerOutAndMakesThePairOneSided)
{
    struct Case {
        const char* what;
        Person chooser;
        Person other;
    };
    // Members not named keep Person's defaults. In the second case religion 2 meets 4; in the
    // third both have sex 0, so the wish for the other sex fails without any change to the
    // partner.
    const Case cases[] = {
        { "no married partner", { .wishes = "000" }, { .status = '5' } },
        { "same religion", { .wishes = "110" }, { .religion = '4' } },
        { "other sex", { .wishes = "101" }, {} },
    };
    for (const Case& c : cases) {
        const Ranking ranking = rankParticipants({ { "Wählerin Eins", c.chooser.answers() },
                                                   { "Anderer Zwei", c.other.answers() } });
        EXPECT_TRUE(ranking.Lists[0].empty()) << c.what;
        // An assertion that stops the test, because the next line reads the first element and
        // would run past the end of an empty list.
        ASSERT_EQ(ranking.Lists[1].size(), 1u) << c.what;
        EXPECT_FALSE(ranking.Lists[1][0].Mutual) << c.what;
    }
}

// The star depends on the list it stands in: "Will Frau" has it in the list of the other man but
// not in the woman's, where the sexes differ. He turns the first man down, so that starred entry
// cannot be mutual.
TEST(Ranking, StarMarksASameSexPartnerWhoWantsTheOtherSex)
{
    const Ranking ranking = rankParticipants({ { "Egal Wer", Person { .wishes = "100" }.answers() },
                                               { "Will Frau", Person { .wishes = "101" }.answers() },
                                               { "Eine Frau", Person { .sex = '1', .wishes = "100" }.answers() } });
    ASSERT_EQ(ranking.Lists[0].size(), 2u);
    // Looks the partner up by index, so the test does not depend on which of the two scores
    // better.
    const RankedPartner& willFrau = ranking.Lists[0][0].Partner == 1 ? ranking.Lists[0][0] : ranking.Lists[0][1];
    EXPECT_TRUE(willFrau.Starred);
    EXPECT_FALSE(willFrau.Mutual);
    // The woman is no star for anyone, and "Will Frau" lists only her.
    for (const auto& list : ranking.Lists)
        for (const RankedPartner& p : list)
            EXPECT_EQ(p.Starred, p.Partner == 1 && &list == &ranking.Lists[0]);
    EXPECT_EQ(listOf(ranking, 1).size(), 1u);
    EXPECT_EQ(listOf(ranking, 1)[0].partner, "Eine Frau");
}

TEST(Ranking, NobodyAcceptableAndNobodyAccepting)
{
    // "Nur Fünf" wants religion 5, which nobody else has; nobody single-minded wants "Verheiratet".
    const Ranking ranking = rankParticipants({ { "Nur Fünf", Person { .religion = '5', .wishes = "110" }.answers() },
                                               { "Ist Verheiratet", Person { .status = '5' }.answers() },
                                               { "Nicht Verheiratet", Person { .wishes = "000" }.answers() } });
    EXPECT_TRUE(ranking.Lists[0].empty());
    // An empty list is valid input and gives no recommendations.
    EXPECT_TRUE(recommendations(ranking.Lists[0]).empty());
    // Nobody lists the married man; he lists both, each one-sided.
    EXPECT_TRUE(std::none_of(ranking.Lists.begin(), ranking.Lists.end(), [](const auto& list) {
        return std::any_of(list.begin(), list.end(), [](const RankedPartner& p) { return p.Partner == 1; });
    }));
    ASSERT_EQ(ranking.Lists[1].size(), 2u);
    for (const RankedPartner& p : ranking.Lists[1])
        EXPECT_FALSE(p.Mutual);
    // With no mutual partner at all, the one-sided ones fill the places, and two candidates give
    // two recommendations, not a padded three.
    EXPECT_EQ(recommendations(ranking.Lists[1]).size(), 2u);
}

TEST(Ranking, RecommendationsAreTheBestMutualOnesThenTheBestOneSided)
{
    // All entries carry rank 1, so the expected choice can come only from the mutual flag and the
    // order or scores of the list.
    auto partner = [](std::size_t index, std::int64_t score, bool mutual) {
        return RankedPartner { index, score, 1, mutual, false };
    };
    const std::vector<RankedPartner> list { partner(1, 1, false), partner(2, 2, true), partner(3, 3, false),
                                            partner(4, 4, true),  partner(5, 5, true), partner(6, 6, true) };
    auto indices = [](const std::vector<RankedPartner>& chosen) {
        std::vector<std::size_t> result;
        for (const RankedPartner& p : chosen)
            result.push_back(p.Partner);
        return result;
    };
    // At most three are chosen. Partner 1 has the best score but is one-sided, so the mutual 2, 4
    // and 5 go first and fill all places; 6 is mutual too but comes too late.
    EXPECT_EQ(indices(recommendations(list)), (std::vector<std::size_t> { 2, 4, 5 }));
    const std::vector<RankedPartner> fewMutual { partner(1, 1, false), partner(2, 2, false), partner(3, 3, true),
                                                 partner(4, 4, false) };
    // The single mutual partner 3 leads although 1 and 2 score better; those two then take the
    // remaining places in list order, and 4 is left out.
    EXPECT_EQ(indices(recommendations(fewMutual)), (std::vector<std::size_t> { 3, 1, 2 }));
}

// The evaluation text rebuilt from the ranking: the same pairs, scores and stars as the evaluation,
// for many participants with answers drawn at random.
TEST(Ranking, HoldsExactlyTheEvaluationsPairsScoresAndStars)
{
    // The fixed seed repeats the same draws on every run with the same standard library. Another
    // library may map them to other digits, which does no harm, as both texts compared below come
    // from the same participants.
    std::mt19937 random(14);
    auto digit = [&](int low, int high) { return static_cast<char>('0' + std::uniform_int_distribution(low, high)(random)); };
    std::vector<Participant> participants;
    for (int n = 0; n < 60; ++n) {
        // Members in a braced list are initialized from left to right, so the order of the draws
        // is fixed. Religion has just three values and status includes 5, so that wishes are
        // sometimes met and sometimes not.
        Person p { .sex = digit(0, 1), .religion = digit(1, 3), .status = digit(1, 5),
                   .wishes = { digit(0, 1), digit(0, 1), digit(0, 1) } };
        for (char& c : p.statements)
            c = digit(1, 5);
        participants.push_back({ "Person " + std::to_string(n), p.answers() });
    }
    const Ranking ranking = rankParticipants(participants);
    // The 23 signs underline the 23 characters of the title. Lines end in a carriage return alone,
    // as in the evaluation text.
    std::string rebuilt = "Kennenlernen Auswertung\r" + std::string(23, '=') + "\r\r";
    for (std::size_t i = 0; i < participants.size(); ++i) {
        rebuilt += "Auswertung für " + participants[i].Name + "\r" + std::string(55, '-') + "\r";
        // The evaluation lists partners in record order, the ranking by score. Sorting a copy by
        // index brings the two together and leaves the original for the order check below.
        std::vector<RankedPartner> inRecordOrder = ranking.Lists[i];
        std::sort(inRecordOrder.begin(), inRecordOrder.end(),
                  [](const RankedPartner& a, const RankedPartner& b) { return a.Partner < b.Partner; });
        for (const RankedPartner& p : inRecordOrder)
            rebuilt += evaluationLine(ranking.Names[p.Partner], p.Score, p.Starred) + "\r";
        rebuilt += "\r";
        // Starting at 1 compares each entry with the one before it, so an empty list or a single
        // entry passes without a comparison.
        for (std::size_t k = 1; k < ranking.Lists[i].size(); ++k)
            ASSERT_LE(ranking.Lists[i][k - 1].Score, ranking.Lists[i][k].Score);
    }
    rebuilt += "Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r*: Es wird das andere Geschlecht bevorzugt.\r";
    // Comparing the whole text catches a missing or an extra pair as well as a wrong score or
    // star.
    EXPECT_EQ(rebuilt, evaluationText(participants));

    // The CSV written row by row is the table.
    std::string written;
    // The pieces are joined before the comparison, so it does not matter where the writer splits
    // the table.
    EXPECT_TRUE(writeRankingCsv(participants, [&](std::string_view piece) {
        written += piece;
        return true;
    }));
    EXPECT_EQ(written, rankingCsv(ranking));
}

// Rows keep the participants' order, then each one's rank order. The star column is present in
// every row, so rows without a star end in a semicolon. In the literal the byte order mark's last
// escape ends at the T, which is no hex digit; a header starting with A to F would be swallowed by
// it.
TEST(RankingCsv, HeaderRowsLineEndsAndByteOrderMark)
{
    EXPECT_EQ(rankingCsv(rankParticipants(threeParticipants())),
              "\xEF\xBB\xBFTeilnehmer;Rang;Partner;Punkte;Gegenseitig;Stern\r\n"
              "Anna Berg;1;Carl Dorn;62;ja;\r\n"
              "Bernd Christ;1;Anna Berg;101;nein;\r\n"
              "Carl Dorn;1;Anna Berg;62;ja;\r\n"
              "Carl Dorn;2;Bernd Christ;182;nein;*\r\n");
}

// A semicolon or quote puts the field in quotes, with inner quotes doubled. A leading =, +, - or
// @, which a spreadsheet would take for a formula, gets an apostrophe in front. Where both apply,
// as in the =HYPERLINK case, the apostrophe stands inside the quotes.
TEST(RankingCsv, FieldsAreQuotedAsRfc4180AndFormulasDefused)
{
    struct Case {
        std::string name;
        std::string field;
    };
    const Case cases[] = {
        { "Jörg Müßig", "Jörg Müßig" },
        { "Anna; Berg", "\"Anna; Berg\"" },
        { "Anna \"Anni\" Berg", "\"Anna \"\"Anni\"\" Berg\"" },
        { "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"" },
        { "+49 Berg", "'+49 Berg" },
        { "@Anna", "'@Anna" },
        { "-Anna", "'-Anna" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvField(c.name), c.field) << c.name;
}

// Python's csv module reads the file as a spreadsheet would: the rows come back as they were meant.
TEST(RankingCsv, ReadBackByPythonsCsvModule)
{
    // The three differ in the first statement alone, with 3, 4 and 5. The first and last are 4
    // apart in score, the middle one is 1 from each, so its two partners share rank 1 and stand in
    // record order.
    const std::vector<Participant> participants {
        { "Jörg Müßig", Person {}.answers() },
        { "Anna; \"Anni\" Ähler", Person { .statements = statementsWith({ { 0, '4' } }) }.answers() },
        { "=1+1 Straße", Person { .statements = statementsWith({ { 0, '5' } }) }.answers() },
    };
    programtest::TempFolder folder;
    const std::string path = folder.file("export.csv");
    ASSERT_EQ(writePrivateFile(path, rankingCsv(rankParticipants(participants))), 0);

    // The utf-8-sig codec removes the byte order mark, which would otherwise stick to the first
    // header name. With newline='' the line ends reach the csv module unchanged, and strict makes
    // it raise an error on bad quoting.
    const std::string script = "import csv,sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                               "    for row in csv.reader(f, delimiter=';', strict=True):\n"
                               "        sys.stdout.write('|'.join(row) + '\\n')\n";
    programtest::writeFile(folder.file("read.py"), script);
    const std::string command = "python3 '" + folder.file("read.py") + "' '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    // pclose waits for the command and returns its exit status, so a Python error or a missing
    // python3 fails the test here, before the output is compared.
    ASSERT_EQ(::pclose(pipe), 0) << output;
    EXPECT_EQ(output, "Teilnehmer|Rang|Partner|Punkte|Gegenseitig|Stern\n"
                      "Jörg Müßig|1|Anna; \"Anni\" Ähler|1|ja|\n"
                      "Jörg Müßig|2|'=1+1 Straße|4|ja|\n"
                      "Anna; \"Anni\" Ähler|1|Jörg Müßig|1|ja|\n"
                      "Anna; \"Anni\" Ähler|1|'=1+1 Straße|1|ja|\n"
                      "'=1+1 Straße|1|Anna; \"Anni\" Ähler|1|ja|\n"
                      "'=1+1 Straße|2|Jörg Müßig|4|ja|\n");
}

// The mask drops the file type and keeps all permission bits. If stat fails, info stays zeroed and
// the result is 0, which matches none of the expected modes. stat follows links, so a link gives
// the mode of its target.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(PrivateFile, NewAndExistingFilesEndUpTheOwnersAlone)
{
    programtest::TempFolder folder;
    const std::string fresh = folder.file("neu.csv");
    ASSERT_EQ(writePrivateFile(fresh, "eins"), 0);
    EXPECT_EQ(programtest::readFile(fresh), "eins");
    EXPECT_EQ(modeOf(fresh), 0600u);

    const std::string shared = folder.file("alt.csv");
    // The old text is longer than the new one, so leftovers behind "neu" would show up, and the
    // 0644 set next checks that an existing file's mode is tightened.
    programtest::writeFile(shared, "alt und lang");
    ::chmod(shared.c_str(), 0644);
    ASSERT_EQ(writePrivateFile(shared, "neu"), 0);
    EXPECT_EQ(programtest::readFile(shared), "neu");
    EXPECT_EQ(modeOf(shared), 0600u);

    // A link stays a link; the file it names gets the export.
    const std::string link = folder.file("link.csv");
    // The link is the third entry beside neu.csv and alt.csv, which is the count expected at the
    // end.
    std::filesystem::create_symlink(fresh, link);
    ASSERT_EQ(writePrivateFile(link, "durch den Link"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(programtest::readFile(fresh), "durch den Link");

    // No temporary files are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 3);
}

TEST(PrivateFile, FailuresLeaveTheOldContentAndSayWhy)
{
    programtest::TempFolder folder;
    // The result is an errno value, 0 on success. A missing parent folder is not created, an
    // existing folder is refused as a target, and an empty path is reported like a missing file.
    EXPECT_EQ(writePrivateFile(folder.file("fehlt/x.csv"), "x"), ENOENT);
    EXPECT_EQ(writePrivateFile(folder.path.string(), "x"), EISDIR);
    EXPECT_EQ(writePrivateFile("", "x"), ENOENT);
    // Not a regular file: written into, never replaced.
    EXPECT_EQ(writePrivateFile("/dev/null", "x"), 0);
    // Replacing the target by a rename would leave a regular file in place of the device, at least
    // when the tests run with the rights to do so.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// The menu's export reads the published copy while the program thread changes the store: every copy
// it gets is one the program published, whole.
TEST(StoredParticipants, ReadersSeeWholeCopiesWhileTheProgramThreadStores)
{
    // Builds the participant table before the thread starts; the thread then writes to the store
    // alone while this one reads published copies.
    programtest::programWindow();
    EXPECT_TRUE(storedParticipants()->empty());
    constexpr int kParticipants = 300;
    std::atomic<bool> done { false };
    std::thread program([&] {
        // Publishing comes after both fields are set, so a copy never holds a record with a name
        // but no answers. The name and the repeated digit both follow from n, which lets the
        // reader check any record by its position.
        for (int n = 0; n < kParticipants; ++n) {
            const std::int64_t record = d_CreateRecord(ParticipantTable);
            d_SetData(ParticipantTable, record, NameField, "Person " + std::to_string(n));
            d_SetData(ParticipantTable, record, AttributeField, std::string(61, static_cast<char>('0' + n % 10)));
            publishStoredParticipants();
        }
        done = true;
    });
    std::size_t seen = 0;
    while (!done) {
        // Fetched once per round, because a second call could return a newer copy and the size and
        // contents would no longer belong together.
        const auto copy = storedParticipants();
        // The same copy may be seen twice and several may be skipped, so the size may stand still
        // or jump but must not shrink.
        ASSERT_GE(copy->size(), seen);
        seen = copy->size();
        for (std::size_t n = 0; n < copy->size(); ++n) {
            ASSERT_EQ((*copy)[n].Name, "Person " + std::to_string(n));
            ASSERT_EQ((*copy)[n].Answers, std::string(61, static_cast<char>('0' + n % 10)));
        }
    }
    // The loop can end before it has seen the last copy. After the join all 300 have been
    // published, so the final count is exact.
    program.join();
    EXPECT_EQ(storedParticipants()->size(), static_cast<std::size_t>(kParticipants));
}

} // namespace
