// The evaluation's result ranked per participant, and its CSV form: the exports that leave the
// screen. Built from the evaluation's own scores and exclusions; holds names and scores only,
// never answers.
#pragma once

#include "app/program/evaluation.h"
#include "app/program/matching.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RankedPartner {
    std::size_t Partner { 0 }; // index into Ranking::Names
    std::int64_t Score { 0 };
    // 1 + the number of this participant's partners with a smaller score.
    std::int64_t Rank { 1 };
    // The partner accepts the participant too: none of the partner's hard wishes excludes them.
    bool Mutual { false };
    // The partner wants the other sex but has the participant's (the evaluation's " *").
    bool Starred { false };
};

struct Ranking {
    std::vector<std::string> Names; // record order
    // Lists[i]: the partners Names[i] accepts, by score ascending, ties in record order.
    std::vector<std::vector<RankedPartner>> Lists;
};

Ranking rankParticipants(const std::vector<Participant>& participants);

// What a match card recommends: up to `count` partners, the best mutual ones first, then, if there
// are too few, the best one-sided ones.
std::vector<RankedPartner> recommendations(const std::vector<RankedPartner>& list, std::size_t count = 3);

// Header Teilnehmer;Rang;Partner;Punkte;Gegenseitig;Stern and one row per listed pair: UTF-8 with a
// byte-order mark, semicolons, CR LF line ends, quoted as RFC 4180 wants.
std::string rankingCsv(const Ranking& ranking);

// The same table for these participants, written piece by piece as each participant's list is
// ranked; false when the sink stopped it.
bool writeRankingCsv(const std::vector<Participant>& participants, const EvaluationSink& sink);

// One CSV field: quoted when it holds a semicolon, a quote or a line end. A leading =, +, -, @ or
// tab would make a spreadsheet run the name as a formula, so such a field starts with an apostrophe.
std::string csvField(const std::string& value);
