/*
 * Ranks, for each participant, the partners that participant accepts, and writes the result as
 * CSV. Profiles are made once per participant, then each ordered pair is examined on its own, so A
 * may list B without B listing A. A partner is stored as an index, so Names, Lists and the escaped
 * names must all keep the same order.
 */
#include "app/program/ranking.h"

#include <algorithm>

Ranking rankParticipants(const std::vector<Participant>& participants)
{
    Ranking ranking;
    std::vector<MatchProfile> profiles;
    profiles.reserve(participants.size());
    ranking.Names.reserve(participants.size());
    for (const Participant& participant : participants) {
        profiles.push_back(matchProfile(participant.Answers));
        ranking.Names.push_back(participant.Name);
    }

    ranking.Lists.resize(participants.size());
    for (std::size_t i = 0; i < participants.size(); ++i) {
        std::vector<RankedPartner>& list = ranking.Lists[i];
        for (std::size_t j = 0; j < participants.size(); ++j) {
            // Only i's own wishes can keep j off the list. Whether j would exclude i is recorded
            // in Mutual and leaves the entry in place.
            if (j == i || isExcluded(profiles[i], profiles[j]))
                continue;
            list.push_back({ j, matchScore(profiles[i], profiles[j]).total(), 1, !isExcluded(profiles[j], profiles[i]),
                             isStarred(profiles[i], profiles[j]) });
        }
        // Stable: equal scores keep record order.
        std::stable_sort(list.begin(), list.end(),
                         [](const RankedPartner& a, const RankedPartner& b) { return a.Score < b.Score; });
        // Equal scores share a rank and the next one skips: scores 3, 3, 5 give ranks 1, 1, 3. The
        // first entry keeps the 1 it was created with, and an empty list never enters the loop.
        for (std::size_t k = 1; k < list.size(); ++k)
            list[k].Rank = list[k].Score == list[k - 1].Score ? list[k - 1].Rank : static_cast<std::int64_t>(k) + 1;
    }
    return ranking;
}

std::vector<RankedPartner> recommendations(const std::vector<RankedPartner>& list, std::size_t count)
{
    std::vector<RankedPartner> chosen;
    // Two passes over the sorted list keep the score order within each group. With A one-sided, B
    // mutual, C one-sided and D mutual, a count of 3 gives B, D, A.
    for (const bool mutual : { true, false })
        for (const RankedPartner& partner : list)
            if (partner.Mutual == mutual && chosen.size() < count)
                chosen.push_back(partner);
    return chosen;
}

std::string csvField(const std::string& value)
{
    std::string field = value;
    if (!field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos)
        field.insert(0, 1, '\'');
    // The check comes after the apostrophe is added, so both rules can apply: =a;b becomes "'=a;b"
    // with the quotes.
    if (field.find_first_of(";\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string rankingCsv(const Ranking& ranking)
{
    std::string csv = "\xEF\xBB\xBF"
                      "Teilnehmer;Rang;Partner;Punkte;Gegenseitig;Stern\r\n";
    // Names recur in many rows, so each is escaped once here; the other columns are numbers or
    // fixed words.
    std::vector<std::string> fields;
    fields.reserve(ranking.Names.size());
    for (const std::string& name : ranking.Names)
        fields.push_back(csvField(name));
    for (std::size_t i = 0; i < ranking.Lists.size(); ++i)
        for (const RankedPartner& partner : ranking.Lists[i]) {
            csv += fields[i];
            csv += ';';
            csv += std::to_string(partner.Rank);
            csv += ';';
            csv += fields[partner.Partner];
            csv += ';';
            csv += std::to_string(partner.Score);
            csv += partner.Mutual ? ";ja;" : ";nein;";
            if (partner.Starred)
                csv += '*';
            csv += "\r\n";
        }
    return csv;
}
