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
#include <cstring>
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

// The age part needs pow(d, 1.2) truncated, once for every pair. pow(d, 1.2) >= k exactly when
// d^6 >= k^5, and both sides are worked out here in doubles to within a few units in the last place;
// std::pow is within one unit of the true power. Where d^6 lies further than kAgeMargin from every
// k^5, the comparison therefore gives the integer std::pow would; nearer, std::pow is asked.
constexpr double kAgeMargin = 1e-12;
constexpr double kAgeTableLimit = 512; // real birth values differ by less than 300
constexpr std::size_t kAgeBucketsPerYear = 8;

struct AgeTable {
    // k^5 just below and just above, past 512^1.2 = 1782.9.
    std::array<double, 1800> Below {};
    std::array<double, 1800> Above {};
    // For each eighth of a year of difference, an integer that the truncated power of its lower end
    // is not smaller than and at most one more than: two steps up reach any power in it.
    std::array<std::uint16_t, static_cast<std::size_t>(kAgeTableLimit) * kAgeBucketsPerYear> Low {};
};

constexpr AgeTable kAgeTable = [] {
    AgeTable table;
    std::array<double, 1800> fifth {};
    for (std::size_t k = 0; k < fifth.size(); ++k) {
        const auto x = static_cast<double>(k);
        fifth[k] = x * x * x * x * x;
        table.Below[k] = fifth[k] * (1 - kAgeMargin);
        table.Above[k] = fifth[k] * (1 + kAgeMargin);
    }
    std::size_t k = 0;
    for (std::size_t bucket = 0; bucket < table.Low.size(); ++bucket) {
        const double d = static_cast<double>(bucket) / kAgeBucketsPerYear;
        const double d3 = d * d * d;
        // Measured a little low, so that rounding never makes it one too high.
        while (fifth[k + 1] <= d3 * d3 * (1 - 1e-9))
            ++k;
        table.Low[bucket] = static_cast<std::uint16_t>(k);
    }
    return table;
}();

// agePoints, inlined into the loop over every pair. The comparisons do not wait for each other.
inline std::int64_t agePointsOf(double difference)
{
    const double d = std::fabs(difference);
    if (!(d < kAgeTableLimit)) [[unlikely]] // also NaN
        return truncated(std::pow(d, 1.2));
    const double d3 = d * d * d;
    const double d6 = d3 * d3;
    const std::size_t low = kAgeTable.Low[static_cast<std::size_t>(d * kAgeBucketsPerYear)];
    const bool first = d6 >= kAgeTable.Below[low + 1];
    const bool second = d6 >= kAgeTable.Below[low + 2];
    const bool third = d6 >= kAgeTable.Below[low + 3];
    const std::size_t k = low + first + second;
    // Certain only when the power is clearly below k + 1 and clearly at least k.
    if (third || d6 < kAgeTable.Above[k]) [[unlikely]]
        return truncated(std::pow(d, 1.2));
    return static_cast<std::int64_t>(k);
}

// t_TextToReal(t_Mid(answers, start, length)) from the answer string's characters.
double realAt(const std::vector<std::string>& characters, std::size_t start, std::size_t length)
{
    std::string part;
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

const std::string kEvaluationTitle = "Kennenlernen Auswertung";
const std::string kClosing = "Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r"
                             "*: Es wird das andere Geschlecht bevorzugt.\r";

std::string paddedName(const std::string& name)
{
    return name + t_Spaces(40 - t_Length(name));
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

// Widest list line beyond the padded name: a score of up to 21 characters
// ("3.000.000.000.000.688"), " Punkte.", " *" and the line end.
constexpr std::size_t kLineBeyondName = 21 + 8 + 2 + 1;
// What writing one beyond the name may touch: any 64-bit score ("-9.223.372.036.854.775.808").
constexpr std::size_t kWrittenBeyondName = 26 + 8 + 2 + 1;

// What the loop over every pair reads of one participant, small enough that all of them stay in
// the cache. Plain: every compared code fits 16 bits and positions 9 and 10 are short answers;
// otherwise the pair is scored from the whole profiles.
struct PairProfile {
    std::array<std::int16_t, 48> Compared {};
    double BirthValue { 0 };
    double HeightValue { 0 };
    double WeightValue { 0 };
    std::uint64_t SexKey { 0 };
    std::uint64_t ReligionKey { 0 };
    bool Plain { false };
    bool WantsUnmarried { false };
    bool Married { false };
    bool WantsSameReligion { false };
    bool WantsOtherSex { false };
};

PairProfile pairProfile(const MatchProfile& profile)
{
    PairProfile pair;
    pair.Compared = profile.SmallCompared;
    pair.BirthValue = profile.BirthValue;
    pair.HeightValue = profile.HeightValue;
    pair.WeightValue = profile.WeightValue;
    pair.SexKey = profile.AnswerKeys[0];
    pair.ReligionKey = profile.AnswerKeys[1];
    pair.Plain = profile.SmallCodes && pair.SexKey != kLongAnswer && pair.ReligionKey != kLongAnswer;
    pair.WantsUnmarried = profile.WantsUnmarried;
    pair.Married = profile.Married;
    pair.WantsSameReligion = profile.WantsSameReligion;
    pair.WantsOtherSex = profile.WantsOtherSex;
    return pair;
}

// isExcluded for two plain profiles, without branches: the outcome is different for every pair.
bool plainExcluded(const PairProfile& i, const PairProfile& j)
{
    return (i.WantsUnmarried & j.Married) | (i.WantsSameReligion & (i.ReligionKey != j.ReligionKey))
        | (i.WantsOtherSex & (i.SexKey == j.SexKey));
}

// The sum of the squared differences of the compared codes. They differ by at most 2,000, so the
// difference fits 16 bits and two squares add up within 32: compilers make this a multiply-add of
// 16-bit lanes.
std::int32_t squaredDifferences(const std::array<std::int16_t, 48>& a, const std::array<std::int16_t, 48>& b)
{
    std::int32_t sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const auto difference = static_cast<std::int16_t>(a[k] - b[k]);
        sum += difference * difference;
    }
    return sum;
}

// matchScore(...).total() for two plain profiles.
std::int64_t plainScore(const PairProfile& i, const PairProfile& j)
{
    return std::abs(truncated(i.HeightValue - j.HeightValue)) + agePointsOf(i.BirthValue - j.BirthValue)
        + squaredDifferences(i.Compared, j.Compared) + std::abs(truncated(i.WeightValue - j.WeightValue));
}

// A padded name with room behind it, so that a line starts with one copy of fixed size.
class PaddedName {
public:
    static constexpr std::size_t kCopied = 48;
    explicit PaddedName(const std::string& padded) : m_size(padded.size()), m_bytes(padded)
    {
        m_bytes.resize(std::max(padded.size(), kCopied), ' ');
    }
    std::size_t size() const { return m_size; }
    // The most bytes a line starting with this name may write.
    std::size_t lineBound() const { return std::max(m_size + kWrittenBeyondName, kCopied); }
    // Writes the name at `out` and returns its end. Up to kCopied bytes are written: a padded name
    // has at least 40 and a score, " Punkte." and the line end follow, which overwrite the rest.
    char* write(char* out) const
    {
        if (m_size <= kCopied)
            std::memcpy(out, m_bytes.data(), kCopied); // a few moves, no call
        else
            std::memcpy(out, m_bytes.data(), m_size);
        return out + m_size;
    }

private:
    std::size_t m_size;
    std::string m_bytes;
};

// The score as t_FormatInteger(score, 32, 4, true) writes it; returns its end.
char* writeScore(char* out, std::int64_t score)
{
    // Four characters for 0 to 999 (blanks in front), read from a table.
    static constexpr std::array<std::array<char, 4>, 1000> kSmall = [] {
        std::array<std::array<char, 4>, 1000> table {};
        for (std::size_t n = 0; n < table.size(); ++n) {
            table[n] = { ' ', static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                         static_cast<char>('0' + n % 10) };
            if (n < 100)
                table[n][1] = ' ';
            if (n < 10)
                table[n][2] = ' ';
        }
        return table;
    }();
    if (score >= 0 && score < 1000) {
        std::memcpy(out, kSmall[static_cast<std::size_t>(score)].data(), 4);
        return out + 4;
    }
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
    for (; length < 4; ++length)
        reversed[length] = ' ';
    while (length > 0)
        *out++ = reversed[--length];
    return out;
}

// One list line with its line end: at most name.lineBound() bytes are written.
char* writeScoreLine(char* out, const PaddedName& name, std::int64_t score, bool starred)
{
    out = writeScore(name.write(out), score);
    std::memcpy(out, " Punkte. *\r", 11);
    if (!starred)
        out[8] = '\r';
    return out + (starred ? 11 : 9);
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
    parts.A = agePointsOf(i.BirthValue - j.BirthValue);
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

std::int64_t agePoints(double difference)
{
    return agePointsOf(difference);
}

std::string evaluationLine(const std::string& name, std::int64_t score, bool starred)
{
    const PaddedName padded(paddedName(name));
    std::string line(padded.lineBound(), ' ');
    line.resize(static_cast<std::size_t>(writeScoreLine(line.data(), padded, score, starred) - line.data()) - 1);
    return line;
}

std::string evaluationText(const std::vector<Participant>& participants)
{
    const std::size_t count = participants.size();
    std::vector<MatchProfile> profiles;
    std::vector<PairProfile> pairs;
    std::vector<PaddedName> names;
    profiles.reserve(count);
    pairs.reserve(count);
    names.reserve(count);
    std::size_t widestLine = 0;
    for (const Participant& participant : participants) {
        profiles.push_back(matchProfile(participant.Answers));
        pairs.push_back(pairProfile(profiles.back()));
        names.emplace_back(paddedName(participant.Name));
        widestLine = std::max(widestLine, names.back().lineBound());
    }

    std::string text;
    // Never grown: growing would copy it and hold both for a moment.
    text.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(evaluationTextSize(participants), std::numeric_limits<std::size_t>::max())));
    platform::adviseLargePages(text.data(), text.capacity());
    text += kEvaluationTitle + "\r" + std::string(23, '=') + "\r\r";
    const std::string hyphens(55, '-');
    // The lines are written into a small buffer that stays in the cache and appended from there.
    std::vector<char> buffer(std::max<std::size_t>(16384, widestLine));
    char* const bufferEnd = buffer.data() + buffer.size();
    std::vector<std::size_t> listed(count);
    for (std::size_t i = 0; i < count; ++i) {
        text += "Auswertung für ";
        text += participants[i].Name;
        text += '\r';
        text += hyphens;
        text += '\r';
        // Who is in i's list, gathered first without a branch on the outcome, which differs from
        // pair to pair and would be mispredicted half the time.
        const PairProfile& pi = pairs[i];
        std::size_t listedCount = 0;
        for (std::size_t j = 0; j < count; ++j) {
            const bool excluded = pi.Plain && pairs[j].Plain ? plainExcluded(pi, pairs[j])
                                                             : isExcluded(profiles[i], profiles[j]);
            listed[listedCount] = j;
            listedCount += static_cast<std::size_t>(j != i && !excluded);
        }
        char* out = buffer.data();
        for (std::size_t n = 0; n < listedCount; ++n) {
            const std::size_t j = listed[n];
            const PairProfile& pj = pairs[j];
            const bool plain = pi.Plain && pj.Plain;
            const std::int64_t score = plain ? plainScore(pi, pj) : matchScore(profiles[i], profiles[j]).total();
            const bool starred = plain ? pj.WantsOtherSex && pj.SexKey == pi.SexKey : isStarred(profiles[i], profiles[j]);
            if (static_cast<std::size_t>(bufferEnd - out) < names[j].lineBound()) {
                text.append(buffer.data(), out);
                out = buffer.data();
            }
            out = writeScoreLine(out, names[j], score, starred);
        }
        text.append(buffer.data(), out);
        text += '\r';
    }
    text += kClosing;
    return text;
}

std::uint64_t evaluationTextSize(const std::vector<Participant>& participants)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    auto add = [](std::uint64_t a, std::uint64_t b) { return b > kMax - a ? kMax : a + b; };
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
    std::string result = evaluationText(participants);
    t_Print(window, result);
    platform::backend().setClipboardText(std::move(result)); // the clipboard keeps it, uncopied
    AnswerText = participants.back().Answers;
    ParticipantName = "ende";
}
