// A second entry station without a screen, for the tests of several stations on one data file:
//   station_helper FILE NAME-PREFIX COUNT   saves COUNT participants "PREFIX 1" … one save each,
//                                           numbered on from the participants already stored;
//                                           COUNT 0 goes on until the process is killed
//   station_helper FILE NAME-PREFIX COUNT --wait
//                                           the same, once a line is read from standard input: the
//                                           station keeps what it read meanwhile
//   station_helper FILE --hold              announces itself as a station and waits to be killed
//   station_helper FILE --lock              takes the save lock and keeps it until killed (a station
//                                           stopped in the middle of a save)
// Both say "ready" on standard output once they have opened the file. Exits 0 when every save worked.
#include "app/program/datafile_access.h"
#include "app/program/state.h"
#include "toolbox/runtime/filelock.h"
#include "toolbox/runtime/log.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5)
        return 2;
    LogLevel = 0;
    DataFilePath = argv[1];
    const std::string prefix = argv[2];
    if (prefix == "--lock") {
        SaveLock lock(DataFilePath, std::chrono::seconds(5));
        std::puts(lock.state() == LockState::Held ? "ready" : "busy!");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (prefix == "--hold") {
        announcePresence(DataFilePath);
        std::puts("ready");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    openDataFile(DataFilePath);
    std::puts("ready");
    std::fflush(stdout);
    if (argc == 5 && std::string(argv[4]) == "--wait") {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
    }
    const long count = std::strtol(argv[3], nullptr, 10);
    const std::string answers = "1985040312116805923433333333333333333333333333333333333333011";
    std::int64_t number = 0;
    for (const Participant& participant : currentParticipants())
        if (participant.Name.rfind(prefix + " ", 0) == 0)
            number = std::max<std::int64_t>(number, std::strtoll(participant.Name.c_str() + prefix.size() + 1, nullptr, 10));
    for (long i = 0; count == 0 || i < count; ++i) {
        bool isNew = false;
        rememberParticipant(prefix + " " + std::to_string(++number), answers, isNew);
        const SaveOutcome outcome = saveDataFile();
        if (!outcome.Saved) {
            std::fprintf(stderr, "station_helper: %s\n", outcome.Reason.c_str());
            return 1;
        }
    }
    return 0;
}
