#include "app/program/evaluation.h"

#include "app/program/datafile_access.h"
#include "app/program/program.h"
#include "app/program/questionnaire.h"
#include "platform/platform.h"
#include "store/store.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero that stays defined for any value a hand-edited data file could produce.
std::int64_t truncated(double value)
{
    constexpr double kLimit = 1e15;
    if (std::isnan(value))
        return 0;
    if (value > kLimit)
        return static_cast<std::int64_t>(kLimit);
    if (value < -kLimit)
        return -static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(value);
}

double realAt(const std::string& answers, std::int64_t start, std::int64_t length)
{
    return t_TextToReal(t_Mid(answers, start, length));
}

// Religion, nationality, then marital status through the last statement.
constexpr std::array<int, 43> kComparedPositions = [] {
    std::array<int, 43> positions {};
    positions[0] = 10;
    positions[1] = 11;
    for (int p = 18; p <= 58; ++p)
        positions[static_cast<std::size_t>(p - 16)] = p;
    return positions;
}();

const std::string kEvaluationTitle = "Kennenlernen Auswertung";
const std::string kClosing = "Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r"
                             "*: Es wird das andere Geschlecht bevorzugt.\r";

std::string paddedName(const std::string& name)
{
    return name + t_Spaces(40 - t_Length(name));
}

// t_FormatInteger(score, 32, 4, true) appended in place: grouped with points, blanks in front to
// four characters. Written without a temporary string, as it runs once for every pair.
void appendScore(std::string& text, std::int64_t score)
{
    char reversed[32];
    std::size_t length = 0;
    std::uint64_t magnitude = score < 0 ? 0 - static_cast<std::uint64_t>(score) : static_cast<std::uint64_t>(score);
    std::size_t digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0)
            reversed[length++] = '.';
        reversed[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (score < 0)
        reversed[length++] = '-';
    if (length < 4)
        text.append(4 - length, ' ');
    while (length > 0)
        text.push_back(reversed[--length]);
}

void appendScoreLine(std::string& text, const std::string& padded, std::int64_t score, bool starred)
{
    text += padded;
    appendScore(text, score);
    text += " Punkte.";
    if (starred)
        text += " *";
}

constexpr std::uint64_t kLongAnswer = ~std::uint64_t { 0 };
constexpr std::size_t kSexPosition = 9;
constexpr std::size_t kReligionPosition = 10;
// Codes up to this size keep 43 squared differences within 32 bits.
constexpr std::int64_t kSmallCode = 1000;

std::uint64_t answerKey(const std::string& answer)
{
    if (answer.size() > 7)
        return kLongAnswer;
    std::uint64_t key = 0;
    for (const char c : answer)
        key = key << 8 | static_cast<unsigned char>(c);
    return key | std::uint64_t { answer.size() } << 56;
}

// Same answer at position 9 or 10 in both strings.
bool sameAnswer(const MatchProfile& i, const MatchProfile& j, std::size_t position)
{
    const std::size_t k = position == kSexPosition ? 0 : 1;
    if (i.AnswerKeys[k] != j.AnswerKeys[k])
        return false;
    return i.AnswerKeys[k] != kLongAnswer || i.Digits[position] == j.Digits[position];
}

} // namespace

MatchProfile matchProfile(const std::string& answers)
{
    MatchProfile profile;
    const std::vector<std::string> characters = graphemes(answers);
    for (std::size_t p = 1; p < profile.Digits.size() && p <= characters.size(); ++p) {
        profile.Digits[p] = characters[p - 1];
        profile.Codes[p] = t_TextToInteger(characters[p - 1]);
    }
    const bool woman = profile.Digits[9] == "1";
    const double year = realAt(answers, 1, 4);
    const double month = realAt(answers, 5, 2);
    const double day = realAt(answers, 7, 2);
    // The order of the operations is part of the result: the scores are truncated afterwards.
    profile.BirthValue = ((year + (-1900.0)) * 365.0 + month * 30.4 + day) / 365.0;
    profile.HeightValue = realAt(answers, 12, 3);
    profile.WeightValue = realAt(answers, 15, 3);
    if (woman) {
        profile.BirthValue *= 1.15;
        profile.HeightValue *= 1.05;
        profile.WeightValue *= 1.15;
    }
    profile.SmallCodes = true;
    for (std::size_t k = 0; k < kComparedPositions.size(); ++k) {
        const std::int64_t code = profile.Codes[static_cast<std::size_t>(kComparedPositions[k])];
        profile.Compared[k] = code;
        profile.SmallCodes = profile.SmallCodes && code >= -kSmallCode && code <= kSmallCode;
        profile.SmallCompared[k] = profile.SmallCodes ? static_cast<std::int16_t>(code) : 0;
    }
    profile.AnswerKeys = { answerKey(profile.Digits[kSexPosition]), answerKey(profile.Digits[kReligionPosition]) };
    profile.WantsUnmarried = profile.Digits[59] == "0";
    profile.Married = profile.Digits[18] == "5";
    profile.WantsSameReligion = profile.Digits[60] == "1";
    profile.WantsOtherSex = profile.Digits[61] == "1";
    return profile;
}

bool isExcluded(const MatchProfile& i, const MatchProfile& j)
{
    if (i.WantsUnmarried && j.Married)
        return true;
    if (i.WantsSameReligion && !sameAnswer(i, j, kReligionPosition))
        return true;
    return i.WantsOtherSex && sameAnswer(i, j, kSexPosition);
}

bool isStarred(const MatchProfile& i, const MatchProfile& j)
{
    return j.WantsOtherSex && sameAnswer(j, i, kSexPosition);
}

ScoreParts matchScore(const MatchProfile& i, const MatchProfile& j)
{
    ScoreParts parts;
    parts.A = truncated(std::pow(std::fabs(i.BirthValue - j.BirthValue), 1.2));
    if (i.SmallCodes && j.SmallCodes) {
        std::int32_t sum = 0;
        for (std::size_t k = 0; k < i.SmallCompared.size(); ++k) {
            const std::int32_t difference = i.SmallCompared[k] - j.SmallCompared[k];
            sum += difference * difference;
        }
        parts.S = sum;
    } else {
        for (std::size_t k = 0; k < i.Compared.size(); ++k) {
            const std::int64_t difference = i.Compared[k] - j.Compared[k];
            parts.S += difference * difference;
        }
    }
    parts.H = std::abs(truncated(i.HeightValue - j.HeightValue));
    parts.W = std::abs(truncated(i.WeightValue - j.WeightValue));
    return parts;
}

std::string evaluationLine(const std::string& name, std::int64_t score, bool starred)
{
    std::string line;
    appendScoreLine(line, paddedName(name), score, starred);
    return line;
}

std::string evaluationText(const std::vector<Participant>& participants)
{
    std::vector<MatchProfile> profiles;
    std::vector<std::string> paddedNames;
    profiles.reserve(participants.size());
    paddedNames.reserve(participants.size());
    for (const Participant& participant : participants) {
        profiles.push_back(matchProfile(participant.Answers));
        paddedNames.push_back(paddedName(participant.Name));
    }

    std::string text = kEvaluationTitle + "\r" + std::string(23, '=') + "\r\r";
    text.reserve(participants.size() * participants.size() * 56 + 256);
    const std::string hyphens(55, '-');
    for (std::size_t i = 0; i < participants.size(); ++i) {
        text += "Auswertung für ";
        text += participants[i].Name;
        text += '\r';
        text += hyphens;
        text += '\r';
        for (std::size_t j = 0; j < participants.size(); ++j) {
            if (j == i || isExcluded(profiles[i], profiles[j]))
                continue;
            appendScoreLine(text, paddedNames[j], matchScore(profiles[i], profiles[j]).total(),
                            isStarred(profiles[i], profiles[j]));
            text += '\r';
        }
        text += '\r';
    }
    text += kClosing;
    return text;
}

std::uint64_t evaluationTextSize(const std::vector<Participant>& participants)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    auto add = [](std::uint64_t a, std::uint64_t b) { return b > kMax - a ? kMax : a + b; };
    // Widest list line: the padded name, a score of up to 21 characters ("3.000.000.000.000.688"),
    // " Punkte.", " *" and the line end.
    constexpr std::uint64_t kLineBeyondName = 21 + 8 + 2 + 1;
    std::uint64_t heads = kEvaluationTitle.size() + 1 + 23 + 2 + kClosing.size();
    std::uint64_t lines = 0;
    for (const Participant& p : participants) {
        heads = add(heads, std::string("Auswertung für ").size() + p.Name.size() + 1 + 55 + 1 + 1);
        lines = add(lines, paddedName(p.Name).size() + kLineBeyondName);
    }
    // Every participant's list holds at most every other participant.
    const std::uint64_t others = participants.empty() ? 0 : participants.size() - 1;
    const std::uint64_t allLines = lines != 0 && others > kMax / lines ? kMax : lines * others;
    return add(heads, allLines);
}

namespace {

// The result grows with the square of the participants: a damaged data file with hundreds of
// thousands of records would need more memory than there is. Measured before anything is built;
// too large, it is refused with a message, the participants stay and the entry goes on.
constexpr std::uint64_t kMaxEvaluationBytes = std::uint64_t { 512 } << 20;

bool refuseOversizedEvaluation(std::uint8_t window, const std::vector<Participant>& participants)
{
    const std::uint64_t size = evaluationTextSize(participants);
    if (size <= kMaxEvaluationBytes)
        return false;
    constexpr std::uint64_t kMegabyte = std::uint64_t { 1 } << 20;
    const auto megabytes = static_cast<std::int64_t>(std::min<std::uint64_t>(
        size / kMegabyte + (size % kMegabyte != 0), std::numeric_limits<std::int64_t>::max()));
    t_Print(window, "Die Auswertung für " + t_FormatInteger(std::ssize(participants), ' ', 0, true)
                        + " Teilnehmer ist zu groß für den Speicher:");
    t_Cr(window);
    t_Print(window, "Sie bräuchte etwa " + t_FormatInteger(megabytes, ' ', 0, true)
                        + " MB. Alle Teilnehmer bleiben gespeichert.");
    return true;
}

} // namespace

void EvaluateParticipants()
{
    const std::uint8_t window = CurrentWindow;
    if (ParticipantCount < 2) {
        t_Print(window, "Es müssen mindestens 2 Teilnehmer vorhanden sein,");
        t_Cr(window);
        t_Print(window, "um eine Auswertung erstellen zu können.");
        return;
    }
    std::vector<Participant> participants = currentParticipants();
    if (std::ssize(participants) > ParticipantCount)
        participants.resize(static_cast<std::size_t>(ParticipantCount));
    if (refuseOversizedEvaluation(window, participants))
        return;
    const std::string result = evaluationText(participants);
    t_Print(window, result);
    platform::backend().setClipboardText(result);
    AnswerText = participants.back().Answers;
    ParticipantName = "ende";
}
