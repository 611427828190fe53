#include "app/program/evaluation.h"

#include "app/program/datafile_access.h"
#include "app/program/pair_scores.h"
#include "app/program/state.h"
#include "platform/platform.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/window.h"

#include <algorithm>
#include <cstring>
#include <limits>

using pair_scores::PairProfile;

namespace {

const std::string kEvaluationTitle = "Kennenlernen Auswertung";
const std::string kClosing = "Je kleiner die Punktzahl, umso besser die Übereinstimmung.\r"
                             "*: Es wird das andere Geschlecht bevorzugt.\r";

std::string paddedName(const std::string& name)
{
    return name + t_Spaces(40 - t_Length(name));
}

// Widest list line beyond the padded name: a score of up to 21 characters
// ("3.000.000.000.000.688"), " Punkte.", " *" and the line end.
constexpr std::size_t kLineBeyondName = 21 + 8 + 2 + 1;
// What writing one beyond the name may touch: any 64-bit score ("-9.223.372.036.854.775.808").
constexpr std::size_t kWrittenBeyondName = 26 + 8 + 2 + 1;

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
        pairs.push_back(pair_scores::pairProfile(profiles.back()));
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
            const bool excluded = pi.Plain && pairs[j].Plain ? pair_scores::plainExcluded(pi, pairs[j])
                                                             : isExcluded(profiles[i], profiles[j]);
            listed[listedCount] = j;
            listedCount += static_cast<std::size_t>(j != i && !excluded);
        }
        char* out = buffer.data();
        for (std::size_t n = 0; n < listedCount; ++n) {
            const std::size_t j = listed[n];
            const PairProfile& pj = pairs[j];
            const bool plain = pi.Plain && pj.Plain;
            const std::int64_t score =
                plain ? pair_scores::plainScore(pi, pj) : matchScore(profiles[i], profiles[j]).total();
            const bool starred =
                plain ? pair_scores::plainStarred(pi, pj) : isStarred(profiles[i], profiles[j]);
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
    // The clipboard keeps it, uncopied, with the line ends of the programs it is pasted into.
    platform::backend().setClipboardText(withLinuxLineEnds(std::move(result)));
    AnswerText = participants.back().Answers;
    ParticipantName = "ende";
}
