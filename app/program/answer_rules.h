// What the entry accepts for a participant, in one place: the limits of the names and of every
// personal detail and wish, and where each stands in the answer string. The entry asks with these
// limits; the management dialog corrects a stored participant with the same ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Names of 2 to 15 (first) and 2 to 20 (last) characters; longer ones are explained, shorter asked again.
inline constexpr std::int64_t kShortestName = 2;
inline constexpr std::int64_t kLongestFirstName = 15;
inline constexpr std::int64_t kLongestLastName = 20;

// Why a first or last name is refused; "" when it fits. Too short a name has no message in the entry.
enum class NameFit { Fits, TooShort, TooLong };
NameFit firstNameFit(const std::string& firstName);
NameFit lastNameFit(const std::string& lastName);
// The stored name: first name, one blank, last name.
std::string participantName(const std::string& firstName, const std::string& lastName);

// The answers outside the 38 ratings, in the order the entry asks them.
enum class Detail {
    BirthYear,
    BirthMonth,
    BirthDay,
    Sex,
    Religion,
    Nationality,
    Height,
    Weight,
    MaritalStatus,
    Income,
    Colour,
    WishMayBeMarried,
    WishSameReligion,
    WishOtherSex,
};
inline constexpr std::size_t kDetailCount = 14;

struct DetailRule {
    Detail Which;
    std::size_t Position; // in the answer string, from 0
    std::size_t Width;    // digits, with leading zeros
    std::int64_t Low;
    std::int64_t High;    // the birth day's depends on month and year: see detailHigh
};

inline constexpr std::array<DetailRule, kDetailCount> kDetailRules { {
    { Detail::BirthYear, 0, 4, 1900, 2100 },
    { Detail::BirthMonth, 4, 2, 1, 12 },
    { Detail::BirthDay, 6, 2, 1, 31 },
    { Detail::Sex, 8, 1, 0, 1 },
    { Detail::Religion, 9, 1, 1, 5 },
    { Detail::Nationality, 10, 1, 1, 5 },
    { Detail::Height, 11, 3, 120, 260 },
    { Detail::Weight, 14, 3, 30, 250 },
    { Detail::MaritalStatus, 17, 1, 1, 5 },
    { Detail::Income, 18, 1, 1, 5 },
    { Detail::Colour, 19, 1, 1, 5 },
    { Detail::WishMayBeMarried, 58, 1, 0, 1 },
    { Detail::WishSameReligion, 59, 1, 0, 1 },
    { Detail::WishOtherSex, 60, 1, 0, 1 },
} };

constexpr const DetailRule& detailRule(Detail detail)
{
    return kDetailRules[static_cast<std::size_t>(detail)];
}

// The personal details and wishes of one participant, by Detail.
using Details = std::array<std::int64_t, kDetailCount>;

// The highest value the entry takes for `detail`: the days of the birth month in the birth year
// for the day, the rule's High otherwise.
std::int64_t detailHigh(Detail detail, const Details& details);
bool detailAccepted(Detail detail, std::int64_t value, const Details& details);
// The first detail the entry would refuse, none when it would take them all.
std::optional<Detail> firstRefusedDetail(const Details& details);

// The details as they stand in an answer string (0 where it is short or not digits).
Details detailsOf(std::string_view answers);
// The details written as the entry writes them, into a copy of `answers` (padded with zeros to 61
// characters); the ratings stay as they are.
std::string withDetails(std::string answers, const Details& details);
