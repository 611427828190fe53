// What a card says in words: the grade's bands over the evening's pairs, the reasons from the
// score parts, and the event remembered beside the data file.
#include "app/program/card_words.h"
#include "app/program/event_details.h"
#include "tests/support/stored_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Twenty listed pairs scoring 1 to 20: two (10 %) score less than 3, seven (35 %) less than 8.
TEST(CardWords, GradesFollowTheShareOfTheEveningsPairsThatScoreLess)
{
    Ranking ranking;
    ranking.Names = { "A", "B" };
    ranking.Lists.resize(2);
    for (std::int64_t score = 1; score <= 20; ++score)
        ranking.Lists[score % 2].push_back({ 0, score, 1, true, false });
    const GradeScale scale(ranking);
    const std::pair<std::int64_t, MatchGrade> cases[] = {
        { 0, MatchGrade::VeryGood }, { 1, MatchGrade::VeryGood }, { 2, MatchGrade::VeryGood },
        { 3, MatchGrade::Good },     { 7, MatchGrade::Good },     { 8, MatchGrade::Fits },
        { 20, MatchGrade::Fits },    { 500, MatchGrade::Fits },
    };
    for (const auto& [score, grade] : cases)
        EXPECT_EQ(scale.grade(score), grade) << score;
    EXPECT_STREQ(gradeText(MatchGrade::VeryGood), "passt sehr gut");
    EXPECT_STREQ(gradeText(MatchGrade::Good), "passt gut");
    EXPECT_STREQ(gradeText(MatchGrade::Fits), "passt");
    // Equal scores share their grade: ten pairs at 5, ten at 9.
    Ranking ties;
    ties.Lists.resize(1);
    for (int k = 0; k < 20; ++k)
        ties.Lists[0].push_back({ 0, k < 10 ? 5 : 9, 1, true, false });
    EXPECT_EQ(GradeScale(ties).grade(5), MatchGrade::VeryGood);
    EXPECT_EQ(GradeScale(ties).grade(9), MatchGrade::Fits);
}

// Born 1 January 1980 unless given, man, 180 cm, 75 kg, every statement 3.
std::string answers(const std::string& birth = "19800101", char sex = '0', const std::string& height = "180",
                    const std::string& weight = "075", const std::string& statements = std::string(38, '3'))
{
    return birth + sex + "21" + height + weight + "131" + statements + "100";
}

TEST(CardWords, ReasonsCountAlikeStatementsFullYearsAndWhatFits)
{
    std::string someApart = std::string(38, '3');
    someApart.replace(0, 5, "11555"); // 5 statements two steps apart, 33 alike
    std::string oneStep = std::string(38, '4');
    struct Case {
        std::string other;
        std::string said;
    };
    const Case cases[] = {
        { answers(), "ähnliche Antworten bei 38 von 38 Aussagen, Altersunterschied unter einem Jahr, Größe und Gewicht passen" },
        { answers("19801231"), "ähnliche Antworten bei 38 von 38 Aussagen, Altersunterschied unter einem Jahr, Größe und Gewicht passen" },
        { answers("19810101", '0', "186", "070"), "ähnliche Antworten bei 38 von 38 Aussagen, Altersunterschied 1 Jahr, Gewicht passt" },
        { answers("19841231", '0', "175", "081", someApart), "ähnliche Antworten bei 33 von 38 Aussagen, Altersunterschied 4 Jahre, Größe passt" },
        { answers("19700102", '0', "180", "075", oneStep), "ähnliche Antworten bei 38 von 38 Aussagen, Altersunterschied 9 Jahre, Größe und Gewicht passen" },
        // A woman's height counts 1.05 times: 171 cm is 179.55 against his 180.
        { answers("19800101", '1', "171", "090"), "ähnliche Antworten bei 38 von 38 Aussagen, Altersunterschied unter einem Jahr, Größe passt" },
        // A birth date that is not one (a hand-edited file) says nothing about age.
        { answers("1980x101", '0', "150", "120"), "ähnliche Antworten bei 38 von 38 Aussagen" },
    };
    const MatchProfile me = matchProfile(answers());
    for (const Case& c : cases)
        EXPECT_EQ(reasonsText(matchReasons(me, matchProfile(c.other))), c.said) << c.other;
    // A short answer string answers 0 where it ends, as in the score.
    EXPECT_EQ(matchReasons(me, matchProfile("1980")).SimilarStatements, 0);
}

TEST(CardWords, AnEveningFindsNamesAsTheStoreComparesThem)
{
    const MatchEvening evening({ { "Jörg Müßig", answers() }, { "Anna Berg", answers() } });
    EXPECT_EQ(evening.find("anna berg"), 1u);
    EXPECT_EQ(evening.find("JÖRG MÜSSIG"), std::nullopt);
    EXPECT_EQ(evening.find("JÖRG MÜßIG"), 0u);
    // Composed and decomposed ö are the same name.
    EXPECT_EQ(evening.find("Jo\xCC\x88rg Müßig"), 0u);
    EXPECT_EQ(evening.find("Niemand"), std::nullopt);
    ASSERT_EQ(evening.Words.partnersOf(0).size(), 1u);
    EXPECT_EQ(evening.Words.partnersOf(0)[0].Grade, MatchGrade::VeryGood);
}

TEST(EventDetails, RememberedBesideTheDataFileOnOneLine)
{
    programtest::TempFolder folder;
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    EXPECT_EQ(eventDetailsPath(data), folder.file("Kennenlernen-Daten-Veranstaltung.txt"));
    EXPECT_EQ(eventDetailsPath("/x/daten"), "/x/daten-Veranstaltung.txt");
    EXPECT_EQ(rememberedEvent(data), EventDetails {});

    ASSERT_EQ(rememberEvent(data, { "  Sommerfest\nim\tGarten ", "2027-06-14" }), 0);
    EXPECT_EQ(rememberedEvent(data), (EventDetails { "Sommerfest im Garten", "2027-06-14" }));
    EXPECT_EQ(programtest::readFile(eventDetailsPath(data)), "Veranstaltung: Sommerfest im Garten\nDatum: 2027-06-14\n");
    struct stat info {};
    ::stat(eventDetailsPath(data).c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Edited by hand: CR LF ends, a date that is none and unknown lines are passed over.
    programtest::writeFile(eventDetailsPath(data), "Datum: 14.06.2027\r\nVeranstaltung: Herbstball\r\nFarbe: rot\r\n");
    EXPECT_EQ(rememberedEvent(data), (EventDetails { "Herbstball", "" }));
    ASSERT_EQ(rememberEvent(data, { "Ohne Datum", "" }), 0);
    EXPECT_EQ(rememberedEvent(data), (EventDetails { "Ohne Datum", "" }));
    // A folder that takes no file: the write says so.
    EXPECT_NE(rememberEvent(folder.file("fehlt/daten.txt"), { "X", "" }), 0);
}

} // namespace
