// The record store as text: the dump (readable for the screen, or the data file's form) and the
// loader of the data file's form. Lines end with carriage returns only.
#pragma once

#include "toolbox/runtime/strings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Layout writes the table and field lines, data the records. Empty store: empty text.
std::string d_DumpDatabase(bool layout, bool data, bool readable);

// Append mode adds records to tables that already exist; replace mode rebuilds the store from the
// file's own table and field lines. True if no error was counted; bad lines are logged and skipped.
bool d_CreateDatabaseFromBinary(const Bytes& bytes, bool append);
bool d_CreateDatabaseFromBinary(const std::uint8_t* bytes, std::size_t size, bool append);

// True if the file was found and read without a counted error.
bool d_AppendDatabase(const std::string& path);
