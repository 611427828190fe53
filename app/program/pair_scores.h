// The matching rules in the compact form the loop over every pair uses, inline so that the loop
// keeps them in registers. For matching.cpp and the evaluation's text only; everyone else asks
// matching.h.
#pragma once

#include "app/program/matching.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace pair_scores {

// Truncation toward zero that stays defined for any value a hand-edited data file could produce.
inline std::int64_t truncated(double value)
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
inline constexpr double kAgeMargin = 1e-12;
inline constexpr double kAgeTableLimit = 512; // real birth values differ by less than 300
inline constexpr std::size_t kAgeBucketsPerYear = 8;

struct AgeTable {
    // k^5 just below and just above, past 512^1.2 = 1782.9.
    std::array<double, 1800> Below {};
    std::array<double, 1800> Above {};
    // For each eighth of a year of difference, an integer that the truncated power of its lower end
    // is not smaller than and at most one more than: two steps up reach any power in it.
    std::array<std::uint16_t, static_cast<std::size_t>(kAgeTableLimit) * kAgeBucketsPerYear> Low {};
};

inline constexpr AgeTable kAgeTable = [] {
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

// An answer key of more than seven bytes: such answers are compared themselves.
inline constexpr std::uint64_t kLongAnswer = ~std::uint64_t { 0 };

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

inline PairProfile pairProfile(const MatchProfile& profile)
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
inline bool plainExcluded(const PairProfile& i, const PairProfile& j)
{
    return (i.WantsUnmarried & j.Married) | (i.WantsSameReligion & (i.ReligionKey != j.ReligionKey))
        | (i.WantsOtherSex & (i.SexKey == j.SexKey));
}

// isStarred for two plain profiles.
inline bool plainStarred(const PairProfile& i, const PairProfile& j)
{
    return j.WantsOtherSex && j.SexKey == i.SexKey;
}

// The sum of the squared differences of the compared codes. They differ by at most 2,000, so the
// difference fits 16 bits and two squares add up within 32: compilers make this a multiply-add of
// 16-bit lanes.
inline std::int32_t squaredDifferences(const std::array<std::int16_t, 48>& a, const std::array<std::int16_t, 48>& b)
{
    std::int32_t sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const auto difference = static_cast<std::int16_t>(a[k] - b[k]);
        sum += difference * difference;
    }
    return sum;
}

// matchScore(...).total() for two plain profiles.
inline std::int64_t plainScore(const PairProfile& i, const PairProfile& j)
{
    return std::abs(truncated(i.HeightValue - j.HeightValue)) + agePointsOf(i.BirthValue - j.BirthValue)
        + squaredDifferences(i.Compared, j.Compared) + std::abs(truncated(i.WeightValue - j.WeightValue));
}

} // namespace pair_scores
