// The record store: process-wide tables of named, typed fields and numbered records. Every value
// lives as text in one flat array of data slots, with a parallel array holding its number or quick key.
// Used from the program thread only; no locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct d_field {
    std::string FieldID;
    std::int64_t FieldType { 0 };
};

struct d_table {
    std::string TableID;
    std::vector<d_field> Field;
    // First data slot of record r; entry 0 is the working record.
    std::vector<std::int64_t> RecordIndex;
    std::int64_t RecordCurrent { 0 };
};

struct d_selection {
    std::string SelectionID;
    std::int64_t SelectionRecordSelected { 0 };
    std::vector<std::int64_t> SelectionRecordIndex;
};

extern std::int64_t TableCount;
extern std::vector<d_table> Tables;
extern std::vector<d_selection> Selections;
extern std::vector<std::string> DataStorage;
extern std::vector<std::int64_t> DataKeys;
extern std::int64_t NextDataSlot;
extern std::int64_t DataCapacity;
extern std::int64_t StopwatchStart; // milliseconds, for the durations in log lines

// Slots are allocated in blocks of this many entries.
inline constexpr std::int64_t DataBlockSize = 10000;

// Field type codes; 7 and above (and anything negative) count as "Other".
enum FieldTypeCode : std::int64_t {
    TypeInteger = 0,
    TypeReal = 1,
    TypeBoolean = 2,
    TypeString = 3,
    TypeData = 4,
    TypeTime = 5,
    TypeLongTime = 6,
    TypeOther = 7,
};

// Table, field and record numbers: -1 means none or failed.
std::int64_t d_CreateTable(const std::string& name);
std::int64_t d_GetTableIndex(const std::string& name);
std::int64_t d_CreateField(std::int64_t table, const std::string& name, std::int64_t type);
std::int64_t d_GetFieldIndexI(std::int64_t table, const std::string& name);
std::int64_t d_FieldsInTable(std::int64_t table);
// Records without the working record.
std::int64_t d_RecordsInTable(std::int64_t table);
// The first call also makes the working record (number 0); returns the new record's number (1 or more).
std::int64_t d_CreateRecord(std::int64_t table);
// Copies the current record into the working record.
void d_LoadRecord(std::int64_t table);
// Record 0, the working record, is valid here.
std::int64_t d_GetDataIndex(std::int64_t table, std::int64_t record, std::int64_t field);
void d_SetDataIndex(std::int64_t slot, std::int64_t type, const std::string& value);
bool d_SetData(std::int64_t table, std::int64_t record, std::int64_t field, const std::string& value);
std::string d_GetData(std::int64_t table, std::int64_t record, std::int64_t field);
// First record whose field holds the value; case-insensitive unless asked otherwise. -1 if none.
std::int64_t d_SearchUniqueRecord(std::int64_t table, std::int64_t field, const std::string& value,
                                  bool caseSensitive);
// Empties the record's slots (never handed out again) and removes it; later records move down.
void d_DeleteRecord(std::int64_t table, std::int64_t record);
void d_DeleteTableRecords(std::int64_t table);
// Later tables move down by one number.
void d_DeleteTable(std::int64_t table);
void d_DeleteDatabase(bool quick);
// "I" or "Integer" and so on, case-sensitive; anything else is 7.
std::int64_t d_FieldTypeFromName(const std::string& name);
// Low 8 bits of the first eight scalars, the first in the lowest byte; top bit cleared.
std::int64_t d_QuickKey(std::string_view s);

// Our own helpers: the type's name ("Integer" ... "Other") and letter (I ... O) as the data file writes them.
std::string_view fieldTypeName(std::int64_t type);
char fieldTypeLetter(std::int64_t type);
// The lower-case form the quick key and the search compare, scalar by scalar.
std::string lowerText(std::string_view s);
// What a case-insensitive search compares: the lower case of the text in normalisation form C, so
// that "José" typed precomposed and decomposed (e and a combining accent) is one name.
std::string foldedText(std::string_view s);
// Milliseconds on a steady clock, for StopwatchStart.
std::int64_t stopwatchNow();
