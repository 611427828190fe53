// The scoring and the result text, without a screen; and what the window shows when there is too
// little to evaluate.
#include "app/program/evaluation.h"
#include "app/program/state.h"
#include "tests/program/program_window.h"
#include "tests/support/three_participants.h"
#include "toolbox/events/events.h"
#include "toolbox/render/image.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/cursor.h"
#include "toolbox/windows/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <thread>

namespace {

// An answer string from its parts; the statements default to all 3.
std::string answers(const std::string& birth, char sex, const std::string& religionToColour,
                    const std::string& wishes, const std::string& statements = std::string(38, '3'))
{
    // religionToColour: religion, nationality, height (3), weight (3), status, income, colour.
    return birth + sex + religionToColour + statements + wishes;
}

TEST(Scoring, IdenticalAnswersScoreZeroAndShowAsThreeBlanksAndZero)
{
    const std::string same = answers("19800101", '0', "21180075241", "111");
    const MatchProfile profile = matchProfile(same);
    EXPECT_EQ(matchScore(profile, profile).total(), 0);
    EXPECT_EQ(evaluationLine("Max Muster", 0, false), "Max Muster" + std::string(30, ' ') + "   0 Punkte.");
}

TEST(Scoring, AgeAndHeightOfAManAndAWomanOfTheSameBirthday)
{
    // Born 1 January 1980: 80.086 for him, 92.099 for her; 12.013^1.2 = 19.75.
    const MatchProfile man = matchProfile(answers("19800101", '0', "11180075241", "111"));
    const MatchProfile woman = matchProfile(answers("19800101", '1', "11170075241", "111"));
    EXPECT_NEAR(man.BirthValue, 80.086, 0.001);
    EXPECT_NEAR(woman.BirthValue, 92.099, 0.001);
    const ScoreParts parts = matchScore(man, woman);
    EXPECT_EQ(parts.A, 19);
    // 180 against 170 × 1.05 = 178.5.
    EXPECT_EQ(parts.H, 1);
    // 75 against 75 × 1.15 = 86.25.
    EXPECT_EQ(parts.W, 11);
    EXPECT_EQ(parts.S, 0);
    EXPECT_EQ(matchScore(woman, man).total(), parts.total());
}

TEST(Scoring, EveryComparedDigitCountsSquaredAndTheRestDoesNot)
{
    const std::string base = answers("19800101", '0', "11180075111", "000", std::string(38, '1'));
    const MatchProfile i = matchProfile(base);
    struct Case {
        int position; // 1-based position in the answer string
        char digit;
        std::int64_t expectedS;
    };
    const Case cases[] = {
        { 10, '3', 4 },  // religion
        { 11, '5', 16 }, // nationality
        { 18, '2', 1 },  // marital status
        { 19, '4', 9 },  // income
        { 20, '5', 16 }, // colour
        { 21, '5', 16 }, // first statement
        { 58, '3', 4 },  // last statement
        { 9, '1', 0 },   // sex: only through the factors and the exclusions
        { 59, '1', 0 },  // wishes
        { 61, '1', 0 },
    };
    for (const Case& c : cases) {
        std::string other = base;
        other[static_cast<std::size_t>(c.position - 1)] = c.digit;
        EXPECT_EQ(matchScore(i, matchProfile(other)).S, c.expectedS) << "position " << c.position;
    }
}

TEST(Scoring, ShortOrEmptyAnswerStringsCountAsZeros)
{
    const MatchProfile empty = matchProfile("");
    const MatchProfile shortOne = matchProfile("1980");
    EXPECT_EQ(matchScore(empty, empty).total(), 0);
    // Year 1980 against year 0: the birth value -1900 + 1980 = 80 only for the first.
    EXPECT_NEAR(shortOne.BirthValue, 80.0, 1e-9);
    EXPECT_EQ(matchScore(shortOne, empty).H, 0);
}

TEST(Scoring, HardWishesLeaveOthersOut)
{
    // Woman, religion 2, single; wishes vary per case.
    const auto woman = [](const std::string& wishes) {
        return matchProfile(answers("19850403", '1', "21168059234", wishes));
    };
    const MatchProfile marriedMan = matchProfile(answers("19800101", '0', "21180075541", "111"));
    const MatchProfile catholicMan = matchProfile(answers("19800101", '0', "11180075241", "111"));
    const MatchProfile otherWoman = matchProfile(answers("19900101", '1', "21170060241", "111"));
    struct Case {
        const char* what;
        std::string wishes;
        const MatchProfile* other;
        bool excluded;
    };
    const Case cases[] = {
        { "no married partner", "011", &marriedMan, true },
        { "married allowed", "111", &marriedMan, false },
        { "same religion wanted", "110", &catholicMan, true },
        { "any religion", "100", &catholicMan, false },
        { "other sex wanted", "101", &otherWoman, true },
        { "any sex", "100", &otherWoman, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isExcluded(woman(c.wishes), *c.other), c.excluded) << c.what;
    // The wishes are one-sided: she leaves him out, he still lists her.
    EXPECT_FALSE(isExcluded(marriedMan, woman("011")));
}

TEST(EvaluationText, LargeScoresGetTheirDotAndPushPastTheField)
{
    const std::string line = evaluationLine("Anna Berg", 1234, true);
    EXPECT_EQ(line, "Anna Berg" + std::string(31, ' ') + "1.234 Punkte. *");
    EXPECT_EQ(line.substr(40, 5), "1.234");
}

TEST(EvaluationText, ThreeParticipantsAsWorkedOutByHand)
{
    const std::vector<Participant> participants {
        { three::kAnnaName, three::kAnnaAnswers },
        { three::kBerndName, three::kBerndAnswers },
        { three::kCarlName, three::kCarlAnswers },
    };
    EXPECT_EQ(evaluationText(participants), three::kExpectedEvaluation);
}

TEST(EvaluationText, OnlyParticipantsWhoInsistOnTheOtherSexLeaveEmptyLists)
{
    const std::string man = answers("19800101", '0', "11180075241", "111");
    const std::vector<Participant> participants { { "Ab Cd", man }, { "Ef Gh", man } };
    const std::string hyphens(55, '-');
    EXPECT_EQ(evaluationText(participants),
              "Kennenlernen Auswertung\r" + std::string(23, '=') + "\r\r"
              "Auswertung für Ab Cd\r" + hyphens + "\r\r"
              "Auswertung für Ef Gh\r" + hyphens + "\r\r"
              "Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r"
              "*: Es wird das andere Geschlecht bevorzugt.\r");
}

// Window 0's line l (absolute, from 1) without its trailing blanks.
std::string windowLine(int l)
{
    const std::u32string cells = toScalars(t_GetScreen(0, ""));
    std::string line = fromScalars(cells.substr(static_cast<std::size_t>(l - 1) * 80, 80));
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The result text from the scoring read straight from the answer strings, as the rules say it, with
// std::pow and the text put together from t_FormatInteger.
std::string evaluatedDirectly(const std::vector<Participant>& participants)
{
    std::map<const Participant*, std::vector<std::string>> characters;
    for (const Participant& p : participants)
        characters[&p] = graphemes(p.Answers);
    std::string expected = "Kennenlernen Auswertung\r" + std::string(23, '=') + "\r\r";
    for (const Participant& i : participants) {
        expected += "Auswertung für " + i.Name + "\r" + std::string(55, '-') + "\r";
        const MatchProfile pi = matchProfile(i.Answers);
        for (const Participant& j : participants) {
            if (&i == &j)
                continue;
            const auto d = [&](const Participant& p, std::size_t position) {
                const std::vector<std::string>& c = characters[&p];
                return position <= c.size() ? c[position - 1] : std::string();
            };
            if ((d(i, 59) == "0" && d(j, 18) == "5") || (d(i, 60) == "1" && d(j, 10) != d(i, 10))
                || (d(i, 61) == "1" && d(j, 9) == d(i, 9)))
                continue;
            const MatchProfile pj = matchProfile(j.Answers);
            std::int64_t s = 0;
            for (const std::size_t p : { 10, 11, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                                         37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58 }) {
                const std::int64_t difference = t_TextToInteger(d(i, p)) - t_TextToInteger(d(j, p));
                s += difference * difference;
            }
            const std::int64_t age = static_cast<std::int64_t>(std::pow(std::fabs(pi.BirthValue - pj.BirthValue), 1.2));
            const std::int64_t total = s + age + std::abs(static_cast<std::int64_t>(pi.HeightValue - pj.HeightValue))
                + std::abs(static_cast<std::int64_t>(pi.WeightValue - pj.WeightValue));
            expected += j.Name + t_Spaces(40 - t_Length(j.Name)) + t_FormatInteger(total, 32, 4, true) + " Punkte."
                + (d(j, 61) == "1" && d(j, 9) == d(i, 9) ? " *" : "") + "\r";
        }
        expected += "\r";
    }
    expected += "Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r*: Es wird das andere Geschlecht bevorzugt.\r";
    return expected;
}

// The text as one string, written in pieces and sized by the dry run are the same, and the same as
// the rules worked out directly; the pieces are whole lines, the bound is never below the size.
void expectSameTextEveryWay(const std::vector<Participant>& participants)
{
    const std::string text = evaluationText(participants);
    EXPECT_EQ(text, evaluatedDirectly(participants));
    EXPECT_EQ(evaluationTextSize(participants), text.size());
    EXPECT_GE(evaluationTextBound(participants), text.size());
    std::string pieces;
    int count = 0;
    EXPECT_TRUE(writeEvaluation(participants, [&](std::string_view piece) {
        EXPECT_EQ(piece.back(), '\r');
        pieces += piece;
        ++count;
        return true;
    }));
    EXPECT_EQ(pieces, text);
    EXPECT_GT(count, 1);
    // A sink that refuses stops the writing.
    int calls = 0;
    EXPECT_FALSE(writeEvaluation(participants, [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

// The result text must be the same to the byte, also for answers that are not digits (several
// bytes, a long cluster, a large number) and for scores past four places.
TEST(EvaluationText, SameAsTheRulesWorkedOutDirectlyForOddAnswers)
{
    const std::vector<std::string> digits = { "0", "1", "2", "3", "5", "9", "ä", "e\xCC\x81\xCC\x81\xCC\x81\xCC\x81", "x" };
    std::mt19937 random(7);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<Participant> participants;
    for (int n = 0; n < 40; ++n) {
        std::string a = std::to_string(1900 + pick(120)) + "0" + std::to_string(1 + pick(9)) + "1" + std::to_string(pick(10));
        for (int k = 9; k <= 61; ++k)
            a += k >= 12 && k <= 17 ? std::to_string(pick(10)) : digits[pick(digits.size())];
        if (n == 3)
            a.replace(11, 3, "999"); // a much taller participant: scores past four places
        participants.push_back({ "Teilnehmer " + std::to_string(n) + (n % 5 == 0 ? " Müller" : ""), a });
    }
    expectSameTextEveryWay(participants);
}

// The same for answers as the questionnaire writes them, in numbers where the pairs' scores meet
// every case the fast scoring and line writing tell apart: twins (scores of 0, ties), the whole range
// of ages (fractions of a year next to whole powers), scores of three and of four places, women and
// men, and names of every width around the padding (multibyte, 39 to 50 bytes, longer than the column).
TEST(EvaluationText, SameAsTheRulesWorkedOutDirectlyForManyValidAnswers)
{
    std::mt19937 random(11);
    const auto digit = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto twoDigits = [](int n) { return std::string(n < 10 ? "0" : "").append(std::to_string(n)); };
    std::vector<Participant> participants;
    for (int n = 0; n < 260; ++n) {
        std::string a = std::to_string(digit(1900, 2010)) + twoDigits(digit(1, 12)) + twoDigits(digit(1, 31));
        a += std::to_string(digit(0, 1)) + std::to_string(digit(1, 5)) + std::to_string(digit(1, 5));
        a += std::to_string(digit(140, 210)) + "0" + twoDigits(digit(40, 99));
        for (int k = 0; k < 41; ++k)
            a += std::to_string(digit(1, 5));
        for (int k = 0; k < 3; ++k)
            a += std::to_string(digit(0, 1));
        std::string name = "Teilnehmer " + std::to_string(n);
        if (n % 7 == 0)
            name = "Zoë Müller-Lüdenscheidt " + std::to_string(n);
        if (n % 11 == 0)
            name.resize(static_cast<std::size_t>(39 + n % 12), 'x'); // 39 to 50 bytes
        participants.push_back({ name, a });
        if (n % 29 == 0)
            participants.push_back({ "Zwilling von " + name, a });
    }
    expectSameTextEveryWay(participants);
}

TEST(Scoring, AgePointsAreTheTruncatedPowerAlsoNextToWholeNumbers)
{
    const auto direct = [](double d) {
        const double power = std::pow(std::fabs(d), 1.2);
        if (std::isnan(power))
            return std::int64_t { 0 };
        return power > 1e15 ? std::int64_t { 1000000000000000 } : static_cast<std::int64_t>(power);
    };
    std::vector<double> values = { 0.0, -0.0, 1e-300, 4.9e-324, 1.0, 511.999, 512.0, 512.001, 1e6, 1e300,
                                   std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    // Just below, at and above every power that is a whole number, up to past the table's end.
    for (int k = 1; k <= 1900; ++k) {
        double d = std::pow(static_cast<double>(k), 1 / 1.2);
        for (int step = 0; step < 6; ++step)
            d = std::nextafter(d, 0.0);
        for (int step = 0; step < 12; ++step) {
            values.push_back(d);
            d = std::nextafter(d, 1e9);
        }
    }
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> anywhere(0.0, 600.0);
    for (int n = 0; n < 200000; ++n)
        values.push_back(anywhere(random));
    for (const double d : values) {
        ASSERT_EQ(agePoints(d), direct(d)) << std::hexfloat << d;
        ASSERT_EQ(agePoints(-d), direct(d)) << std::hexfloat << d;
    }
}

TEST(Evaluation, FewerThanTwoParticipantsOnlySayWhy)
{
    platform::RecordingBackend& backend = programtest::programWindow();
    backend.setClipboardText("vorher");

    for (const std::size_t count : { 0, 1 }) {
        programtest::storeParticipants(std::vector<Participant>(count, { three::kAnnaName, three::kAnnaAnswers }));
        ASSERT_EQ(ParticipantCount, static_cast<std::int64_t>(count));
        ParticipantName = "Anna Berg";
        t_CursorHome(0);
        t_ClearEndOfWindow(0);

        EvaluateParticipants();
        EXPECT_EQ(windowLine(3), "Es müssen mindestens 2 Teilnehmer vorhanden sein,") << count;
        EXPECT_EQ(windowLine(4), "um eine Auswertung erstellen zu können.") << count;
        EXPECT_EQ(windowLine(5), "") << count;
        {
            // No line end after the second line.
            ScreenLock lock(screenMutex());
            EXPECT_EQ(WindowTable[0].TextVpos, 4) << count;
            EXPECT_EQ(WindowTable[0].TextHpos, 40) << count;
        }
        // The entry loop goes on: the name is not "ende", and the clipboard keeps what it had.
        EXPECT_EQ(ParticipantName, "Anna Berg") << count;
        EXPECT_EQ(backend.clipboardText(), "vorher") << count;
    }
}

// Runs the evaluation on a thread of its own, as the program thread does, until it returns; a
// refusal waits for a key, which `whenWaiting` may give once the refusal is on the screen.
// Returns whether it waited.
bool evaluateUntilDone(const std::function<void()>& whenWaiting)
{
    std::atomic<bool> done { false };
    std::thread evaluation([&] {
        EvaluateParticipants();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool told = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        if (!told && windowLine(6) == "Bitte irgendeine Taste drücken") {
            told = true;
            whenWaiting();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!done) {
        ADD_FAILURE() << "the evaluation never returned";
        std::abort(); // the thread waits on
    }
    evaluation.join();
    return told;
}

// A damaged data file with 470,000 records: the result would need terabytes. The refusal stays on
// the screen until a key is pressed; nothing is lost and the entry goes on.
TEST(Evaluation, OneTooLargeForMemorySaysSoUntilAKeyAndTheEntryGoesOn)
{
    platform::RecordingBackend& backend = programtest::programWindow();
    backend.setClipboardText("vorher");
    std::vector<Participant> many(470000, { three::kCarlName, three::kCarlAnswers });
    many.back().Name = "Zoë Letzte";
    programtest::storeParticipants(many);
    ParticipantName = "Anna Berg";
    t_CursorHome(0);
    t_ClearEndOfWindow(0);
    t_PostText("jx"); // typed ahead: they must not take the message away

    EXPECT_TRUE(evaluateUntilDone([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(windowLine(6), "Bitte irgendeine Taste drücken") << "gone before a key";
        t_PostText(" ");
    })) << "the refusal did not wait for a key";
    EXPECT_EQ(windowLine(3), "Die Auswertung für 470.000 Teilnehmer ist zu groß für den Speicher:");
    // Every list holds the other 469,999 at 53 bytes a line: about 11,165,000 MB.
    const std::string need = windowLine(4);
    const std::string before = "Sie bräuchte etwa ";
    const std::string after = " MB. Alle Teilnehmer bleiben gespeichert.";
    ASSERT_EQ(need.rfind(before, 0), 0u) << need;
    ASSERT_GT(need.size(), before.size() + after.size()) << need;
    EXPECT_EQ(need.substr(need.size() - after.size()), after) << need;
    std::string digits = need.substr(before.size(), need.size() - after.size() - before.size());
    std::erase(digits, '.');
    EXPECT_NEAR(std::stod(digits), 470000.0 * 469999 * 53 / 1048576, 470000.0 * 469999 * 53 / 1048576 / 200) << need;
    EXPECT_EQ(ParticipantName, "Anna Berg");
    EXPECT_EQ(backend.clipboardText(), "vorher");
    EXPECT_EQ(d_RecordsInTable(ParticipantTable), 470000);
    EXPECT_EQ(d_GetData(ParticipantTable, 470000, NameField), "Zoë Letzte");
}

// 729 participants with names of `length` bytes who all list each other (identical answers, score
// 0, no star): the text's size worked out by hand.
std::vector<Participant> nameLengthParticipants(std::size_t length, std::uint64_t& size)
{
    constexpr std::uint64_t kCount = 729;
    std::vector<Participant> participants;
    for (std::uint64_t n = 0; n < kCount; ++n) {
        std::string name = "Gast " + std::to_string(n) + " ";
        name.resize(length, 'x');
        participants.push_back({ name, three::kCarlAnswers });
    }
    const std::uint64_t title = std::string("Kennenlernen Auswertung\r").size() + 23 + 2;
    const std::uint64_t closing = std::string("Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r"
                                              "*: Es wird das andere Geschlecht bevorzugt.\r").size();
    const std::uint64_t head = std::string("Auswertung für ").size() + length + 1 + 55 + 1 + 1;
    const std::uint64_t line = length + 4 + std::string(" Punkte.\r").size();
    size = title + closing + kCount * head + kCount * (kCount - 1) * line;
    return participants;
}

constexpr std::uint64_t kHalfGigabyte = std::uint64_t { 512 } << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Refused only above 512 MiB, the size known exactly: a text just under it is evaluated whole in the
// window and the clipboard, one just over it is refused.
TEST(Evaluation, JustUnderHalfAGigabyteIsEvaluatedJustOverIsRefused)
{
    if (kSanitized)
        GTEST_SKIP() << "half a gigabyte of text under the sanitizers' shadow memory takes minutes";
    platform::RecordingBackend& backend = programtest::programWindow();
    std::uint64_t over = 0;
    const std::vector<Participant> refused = nameLengthParticipants(998, over);
    ASSERT_GT(over, kHalfGigabyte);
    ASSERT_LT(over, kHalfGigabyte + (std::uint64_t { 1 } << 20));
    EXPECT_EQ(evaluationTextSize(refused), over);
    programtest::storeParticipants(refused);
    backend.setClipboardText("vorher");
    ParticipantName = "Anna Berg";
    t_CursorHome(0);
    t_ClearEndOfWindow(0);
    EXPECT_TRUE(evaluateUntilDone([] { t_PostText(" "); }));
    EXPECT_EQ(windowLine(3), "Die Auswertung für 729 Teilnehmer ist zu groß für den Speicher:");
    EXPECT_EQ(windowLine(4), "Sie bräuchte etwa 513 MB. Alle Teilnehmer bleiben gespeichert.");
    EXPECT_EQ(ParticipantName, "Anna Berg");
    EXPECT_EQ(backend.clipboardText(), "vorher");

    std::uint64_t under = 0;
    const std::vector<Participant> evaluated = nameLengthParticipants(997, under);
    ASSERT_LT(under, kHalfGigabyte);
    ASSERT_GT(under, kHalfGigabyte - (std::uint64_t { 1 } << 20));
    programtest::storeParticipants(evaluated);
    t_CursorHome(0);
    t_ClearEndOfWindow(0);
    EXPECT_FALSE(evaluateUntilDone([] { t_PostText(" "); })) << "refused";
    EXPECT_EQ(ParticipantName, "ende");
    const std::string copied = backend.clipboardText();
    EXPECT_EQ(copied.size(), under);
    EXPECT_EQ(copied.substr(copied.size() - 44), "*: Es wird das andere Geschlecht bevorzugt.\n");
}

TEST(EvaluationText, SizeIsKnownBeforeTheTextIsBuilt)
{
    // The dry run's size is the text's to the byte, the bound never less; a dry run told to stop
    // past a size answers more than it.
    const std::vector<Participant> three = {
        { three::kAnnaName, three::kAnnaAnswers }, { three::kBerndName, three::kBerndAnswers },
        { "Ein sehr langer Name, länger als vierzig Zeichen insgesamt", three::kAnnaAnswers },
        { three::kCarlName, three::kCarlAnswers },
    };
    for (std::size_t n = 2; n <= three.size(); ++n) {
        const std::vector<Participant> some(three.begin(), three.begin() + static_cast<std::ptrdiff_t>(n));
        const std::uint64_t size = evaluationTextSize(some);
        EXPECT_EQ(size, evaluationText(some).size()) << n;
        EXPECT_GE(evaluationTextBound(some), size) << n;
        EXPECT_LE(evaluationTextBound(some), 2 * size) << n;
        EXPECT_GT(evaluationTextSize(some, 100), 100u) << n;
    }
}

} // namespace
