/*
 * Converts the fixed-width answer string into numbers and back, and checks names and numbers
 * against their limits. The rule table drives both directions: detailsOf reads each field at its
 * position, firstRefusedDetail tests the values, and withDetails writes them back into the same
 * columns. No state is kept between calls.
 */
#include "app/program/answer_rules.h"

#include "toolbox/runtime/strings.h"

namespace {

NameFit nameFit(const std::string& name, std::int64_t longest)
{
    const std::int64_t length = t_Length(name);
    if (length > longest)
        return NameFit::TooLong;
    return length < kShortestName ? NameFit::TooShort : NameFit::Fits;
}

// The last rule sits at position 60 with width 1, so 61 characters hold every field.
constexpr std::size_t kAnswerCharacters = 61;

} // namespace

NameFit firstNameFit(const std::string& firstName)
{
    return nameFit(firstName, kLongestFirstName);
}

NameFit lastNameFit(const std::string& lastName)
{
    return nameFit(lastName, kLongestLastName);
}

std::string participantName(const std::string& firstName, const std::string& lastName)
{
    return firstName + " " + lastName;
}

std::int64_t detailHigh(Detail detail, const Details& details)
{
    if (detail == Detail::BirthDay)
        return t_DaysInMonth(details[static_cast<std::size_t>(Detail::BirthMonth)],
                             details[static_cast<std::size_t>(Detail::BirthYear)]);
    return detailRule(detail).High;
}

bool detailAccepted(Detail detail, std::int64_t value, const Details& details)
{
    return value >= detailRule(detail).Low && value <= detailHigh(detail, details);
}

std::optional<Detail> firstRefusedDetail(const Details& details)
{
    // Table order matters: year and month precede the day, so the day's upper limit is computed
    // only from a year and month already accepted.
    for (const DetailRule& rule : kDetailRules)
        if (!detailAccepted(rule.Which, details[static_cast<std::size_t>(rule.Which)], details))
            return rule.Which;
    return std::nullopt;
}

Details detailsOf(std::string_view answers)
{
    Details details {};
    for (const DetailRule& rule : kDetailRules) {
        std::int64_t value = 0;
        // Height "172" builds up as 1, 17, 172. A non-digit sets the whole field to 0, while a
        // string ending inside the field keeps the digits read so far.
        for (std::size_t i = rule.Position; i < rule.Position + rule.Width && i < answers.size(); ++i) {
            if (answers[i] < '0' || answers[i] > '9') {
                value = 0;
                break;
            }
            value = value * 10 + (answers[i] - '0');
        }
        details[static_cast<std::size_t>(rule.Which)] = value;
    }
    return details;
}

std::string withDetails(std::string answers, const Details& details)
{
    if (answers.size() < kAnswerCharacters)
        answers.resize(kAnswerCharacters, '0');
    for (const DetailRule& rule : kDetailRules) {
        const std::string digits =
            t_FormatInteger(details[static_cast<std::size_t>(rule.Which)], '0', static_cast<std::int64_t>(rule.Width), false);
        // Exactly Width characters are replaced, so the length holds and the ratings at positions
        // 20 to 57 stay untouched.
        answers.replace(rule.Position, rule.Width, digits.substr(digits.size() - rule.Width));
    }
    return answers;
}
