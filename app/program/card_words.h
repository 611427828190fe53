// What a match card says in words a guest understands: a grade from where a pair's score lies among
// every listed pair of the evening, and reasons from the parts of the same score. Says how alike
// two participants are, never what either of them answered.
#pragma once

#include "app/program/matching.h"
#include "app/program/ranking.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class MatchGrade { VeryGood, Good, Fits };

// "passt sehr gut", "passt gut", "passt".
const char* gradeText(MatchGrade grade);

// A pair is "passt sehr gut" when fewer than this share of the evening's listed pairs score better
// (less), "passt gut" below the second share, "passt" otherwise. A card shows a guest's best three
// only, so its lines lie low among the pairs: with these bands, evenings of 12 to 40 guests use all
// three words (from about a fifth to a half of the lines each), and the top word stays the rarer.
inline constexpr double kVeryGoodShare = 0.10;
inline constexpr double kGoodShare = 0.35;

// Where a score lies among the evening's pairs: every line of every participant's list, as the CSV
// has them (a mutual pair twice, a one-sided one once).
class GradeScale {
public:
    explicit GradeScale(const Ranking& ranking);
    // The share of listed pairs with a smaller score, 0 to 1.
    double shareBelow(std::int64_t score) const;
    MatchGrade grade(std::int64_t score) const;

private:
    // The distinct scores ascending, and how many pairs score less than each: a few thousand
    // entries, however many pairs there are.
    std::vector<std::int64_t> m_scores;
    std::vector<std::size_t> m_below;
    std::size_t m_pairs { 0 };
};

// A statement is answered alike when it adds at most one point to the score (the ratings differ by
// at most one step).
struct MatchReasons {
    int SimilarStatements { 0 }; // of 38
    std::optional<int> AgeYears; // full years between the birth dates; none when a date is not one
    bool HeightFits { false };   // the height part is at most kFittingPoints
    bool WeightFits { false };   // the weight part is at most kFittingPoints
};

inline constexpr std::int64_t kFittingPoints = 5;

MatchReasons matchReasons(const MatchProfile& i, const MatchProfile& j);

// "ähnliche Antworten bei 31 von 38 Aussagen, Altersunterschied 3 Jahre, Größe passt".
std::string reasonsText(const MatchReasons& reasons);

// One partner line of a card.
struct CardPartner {
    std::size_t Partner { 0 }; // index into Ranking::Names
    std::int64_t Score { 0 };
    MatchGrade Grade { MatchGrade::Fits };
    std::string Reasons;
    bool Mutual { false };
};

// The words of every card of one evening, from the ranking and the participants it was made of.
class CardWords {
public:
    CardWords(const std::vector<Participant>& participants, const Ranking& ranking);
    // The recommendations of participant i (mutual first), with their grades and reasons.
    std::vector<CardPartner> partnersOf(std::size_t i) const;

private:
    const Ranking& m_ranking;
    std::vector<MatchProfile> m_profiles;
    GradeScale m_scale;
};

// The participants of one evening with their ranking and the words of their cards, made once for an
// export or a print.
struct MatchEvening {
    explicit MatchEvening(std::vector<Participant> participants);
    MatchEvening(const MatchEvening&) = delete;
    MatchEvening& operator=(const MatchEvening&) = delete;

    // The participant of this name, compared as the store compares names (any case, Unicode NFC).
    std::optional<std::size_t> find(const std::string& name) const;

    std::vector<Participant> Participants;
    Ranking Ranked;
    CardWords Words;
};
