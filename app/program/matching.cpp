/*
 * Turns an answer string into a MatchProfile once, so that comparing two participants parses no
 * text again. matchProfile counts positions from 1 in graphemes, not bytes, and fills in numbers,
 * comparison keys and wish flags. isExcluded, isStarred and matchScore then read two finished
 * profiles and change neither. For the first two the order of i and j matters, because each reads
 * the wishes of one side only.
 */
#include "app/program/matching.h"

#include "app/program/pair_scores.h"
#include "toolbox/runtime/strings.h"

#include <vector>

using pair_scores::agePointsOf;
using pair_scores::kLongAnswer;
using pair_scores::truncated;

namespace {

// t_TextToReal(t_Mid(answers, start, length)) from the answer string's characters.
double realAt(const std::vector<std::string>& characters, std::size_t start, std::size_t length)
{
    std::string part;
    // Positions start at 1; answers that end early give a shorter part instead of an access past
    // the end.
    for (std::size_t p = start; p < start + length && p <= characters.size(); ++p)
        part += characters[p - 1];
    return t_TextToReal(part);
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

constexpr std::size_t kSexPosition = 9;
constexpr std::size_t kReligionPosition = 10;
// Codes up to this size keep 43 squared differences within 32 bits.
constexpr std::int64_t kSmallCode = 1000;

// Packs up to seven bytes into the low 56 bits and the length into the top byte, so that equality
// becomes one integer comparison. "1" gives 0x31 with a 1 in the top byte. Longer answers share
// one marker, and sameAnswer then compares their text.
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
    // The index must follow the order in which matchProfile fills AnswerKeys: sex first, then
    // religion.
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
        const std::string& character = characters[p - 1];
        profile.Digits[p] = character;
        const bool digit = character.size() == 1 && character[0] >= '0' && character[0] <= '9';
        profile.Codes[p] = digit ? character[0] - '0' : t_TextToInteger(character);
    }
    const bool woman = profile.Digits[9] == "1";
    const double year = realAt(characters, 1, 4);
    const double month = realAt(characters, 5, 2);
    const double day = realAt(characters, 7, 2);
    // The order of the operations is part of the result: the scores are truncated afterwards.
    profile.BirthValue = ((year + (-1900.0)) * 365.0 + month * 30.4 + day) / 365.0;
    profile.HeightValue = realAt(characters, 12, 3);
    profile.WeightValue = realAt(characters, 15, 3);
    // The factors are applied before any comparison: a woman's height of 170 is compared as 178.5.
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
        // From the first code out of range on, zeros are stored, so SmallCompared may be used only
        // while SmallCodes is true; Compared is complete either way.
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
    parts.A = agePointsOf(i.BirthValue - j.BirthValue);
    // Both profiles must qualify. The largest difference is then 2000, and 43 * 2000 * 2000 =
    // 172,000,000 fits in 32 bits.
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
    // Truncation comes before the sign is dropped and works on the scaled values.
    parts.H = std::abs(truncated(i.HeightValue - j.HeightValue));
    parts.W = std::abs(truncated(i.WeightValue - j.WeightValue));
    return parts;
}

std::int64_t agePoints(double difference)
{
    return agePointsOf(difference);
}
