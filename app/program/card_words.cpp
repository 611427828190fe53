/*
 * Turns the scores of one evening into the wording of its match cards. MatchEvening ranks the
 * participants first and then builds CardWords, which prepares one profile per participant and a
 * GradeScale over all listed scores. For one participant, partnersOf takes the recommended
 * partners, grades each score by its place on that scale and has matchReasons and reasonsText
 * explain the pair. The scale is fixed once built, so a changed list of participants needs a new
 * evening.
 */
#include "app/program/card_words.h"

#include "store/store.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>

namespace {

// Positions count from 1 here, unlike in the answer rules: 21 to 58 are the 38 statements that
// reasonsText names.
constexpr std::size_t kFirstStatement = 21;
constexpr std::size_t kLastStatement = 58;

// The birth date as year, month, day, when positions 1 to 8 are digits.
std::optional<std::array<int, 3>> birthDate(const MatchProfile& profile)
{
    for (std::size_t p = 1; p <= 8; ++p)
        if (profile.Digits[p].size() != 1 || profile.Digits[p][0] < '0' || profile.Digits[p][0] > '9')
            return std::nullopt;
    auto number = [&](std::size_t from, std::size_t to) {
        int value = 0;
        for (std::size_t p = from; p <= to; ++p)
            value = value * 10 + static_cast<int>(profile.Codes[p]);
        return value;
    };
    return std::array<int, 3> { number(1, 4), number(5, 6), number(7, 8) };
}

} // namespace

const char* gradeText(MatchGrade grade)
{
    switch (grade) {
    case MatchGrade::VeryGood:
        return "passt sehr gut";
    case MatchGrade::Good:
        return "passt gut";
    case MatchGrade::Fits:
        break;
    }
    return "passt";
}

GradeScale::GradeScale(const Ranking& ranking)
{
    // The map yields the scores in ascending order, which the binary search in shareBelow needs.
    // Each score records the running total before its own pairs are added: scores 10, 10, 20, 30
    // give m_scores 10, 20, 30, m_below 0, 2, 3 and m_pairs 4.
    std::map<std::int64_t, std::size_t> counts;
    for (const std::vector<RankedPartner>& list : ranking.Lists)
        for (const RankedPartner& partner : list)
            ++counts[partner.Score];
    for (const auto& [score, count] : counts) {
        m_scores.push_back(score);
        m_below.push_back(m_pairs);
        m_pairs += count;
    }
}

double GradeScale::shareBelow(std::int64_t score) const
{
    if (m_pairs == 0)
        return 0;
    // Finds the first listed score not below the given one, so equal scores don't count as better.
    // With 10, 10, 20, 30 listed, 20 gives 2/4, an unlisted 25 gives 3/4, and anything above 30
    // gives 1.
    const auto at = static_cast<std::size_t>(std::lower_bound(m_scores.begin(), m_scores.end(), score) - m_scores.begin());
    const std::size_t below = at == m_scores.size() ? m_pairs : m_below[at];
    return static_cast<double>(below) / static_cast<double>(m_pairs);
}

MatchGrade GradeScale::grade(std::int64_t score) const
{
    const double share = shareBelow(score);
    // Both bounds are exclusive: a share of exactly 0.10 is already Good, and exactly 0.35 is
    // Fits.
    if (share < kVeryGoodShare)
        return MatchGrade::VeryGood;
    return share < kGoodShare ? MatchGrade::Good : MatchGrade::Fits;
}

MatchReasons matchReasons(const MatchProfile& i, const MatchProfile& j)
{
    MatchReasons reasons;
    for (std::size_t p = kFirstStatement; p <= kLastStatement; ++p) {
        const std::int64_t difference = i.Codes[p] - j.Codes[p];
        // Squaring drops the sign, so differences of -1, 0 and 1 each count as one similar
        // statement.
        reasons.SimilarStatements += difference * difference <= 1;
    }
    const auto first = birthDate(i);
    const auto second = birthDate(j);
    if (first && second) {
        // The arrays compare by year, then month, then day, so the argument order doesn't matter.
        // For 1990-06-15 and 1993-03-01 the years differ by 3, but March 1 comes before June 15,
        // which leaves 2.
        const auto [earlier, later] = std::minmax(*first, *second);
        // A year is full once the later one's birthday has come round.
        reasons.AgeYears = later[0] - earlier[0] - (std::tie(later[1], later[2]) < std::tie(earlier[1], earlier[2]));
    }
    const ScoreParts parts = matchScore(i, j);
    reasons.HeightFits = parts.H <= kFittingPoints;
    reasons.WeightFits = parts.W <= kFittingPoints;
    return reasons;
}

std::string reasonsText(const MatchReasons& reasons)
{
    std::string text =
        "ähnliche Antworten bei " + std::to_string(reasons.SimilarStatements) + " von 38 Aussagen";
    if (reasons.AgeYears) {
        const int years = *reasons.AgeYears;
        text += years == 0 ? std::string(", Altersunterschied unter einem Jahr")
            : years == 1   ? std::string(", Altersunterschied 1 Jahr")
                           : ", Altersunterschied " + std::to_string(years) + " Jahre";
    }
    if (reasons.HeightFits && reasons.WeightFits)
        text += ", Größe und Gewicht passen";
    else if (reasons.HeightFits)
        text += ", Größe passt";
    else if (reasons.WeightFits)
        text += ", Gewicht passt";
    return text;
}

// Keeps a reference to the ranking, which must outlive this object. Profiles follow the order of
// the participants, and partnersOf uses the same index for lists and profiles, so the ranking must
// come from this same sequence.
CardWords::CardWords(const std::vector<Participant>& participants, const Ranking& ranking)
    : m_ranking(ranking)
    , m_scale(ranking)
{
    m_profiles.reserve(participants.size());
    for (const Participant& participant : participants)
        m_profiles.push_back(matchProfile(participant.Answers));
}

std::vector<CardPartner> CardWords::partnersOf(std::size_t i) const
{
    std::vector<CardPartner> partners;
    for (const RankedPartner& chosen : recommendations(m_ranking.Lists[i]))
        partners.push_back({ chosen.Partner, chosen.Score, m_scale.grade(chosen.Score),
                             reasonsText(matchReasons(m_profiles[i], m_profiles[chosen.Partner])), chosen.Mutual });
    return partners;
}

// Members initialise in declaration order, so Ranked is complete before Words refers to it. That
// reference is also why copying is deleted: a copy's Words would still point at the source's
// ranking.
MatchEvening::MatchEvening(std::vector<Participant> participants)
    : Participants(std::move(participants))
    , Ranked(rankParticipants(Participants))
    , Words(Participants, Ranked)
{
}

std::optional<std::size_t> MatchEvening::find(const std::string& name) const
{
    const std::string wanted = foldedText(name);
    // The first match wins if two names fold to the same text.
    for (std::size_t i = 0; i < Participants.size(); ++i)
        if (foldedText(Participants[i].Name) == wanted)
            return i;
    return std::nullopt;
}
