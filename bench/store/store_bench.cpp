// Loading, searching a name among, and dumping the participants of a large event.
#include "store/datafile.h"
#include "store/store.h"
#include "toolbox/runtime/log.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

constexpr std::array<const char*, 20> FirstNames { "Anna", "Bert", "Clara", "David", "Emma", "Felix", "Greta",
    "Hans", "Ida", "Jonas", "Karla", "Lukas", "Marie", "Noah", "Olga", "Paul", "Rosa", "Stefan", "Tilda", "Uwe" };
constexpr std::array<const char*, 20> LastNames { "Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer",
    "Wagner", "Becker", "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf", "Schröder",
    "Neumann", "Schwarz", "Zimmermann" };

// Record 25 gives FirstNames[5], LastNames[1] and the number: "Felix Schmidt 25". The 400 name
// pairs repeat in large stores, so the number is what keeps each name unique.
std::string participantName(std::int64_t i)
{
    return std::string(FirstNames[static_cast<std::size_t>(i) % FirstNames.size()]) + " "
        + LastNames[static_cast<std::size_t>(i / 20) % LastNames.size()] + " " + std::to_string(i);
}

// Eight digits of a date, then digits from 1 to 5 up to 61 characters. For i = 7 the text starts
// with 19570615; the next digit is 1 + (7 + 8) % 5 = 1, then 2. The year part stays within 50 to
// 99, so the prefix keeps its length.
std::string answers(std::int64_t i)
{
    std::string text = "19" + std::to_string(50 + i % 50) + "0615";
    while (text.size() < 61)
        text += static_cast<char>('1' + (i + static_cast<std::int64_t>(text.size())) % 5);
    return text;
}

// A fresh store holding n participants, as the program builds it.
std::int64_t fillStore(std::int64_t n)
{
    LogLevel = 0;
    d_DeleteDatabase(true);
    const std::int64_t table = d_CreateTable("Kennenlernen");
    // Names are written to field 0 and answers to field 1 below, so keep this order.
    d_CreateField(table, "Name", TypeString);
    d_CreateField(table, "Attribute", TypeString);
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t record = d_CreateRecord(table);
        d_SetData(table, record, 0, participantName(i));
        d_SetData(table, record, 1, answers(i));
    }
    return table;
}

// The input is dumped once, before timing. Emptying the store and creating the table and its
// fields again is part of every timed iteration, with the same names and types as in fillStore.
void BM_Load(benchmark::State& state)
{
    fillStore(state.range(0));
    const std::string file = d_DumpDatabase(true, true, false);
    const Bytes bytes(file.begin(), file.end());
    for (auto _ : state) {
        d_DeleteDatabase(true);
        const std::int64_t table = d_CreateTable("Kennenlernen");
        d_CreateField(table, "Name", TypeString);
        d_CreateField(table, "Attribute", TypeString);
        benchmark::DoNotOptimize(d_CreateDatabaseFromBinary(bytes, true));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

// The name entered last is found last; a new name is compared against every record.
void BM_SearchLast(benchmark::State& state)
{
    const std::int64_t table = fillStore(state.range(0));
    // With 10000 records this is "Uwe Zimmermann 9999".
    const std::string name = participantName(state.range(0) - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(d_SearchUniqueRecord(table, 0, name, false));
}

// Generated names end in a number, so this one cannot match, though every 400th record shares its
// "Anna Müller " beginning.
void BM_SearchMissing(benchmark::State& state)
{
    const std::int64_t table = fillStore(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(d_SearchUniqueRecord(table, 0, "Anna Müller neu", false));
}

// Uses the same dump arguments as BM_Load, so the two time writing and reading the same format.
void BM_Dump(benchmark::State& state)
{
    fillStore(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(d_DumpDatabase(true, true, false));
}

} // namespace

BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLast)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMissing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Dump)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
