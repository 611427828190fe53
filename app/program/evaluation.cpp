#include "app/program/evaluation.h"

#include "app/program/datafile_access.h"
#include "app/program/pair_scores.h"
#include "app/program/state.h"
#include "platform/platform.h"
#include "toolbox/events/events.h"
#include "toolbox/input/keywait.h"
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

namespace {

// The characters writeScore writes for a score.
std::size_t scoreWidth(std::int64_t score)
{
    if (score >= 0 && score < 1000)
        return 4;
    std::uint64_t magnitude = score < 0 ? 0 - static_cast<std::uint64_t>(score) : static_cast<std::uint64_t>(score);
    std::size_t digits = 0;
    for (; magnitude != 0; magnitude /= 10)
        ++digits;
    digits = std::max<std::size_t>(digits, 1);
    return std::max<std::size_t>(4, digits + (digits - 1) / 3 + (score < 0 ? 1 : 0));
}

std::string participantHead(const std::string& name)
{
    return "Auswertung für " + name + "\r" + std::string(55, '-') + "\r";
}

const std::string kTitleLines = kEvaluationTitle + "\r" + std::string(23, '=') + "\r\r";

// The participants as the loop over every pair reads them: who is in a participant's list, with
// which score and star. Both the size and the text walk it. It keeps the compact pair profile of
// each and the whole MatchProfile only of those whose odd answers the compact one cannot hold, so
// that the dry run for a damaged file of hundreds of thousands of records stays small.
class PairWalk {
public:
    explicit PairWalk(const std::vector<Participant>& participants)
        : m_participants(participants), m_listed(participants.size()), m_fullProfile(participants.size(), kNone)
    {
        m_pairs.reserve(participants.size());
        m_names.reserve(participants.size());
        for (std::size_t j = 0; j < participants.size(); ++j) {
            MatchProfile profile = matchProfile(participants[j].Answers);
            m_pairs.push_back(pair_scores::pairProfile(profile));
            if (!m_pairs.back().Plain) {
                m_fullProfile[j] = m_profiles.size();
                m_profiles.push_back(std::move(profile));
            }
            m_names.emplace_back(paddedName(participants[j].Name));
            m_widestLine = std::max(m_widestLine, m_names.back().lineBound());
        }
    }

    std::size_t count() const { return m_names.size(); }
    const PaddedName& name(std::size_t j) const { return m_names[j]; }
    std::size_t widestLine() const { return m_widestLine; }

    // visit(j, score, starred) for every participant in i's list, in record order.
    template <typename Visit>
    void forEachListed(std::size_t i, Visit&& visit)
    {
        // Who is in i's list, gathered first without a branch on the outcome, which differs from
        // pair to pair and would be mispredicted half the time.
        const std::size_t count = m_names.size();
        const PairProfile& pi = m_pairs[i];
        const bool anyOdd = !m_profiles.empty();
        auto profiles = [&](std::size_t j) -> std::pair<const MatchProfile&, const MatchProfile&> {
            return { profileOf(i, m_row), profileOf(j, m_other) };
        };
        std::size_t listedCount = 0;
        for (std::size_t j = 0; j < count; ++j) {
            bool excluded;
            if (!anyOdd || (pi.Plain && m_pairs[j].Plain)) {
                excluded = pair_scores::plainExcluded(pi, m_pairs[j]);
            } else {
                const auto [a, b] = profiles(j);
                excluded = isExcluded(a, b);
            }
            m_listed[listedCount] = j;
            listedCount += static_cast<std::size_t>(j != i && !excluded);
        }
        for (std::size_t n = 0; n < listedCount; ++n) {
            const std::size_t j = m_listed[n];
            const PairProfile& pj = m_pairs[j];
            if (pi.Plain && pj.Plain) {
                visit(j, pair_scores::plainScore(pi, pj), pair_scores::plainStarred(pi, pj));
            } else {
                const auto [a, b] = profiles(j);
                visit(j, matchScore(a, b).total(), isStarred(a, b));
            }
        }
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // A whole profile worked out for a participant that keeps only its compact one.
    struct Worked {
        std::size_t of { kNone };
        MatchProfile profile;
    };

    // Participant j's whole profile: kept, or worked out into `worked` (once while j stays the same).
    const MatchProfile& profileOf(std::size_t j, Worked& worked)
    {
        if (m_fullProfile[j] != kNone)
            return m_profiles[m_fullProfile[j]];
        if (worked.of != j) {
            worked.profile = matchProfile(m_participants[j].Answers);
            worked.of = j;
        }
        return worked.profile;
    }

    const std::vector<Participant>& m_participants;
    std::vector<PairProfile> m_pairs;
    std::vector<PaddedName> m_names;
    std::vector<std::size_t> m_listed;
    std::vector<std::size_t> m_fullProfile; // index into m_profiles, or kNone
    std::vector<MatchProfile> m_profiles;
    Worked m_row;
    Worked m_other;
    std::size_t m_widestLine { 0 };
};

// Gathers the text in a buffer that stays in the cache and hands it on in pieces of whole lines.
class Chunks {
public:
    Chunks(const EvaluationSink& sink, std::size_t widestLine)
        : m_sink(sink), m_buffer(std::max<std::size_t>(kSize, 2 * widestLine))
    {
    }
    // Room for `bytes` more at the returned position.
    char* room(std::size_t bytes)
    {
        if (m_buffer.size() - m_used < bytes)
            flush();
        return m_buffer.data() + m_used;
    }
    void wrote(char* end) { m_used = static_cast<std::size_t>(end - m_buffer.data()); }
    void append(std::string_view text)
    {
        if (text.size() > m_buffer.size() - m_used)
            flush();
        if (text.size() > m_buffer.size()) {
            pass(text);
            return;
        }
        std::memcpy(room(text.size()), text.data(), text.size());
        m_used += text.size();
    }
    bool flush()
    {
        if (m_used > 0)
            pass(std::string_view(m_buffer.data(), m_used));
        m_used = 0;
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    static constexpr std::size_t kSize = 1 << 16;
    void pass(std::string_view text)
    {
        if (m_ok)
            m_ok = m_sink(text);
    }
    const EvaluationSink& m_sink;
    std::vector<char> m_buffer;
    std::size_t m_used { 0 };
    bool m_ok { true };
};

} // namespace

bool writeEvaluation(const std::vector<Participant>& participants, const EvaluationSink& sink)
{
    PairWalk walk(participants);
    Chunks out(sink, walk.widestLine());
    out.append(kTitleLines);
    for (std::size_t i = 0; i < walk.count() && out.ok(); ++i) {
        out.append(participantHead(participants[i].Name));
        walk.forEachListed(i, [&](std::size_t j, std::int64_t score, bool starred) {
            const PaddedName& name = walk.name(j);
            out.wrote(writeScoreLine(out.room(name.lineBound()), name, score, starred));
        });
        out.append("\r");
    }
    out.append(kClosing);
    return out.flush();
}

std::string evaluationText(const std::vector<Participant>& participants, std::uint64_t size)
{
    std::string text;
    // Never grown: growing would copy it and hold both for a moment.
    text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
        size != 0 ? size : evaluationTextBound(participants), std::numeric_limits<std::size_t>::max())));
    platform::PagesAhead pages(text.data(), text.capacity());
    writeEvaluation(participants, [&](std::string_view piece) {
        text.append(piece);
        pages.wrote(text.size());
        return true;
    });
    return text;
}

std::uint64_t evaluationTextBound(const std::vector<Participant>& participants)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    auto add = [](std::uint64_t a, std::uint64_t b) { return b > kMax - a ? kMax : a + b; };
    std::uint64_t heads = kTitleLines.size() + kClosing.size();
    std::uint64_t lines = 0;
    for (const Participant& p : participants) {
        heads = add(heads, participantHead(p.Name).size() + 1);
        lines = add(lines, paddedName(p.Name).size() + kLineBeyondName);
    }
    // Every participant's list holds at most every other participant.
    const std::uint64_t others = participants.empty() ? 0 : participants.size() - 1;
    const std::uint64_t allLines = lines != 0 && others > kMax / lines ? kMax : lines * others;
    return add(heads, allLines);
}

std::uint64_t evaluationTextSize(const std::vector<Participant>& participants, std::uint64_t stopAbove)
{
    PairWalk walk(participants);
    // Sizes of a line without its score; far below 2^64 however many participants there are.
    std::vector<std::uint64_t> line(walk.count());
    for (std::size_t j = 0; j < walk.count(); ++j)
        line[j] = walk.name(j).size() + 9;
    std::uint64_t size = kTitleLines.size() + kClosing.size();
    for (std::size_t i = 0; i < walk.count(); ++i) {
        size += participantHead(participants[i].Name).size() + 1;
        walk.forEachListed(i, [&](std::size_t j, std::int64_t score, bool starred) {
            size += line[j] + scoreWidth(score) + (starred ? 2 : 0);
        });
        if (size > stopAbove && i + 1 < walk.count()) {
            // Enough to know it is too large: the rest is reckoned as the lists so far went.
            const long double rows = static_cast<long double>(i + 1);
            const long double all = static_cast<long double>(size) * static_cast<long double>(walk.count()) / rows;
            return all >= 1.8e19L ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(all);
        }
    }
    return size;
}

namespace {

// The result grows with the square of the participants: a damaged data file with hundreds of
// thousands of records would need more memory than there is. Measured before anything is built;
// too large, it is refused with a message, the participants stay and the entry goes on.
constexpr std::uint64_t kMaxEvaluationBytes = std::uint64_t { 512 } << 20;

// The text's size, exact where it is needed to decide: where even the bound fits, the bound.
std::uint64_t evaluationSizeFor(const std::vector<Participant>& participants)
{
    const std::uint64_t bound = evaluationTextBound(participants);
    return bound <= kMaxEvaluationBytes ? bound : evaluationTextSize(participants, kMaxEvaluationBytes);
}

// Says so and waits for a key when the text would be too large; the entry loop's next pass clears
// the window, which would take the message away before anyone read it.
bool refuseOversizedEvaluation(std::uint8_t window, const std::vector<Participant>& participants, std::uint64_t size)
{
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
    t_Cr(window);
    t_Cr(window);
    t_Print(window, "Bitte irgendeine Taste drücken ");
    // Keys typed ahead must not take the message away unread.
    KeyEventQueue.clear();
    t_GetKey(window);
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
    const std::uint64_t size = evaluationSizeFor(participants);
    if (refuseOversizedEvaluation(window, participants, size))
        return;
    std::string result = evaluationText(participants, size);
    t_Print(window, result);
    // The clipboard keeps it, uncopied, with the line ends of the programs it is pasted into.
    platform::backend().setClipboardText(withLinuxLineEnds(std::move(result)));
    AnswerText = participants.back().Answers;
    ParticipantName = "ende";
}
