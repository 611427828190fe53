// Participants for the benchmarks: valid answer strings with every field in its range, the same
// for every run.
#pragma once

#include "app/program/matching.h"

#include <random>
#include <string>
#include <vector>

// Draws each field in turn from one generator and appends it at a fixed width, so every answer
// string has 61 characters; a count of zero or less gives an empty list.
inline std::vector<Participant> generatedParticipants(int count)
{
    // Seeded anew on each call, so a smaller count yields the first entries of a larger one; an
    // added draw shifts all values after it.
    std::mt19937 random(20261218);
    const auto digit = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<Participant> participants;
    for (int n = 0; n < count; ++n) {
        std::string a = std::to_string(digit(1940, 2005));
        const int month = digit(1, 12);
        a.append(month < 10 ? "0" : "").append(std::to_string(month));
        // Stopping at 28 keeps the date valid in February too.
        const int day = digit(1, 28);
        a.append(day < 10 ? "0" : "").append(std::to_string(day));
        a += std::to_string(digit(0, 1));
        a += std::to_string(digit(1, 5)) + std::to_string(digit(1, 5));
        a += std::to_string(digit(150, 200));
        const int weight = digit(45, 120);
        // Pads to three digits: 45 becomes "045".
        a.append(weight < 100 ? "0" : "").append(std::to_string(weight));
        for (int k = 0; k < 3 + 38; ++k)
            a += std::to_string(digit(1, 5));
        for (int k = 0; k < 3; ++k)
            a += std::to_string(digit(0, 1));
        participants.push_back({ "Teilnehmer " + std::to_string(n + 1), a });
    }
    return participants;
}
