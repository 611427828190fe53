// The record store as text: the dump (readable for the screen, or the data file's form) and the
// loader of the data file's form. Lines end with carriage returns only.
#pragma once

#include "toolbox/runtime/files.h"
#include "toolbox/runtime/strings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Layout writes the table and field lines, data the records. Empty store: empty text.
std::string d_DumpDatabase(bool layout, bool data, bool readable);

// What a load met that it could not read as written. Lines may end with CR, CR LF or LF, and a
// leading UTF-8 byte-order mark is skipped: none of that counts against a file.
struct LoadReport {
    std::int64_t Lines { 0 };
    std::int64_t Records { 0 };
    // Lines of no known kind, data or record lines with no place, table or field lines cut short.
    std::int64_t UnreadableLines { 0 };
    std::int64_t FirstUnreadableLine { 0 };
    // Values that were not UTF-8 and were read as Latin-1 (a name from an old editor).
    std::int64_t Latin1Values { 0 };
    // Records with fewer data lines than their table has fields (a file cut short).
    std::int64_t ShortRecords { 0 };
    // Records or data before any table line.
    bool MissingTableLine { false };

    bool understood() const
    {
        return UnreadableLines == 0 && Latin1Values == 0 && ShortRecords == 0 && !MissingTableLine;
    }
};

// Append mode adds records to tables that already exist; replace mode rebuilds the store from the
// file's own table and field lines. True if no error was counted; bad lines are logged and skipped,
// and counted in `report` when one is given.
bool d_CreateDatabaseFromBinary(const Bytes& bytes, bool append, LoadReport* report = nullptr);
bool d_CreateDatabaseFromBinary(const std::uint8_t* bytes, std::size_t size, bool append,
                                LoadReport* report = nullptr);

// True if the file was found and read without a counted error. `read` receives the bytes read, or
// why they could not be (a read error is not "not found").
bool d_AppendDatabase(const std::string& path, LoadReport* report = nullptr, ReadOutcome* read = nullptr);
