// Feeds arbitrary bytes to the data file loader. The first byte picks the mode: odd appends to the
// participant table, even replaces the store. The store is emptied before every input.
#include "store/datafile.h"
#include "store/store.h"
#include "toolbox/runtime/log.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LogLevel = 0;
    d_DeleteDatabase(true);
    if (size == 0)
        return 0;
    const bool append = (data[0] & 1) != 0;
    if (append) {
        const std::int64_t table = d_CreateTable("Kennenlernen");
        d_CreateField(table, "Name", TypeString);
        d_CreateField(table, "Attribute", TypeString);
        d_CreateTable("Zweite");
        d_CreateField(1, "Zahl", TypeInteger);
        d_CreateField(1, "Zeit", TypeTime);
    }
    d_CreateDatabaseFromBinary(data + 1, size - 1, append);
    // Whatever was read must dump and read back without harm.
    const std::string dump = d_DumpDatabase(true, true, false);
    d_CreateDatabaseFromBinary(reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size(), false);
    return 0;
}
