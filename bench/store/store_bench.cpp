// Loading, searching a name among, and dumping the participants of a large event.
#include "store/datafile.h"
#include "store/store.h"
#include "toolbox/runtime/log.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <fstream>
#include <string>

namespace {

// Measures a process-wide record store with synthetic participants: reading a dump back, searching
// a name, writing a dump, and memory growth over repeated reads. Every benchmark starts with
// fillStore, which empties the store and rebuilds it from an index, so a run doesn't depend on
// what ran before. The load and memory cases dump that store to bytes once, outside the timed
// loop, and feed the bytes back in append mode.
constexpr std::array<const char*, 20> FirstNames { "Anna", "Bert", "Clara", "David", "Emma", "Felix", "Greta",
    "Hans", "Ida", "Jonas", "Karla", "Lukas", "Marie", "Noah", "Olga", "Paul", "Rosa", "Stefan", "Tilda", "Uwe" };
constexpr std::array<const char*, 20> LastNames { "Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer",
    "Wagner", "Becker", "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf", "Schröder",
    "Neumann", "Schwarz", "Zimmermann" };

std::string participantName(std::int64_t i)
{
    // The literal 20 must stay equal to FirstNames.size(), so that the last name advances once per
    // round of first names. The 400 pairs then repeat, and the trailing index keeps names unique:
    // 47 gives "Hans Schneider 47".
    return std::string(FirstNames[static_cast<std::size_t>(i) % FirstNames.size()]) + " "
        + LastNames[static_cast<std::size_t>(i / 20) % LastNames.size()] + " " + std::to_string(i);
}

std::string answers(std::int64_t i)
{
    // The year stays within 1950 to 1999, so this prefix is always 8 characters; 47 gives
    // "19970615".
    std::string text = "19" + std::to_string(50 + i % 50) + "0615";
    // Adds 53 digits from 1 to 5, shifted by the index so that neighbouring records differ; for 47
    // the first is '1', as (47 + 8) % 5 is 0.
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
    d_CreateField(table, "Name", TypeString);
    d_CreateField(table, "Attribute", TypeString);
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t record = d_CreateRecord(table);
        d_SetData(table, record, 0, participantName(i));
        d_SetData(table, record, 1, answers(i));
    }
    return table;
}

void BM_Load(benchmark::State& state)
{
    fillStore(state.range(0));
    const std::string file = d_DumpDatabase(true, true, false);
    const Bytes bytes(file.begin(), file.end());
    for (auto _ : state) {
        // The load appends, so without this reset records would pile up from pass to pass. The
        // reset is part of the measured time.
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
    const std::string name = participantName(state.range(0) - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(d_SearchUniqueRecord(table, 0, name, false));
}

void BM_SearchMissing(benchmark::State& state)
{
    const std::int64_t table = fillStore(state.range(0));
    // Generated names end in a number, so this never matches, though every 400th record shares the
    // prefix "Anna Müller ".
    for (auto _ : state)
        benchmark::DoNotOptimize(d_SearchUniqueRecord(table, 0, "Anna Müller neu", false));
}

void BM_Dump(benchmark::State& state)
{
    fillStore(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(d_DumpDatabase(true, true, false));
}

// Resident memory of this process, from /proc/self/statm.
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    // The first field is the total size, read only to reach the resident page count; 25600 pages
    // of 4096 bytes give 100. If the file can't be read, the result is 0.
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// A data file of about 50 MB read once, then read again five times as a station re-reads it (the
// records deleted, the file loaded anew): the store must stay the size the first read made it.
void BM_ReReadMemory(benchmark::State& state)
{
    const std::int64_t table = fillStore(state.range(0));
    const std::string file = d_DumpDatabase(true, true, false);
    const Bytes bytes(file.begin(), file.end());
    auto read = [&] {
        d_DeleteTableRecords(table);
        d_CreateDatabaseFromBinary(bytes, true);
    };
    double first = 0;
    double last = 0;
    for (auto _ : state) {
        read();
        // The dump string and its byte copy stay alive through both samples, so they cancel out
        // when the two are compared.
        first = residentMegabytes();
        for (int again = 0; again < 5; ++again)
            read();
        last = residentMegabytes();
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["rss_one_read_MB"] = first;
    state.counters["rss_six_reads_MB"] = last;
    state.counters["slots"] = static_cast<double>(DataCapacity);
}

} // namespace

// With more than one iteration, the "first" sample would follow the rereads of the pass before.
BENCHMARK(BM_ReReadMemory)->Arg(450000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLast)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMissing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Dump)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
