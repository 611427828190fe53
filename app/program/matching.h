// The matching rules: who a participant's list leaves out, who is starred in it, and the score that
// is smaller the better two fit. Pure: no screen, no store.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct Participant {
    std::string Name;
    std::string Answers; // the 61-digit answer string
};

// What the scoring reads of one answer string, worked out once per participant.
struct MatchProfile {
    // The characters at positions 1 to 61 ("" where the string is short), index 0 unused.
    std::array<std::string, 62> Digits;
    // Each position read as an integer, 0 where the string is short.
    std::array<std::int64_t, 62> Codes {};
    double BirthValue { 0 };
    double HeightValue { 0 };
    double WeightValue { 0 };
    // Worked out by matchProfile for the loop over every pair: the codes of the compared positions
    // side by side, and the answers the hard wishes look at.
    std::array<std::int64_t, 43> Compared {};
    // The same as 16-bit lanes where every code is small enough (SmallCodes), padded with zeros.
    std::array<std::int16_t, 48> SmallCompared {};
    bool SmallCodes { false };
    // Positions 9 (sex) and 10 (religion) packed with their length: equal exactly when the answers
    // are, except kLongAnswer (more than seven bytes), where the answers themselves are compared.
    std::array<std::uint64_t, 2> AnswerKeys {};
    bool WantsUnmarried { false };     // position 59 is "0"
    bool Married { false };            // position 18 is "5"
    bool WantsSameReligion { false };  // position 60 is "1"
    bool WantsOtherSex { false };      // position 61 is "1"
};

MatchProfile matchProfile(const std::string& answers);

// True when j contradicts one of i's hard wishes (married, religion, sex) and is left out of i's list.
bool isExcluded(const MatchProfile& i, const MatchProfile& j);

// True when j wants the other sex but has i's: j is starred in i's list.
bool isStarred(const MatchProfile& i, const MatchProfile& j);

struct ScoreParts {
    std::int64_t A { 0 }; // age
    std::int64_t S { 0 }; // religion, nationality, status, income, colour and the statements
    std::int64_t H { 0 }; // height
    std::int64_t W { 0 }; // weight
    std::int64_t total() const { return H + A + S + W; }
};

ScoreParts matchScore(const MatchProfile& i, const MatchProfile& j);

// The age part of a score: pow(|difference|, 1.2) truncated toward zero (and kept within ±10^15),
// the same integer as std::pow gives, found without calling it where that is certain.
std::int64_t agePoints(double difference);
