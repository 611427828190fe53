/*
 * Turns answer strings into a sorted partner list per participant, and those lists into CSV text.
 * Profiles, names and lists are built in the same order, so one index means the same participant
 * in each of them. The lists can be kept in memory and written out as a whole, or ranked one
 * participant at a time and handed to a sink, which holds only one list at once. Both ways share
 * the header and row code, so the same participants give the same table.
 */
#include "app/program/ranking.h"

#include <algorithm>

namespace {

// Participant i's list: the partners i accepts, by score ascending, ties in record order.
std::vector<RankedPartner> rankedList(const std::vector<MatchProfile>& profiles, std::size_t i)
{
    std::vector<RankedPartner> list;
    for (std::size_t j = 0; j < profiles.size(); ++j) {
        // Exclusion has a direction: i's wishes decide here, so j can be listed for i while i is
        // absent from j's list. The swapped call below records that as Mutual.
        if (j == i || isExcluded(profiles[i], profiles[j]))
            continue;
        list.push_back({ j, matchScore(profiles[i], profiles[j]).total(), 1, !isExcluded(profiles[j], profiles[i]),
                         isStarred(profiles[i], profiles[j]) });
    }
    // Stable: equal scores keep record order.
    std::stable_sort(list.begin(), list.end(),
                     [](const RankedPartner& a, const RankedPartner& b) { return a.Score < b.Score; });
    // Needs the sorted order. Scores 10, 10, 15 get ranks 1, 1, 3: a tie copies the rank before
    // it, a new score takes its position k + 1, and entry 0 keeps its initial 1.
    for (std::size_t k = 1; k < list.size(); ++k)
        list[k].Rank = list[k].Score == list[k - 1].Score ? list[k - 1].Rank : static_cast<std::int64_t>(k) + 1;
    return list;
}

std::vector<MatchProfile> profilesOf(const std::vector<Participant>& participants)
{
    std::vector<MatchProfile> profiles;
    profiles.reserve(participants.size());
    for (const Participant& participant : participants)
        profiles.push_back(matchProfile(participant.Answers));
    return profiles;
}

const std::string kCsvHead = "\xEF\xBB\xBF"
                             "Teilnehmer;Rang;Partner;Punkte;Gegenseitig;Stern\r\n";

// The rows of participant i's list.
void appendCsvRows(std::string& csv, const std::vector<std::string>& fields, std::size_t i,
                   const std::vector<RankedPartner>& list)
{
    for (const RankedPartner& partner : list) {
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
}

std::vector<std::string> csvFields(const std::vector<std::string>& names)
{
    // Escaped once per name, because a name can recur in the rows of many lists.
    std::vector<std::string> fields;
    fields.reserve(names.size());
    for (const std::string& name : names)
        fields.push_back(csvField(name));
    return fields;
}

} // namespace

Ranking rankParticipants(const std::vector<Participant>& participants)
{
    Ranking ranking;
    const std::vector<MatchProfile> profiles = profilesOf(participants);
    ranking.Names.reserve(participants.size());
    for (const Participant& participant : participants)
        ranking.Names.push_back(participant.Name);
    ranking.Lists.resize(participants.size());
    for (std::size_t i = 0; i < participants.size(); ++i)
        ranking.Lists[i] = rankedList(profiles, i);
    return ranking;
}

bool writeRankingCsv(const std::vector<Participant>& participants, const EvaluationSink& sink)
{
    const std::vector<MatchProfile> profiles = profilesOf(participants);
    std::vector<std::string> names;
    names.reserve(participants.size());
    for (const Participant& participant : participants)
        names.push_back(participant.Name);
    const std::vector<std::string> fields = csvFields(names);
    if (!sink(kCsvHead))
        return false;
    std::string rows;
    for (std::size_t i = 0; i < participants.size(); ++i) {
        rows.clear();
        appendCsvRows(rows, fields, i, rankedList(profiles, i));
        // An empty list gives no rows and no sink call; a refusal by the sink ends the run before
        // further lists are ranked.
        if (!rows.empty() && !sink(rows))
            return false;
    }
    return true;
}

std::vector<RankedPartner> recommendations(const std::vector<RankedPartner>& list, std::size_t count)
{
    std::vector<RankedPartner> chosen;
    // Each pass keeps the score order of the list: with count 3 and Mutual no, yes, no, yes, the
    // second, fourth and first entries are chosen.
    for (const bool mutual : { true, false })
        for (const RankedPartner& partner : list)
            if (partner.Mutual == mutual && chosen.size() < count)
                chosen.push_back(partner);
    return chosen;
}

std::string csvField(const std::string& value)
{
    std::string field = value;
    // Done before the quoting, so that the apostrophe lands inside the quotes: =a;b becomes
    // "'=a;b".
    if (!field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos)
        field.insert(0, 1, '\'');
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
    std::string csv = kCsvHead;
    const std::vector<std::string> fields = csvFields(ranking.Names);
    for (std::size_t i = 0; i < ranking.Lists.size(); ++i)
        appendCsvRows(csv, fields, i, ranking.Lists[i]);
    return csv;
}
