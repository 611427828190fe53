/*
 * Holds the tables, records and values of the program in global vectors. A record number leads
 * through its table's RecordIndex to the first of a run of consecutive slots, one per field, and
 * each slot has a text in DataStorage and a number in DataKeys. Entry 0 of RecordIndex is a
 * working copy of a record; the real ones start at 1. A table is created first, then its fields,
 * then its records, since the run length is fixed by the field count. Writes convert the value by
 * field type and derive the key that searches compare first. Deleted runs are kept for reuse.
 */
#include "store/store.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>

// Equals Tables.size() between calls; creating or deleting a table has to change both, and
// Selections with them.
std::int64_t TableCount = 0;
std::vector<d_table> Tables;
std::vector<d_selection> Selections;
std::vector<std::string> DataStorage;
std::vector<std::int64_t> DataKeys;
// The first slot not yet handed out. It moves only forward until the whole database is deleted;
// slots given back go to FreeSlots instead.
std::int64_t NextDataSlot = 0;
std::int64_t DataCapacity = 0;
// One stopwatch shared by all operations: a nested one that restarts it shortens the time its
// caller logs.
std::int64_t StopwatchStart = stopwatchNow();

namespace {

struct FieldTypeInfo {
    std::string_view name;
    char letter;
};

// Index = type code; everything outside 0..6 is the last entry.
constexpr std::array<FieldTypeInfo, 8> FieldTypes { {
    { "Integer", 'I' },
    { "Real", 'R' },
    { "Boolean", 'B' },
    { "String", 'S' },
    { "Data", 'D' },
    { "Time", 'T' },
    { "LongTime", 'L' },
    { "Other", 'O' },
} };

// All bits but the sign bit, so that a key made from text is not negative.
constexpr std::int64_t KeyMask = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t NameLength = 32;

const FieldTypeInfo& typeInfo(std::int64_t type)
{
    // Negative codes are tested before the cast, which would turn them into huge indexes.
    return (type >= 0 && type < TypeOther) ? FieldTypes[static_cast<std::size_t>(type)] : FieldTypes[TypeOther];
}

// Applied both when a name is stored and when it is looked up, so two names that differ only after
// the cut count as the same.
std::string cutName(const std::string& name) { return t_Mid(name, 1, NameLength); }

std::string number(std::int64_t n) { return std::to_string(n); }

bool tableExists(std::int64_t table) { return table >= 0 && table < TableCount; }

d_table& tableAt(std::int64_t table) { return Tables[static_cast<std::size_t>(table)]; }

std::int64_t recordEntries(const d_table& t) { return static_cast<std::int64_t>(t.RecordIndex.size()); }
std::int64_t fieldCount(const d_table& t) { return static_cast<std::int64_t>(t.Field.size()); }

// The first slots of deleted records, by the number of fields they hold, to be handed out again:
// a re-read of the data file deletes every record and creates as many, and without this the store
// grew by a whole file's slots (and their strings' storage) at each.
std::map<std::int64_t, std::vector<std::int64_t>> FreeSlots;

bool slotExists(std::int64_t slot) { return slot >= 0 && slot < static_cast<std::int64_t>(DataStorage.size()); }

void growData()
{
    // Capacity, texts and keys grow together, so that a slot valid in one vector is valid in the
    // other. Growing may move the texts: references into DataStorage do not survive it.
    DataCapacity += DataBlockSize;
    DataStorage.resize(static_cast<std::size_t>(DataCapacity));
    DataKeys.resize(static_cast<std::size_t>(DataCapacity), 0);
}

// The real number's key: truncated toward zero, clamped where the cast would not fit.
std::int64_t realKey(double x)
{
    // The limit is exact as a double, while the largest 64-bit integer is not. That is why the
    // upper test uses >= and the lower one <: -2^63 itself still fits. NaN gets the largest key.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(x) || x >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (x < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

} // namespace

std::int64_t stopwatchNow()
{
    using namespace std::chrono;
    // A steady clock does not follow changes of the system time, but its values have no meaning as
    // a date; only differences are of use.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string_view fieldTypeName(std::int64_t type) { return typeInfo(type).name; }

char fieldTypeLetter(std::int64_t type) { return typeInfo(type).letter; }

std::string lowerText(std::string_view s)
{
    bool ascii = true;
    for (unsigned char c : s)
        ascii = ascii && c < 0x80;
    // Plain ASCII needs no decoding, so the detour through code points is taken just for texts
    // with a byte of 80 or above.
    if (ascii) {
        std::string lower(s);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    std::u32string scalars = toScalars(std::string(s));
    for (char32_t& c : scalars)
        c = static_cast<char32_t>(t_LowerCode(static_cast<std::int64_t>(c)));
    return fromScalars(scalars);
}

std::string foldedText(std::string_view s)
{
    for (const unsigned char c : s)
        if (c >= 0x80)
            return composedText(lowerText(s));
    return lowerText(s); // ASCII is composed already
}

// Packs the low byte of the first eight characters into one number, the first character lowest:
// "ab" gives 0x61 + 0x62 * 256 = 25185. Different texts can share a key, for example when they
// differ only from the ninth character on, so an equal key still calls for comparing the texts.
std::int64_t d_QuickKey(std::string_view s)
{
    std::uint64_t key = 0;
    const std::u32string scalars = toScalars(std::string(s));
    for (std::size_t k = 0; k < scalars.size() && k < 8; ++k)
        key |= (static_cast<std::uint64_t>(scalars[k]) & 0xFFu) << (8 * k);
    return static_cast<std::int64_t>(key & static_cast<std::uint64_t>(KeyMask));
}

std::int64_t d_FieldTypeFromName(const std::string& name)
{
    // Takes the full name or the single letter, both case-sensitive: "Real" and "R" give the same
    // code. Anything else, an empty name included, becomes TypeOther.
    for (std::size_t code = 0; code < TypeOther; ++code)
        if (name == FieldTypes[code].name || (name.size() == 1 && name[0] == FieldTypes[code].letter))
            return static_cast<std::int64_t>(code);
    return TypeOther;
}

std::int64_t d_CreateTable(const std::string& name)
{
    const std::string id = cutName(name);
    if (d_GetTableIndex(id) >= 0) {
        t_Log("d_CreateTable", "Table [" + id + "] already exists.");
        return -1;
    }
    Tables.push_back(d_table { id, {}, {}, 0 });
    // Selections runs parallel to Tables: the same index means the same table.
    Selections.push_back(d_selection { id, 0, {} });
    const std::int64_t table = TableCount++;
    t_Log("d_CreateTable", "Table [" + id + "] #" + number(table) + " created.");
    return table;
}

std::int64_t d_GetTableIndex(const std::string& name)
{
    const std::string id = cutName(name);
    for (std::int64_t t = 0; t < TableCount; ++t)
        if (tableAt(t).TableID == id)
            return t;
    return -1;
}

std::int64_t d_CreateField(std::int64_t table, const std::string& name, std::int64_t type)
{
    if (!tableExists(table)) {
        t_Log("d_CreateField", "Table #" + number(table) + " not found.");
        return -1;
    }
    d_table& t = tableAt(table);
    // Existing records own runs of exactly the current field count, so one more field would reach
    // into the next run. The working record counts as well: it stays when the real records are
    // deleted, and fields remain refused.
    if (!t.RecordIndex.empty()) {
        t_Log("d_CreateField",
              "Table is not empty (" + number(recordEntries(t)) + " records), cannot create field.");
        return -1;
    }
    const std::string id = cutName(name);
    if (d_GetFieldIndexI(table, id) >= 0) {
        t_Log("d_CreateField", "Field [" + id + "] already exists.");
        return -1;
    }
    t.Field.push_back(d_field { id, type });
    return fieldCount(t) - 1;
}

std::int64_t d_GetFieldIndexI(std::int64_t table, const std::string& name)
{
    if (!tableExists(table)) {
        t_Log("d_GetFieldIndexI", "Table #" + number(table) + " not found.");
        return -1;
    }
    const std::string id = cutName(name);
    const d_table& t = tableAt(table);
    for (std::int64_t f = 0; f < fieldCount(t); ++f)
        if (t.Field[static_cast<std::size_t>(f)].FieldID == id)
            return f;
    return -1;
}

std::int64_t d_FieldsInTable(std::int64_t table)
{
    if (!tableExists(table)) {
        t_Log("d_FieldsInTable", "Table #" + number(table) + " not found.");
        return -1;
    }
    return fieldCount(tableAt(table));
}

std::int64_t d_RecordsInTable(std::int64_t table)
{
    if (!tableExists(table)) {
        t_Log("d_RecordsInTable", "Table #" + number(table) + " not found.");
        return -1;
    }
    const std::int64_t entries = recordEntries(tableAt(table));
    // The working record is taken off: 4 entries are 3 records. A table that has not had a record
    // yet has no entries, hence the 0.
    return entries > 0 ? entries - 1 : 0;
}

std::int64_t d_CreateRecord(std::int64_t table)
{
    if (!tableExists(table)) {
        t_Log("d_CreateRecord", "Table #" + number(table) + " not found.");
        return -1;
    }
    d_table& t = tableAt(table);
    if (t.Field.empty()) {
        t_Log("d_CreateRecord", "Table #" + number(table) + " has no fields.");
        return -1;
    }
    const std::int64_t record = recordEntries(t);
    // Only runs of the same length are reused, so a new record fits its run exactly and none is
    // split.
    const auto freed = FreeSlots.find(fieldCount(t));
    if (freed != FreeSlots.end() && !freed->second.empty()) {
        // Emptied when their record was deleted; their strings keep their storage for the new values.
        t.RecordIndex.push_back(freed->second.back());
        freed->second.pop_back();
    } else {
        t.RecordIndex.push_back(NextDataSlot);
        NextDataSlot += fieldCount(t);
        // One block is enough unless a table has more fields than a block holds.
        while (NextDataSlot >= DataCapacity)
            growData();
    }
    t.RecordCurrent = record;
    // The first record of a table becomes the working record, and a second call makes the real
    // one. A caller thus gets 1 for the first record, and the recursion goes one level deep.
    if (record == 0) {
        t_Log("d_CreateRecord", "Working Record created.");
        return d_CreateRecord(table);
    }
    // The new record is empty, so this blanks the working record and removes what an earlier one
    // left there.
    d_LoadRecord(table);
    return record;
}

void d_LoadRecord(std::int64_t table)
{
    if (d_FieldsInTable(table) < 1) {
        t_Log("d_LoadRecord", "Table #" + number(table) + " not found or table has no fields.");
        return;
    }
    const d_table& t = tableAt(table);
    // A current record removed since it was made has nothing left to copy.
    if (t.RecordCurrent < 0 || t.RecordCurrent >= recordEntries(t))
        return;
    const std::int64_t from = t.RecordIndex[static_cast<std::size_t>(t.RecordCurrent)];
    // Entry 0 exists here, because the check above found the current record within the entries.
    const std::int64_t to = t.RecordIndex[0];
    for (std::int64_t f = 0; f < fieldCount(t); ++f) {
        const auto source = static_cast<std::size_t>(from + f);
        const auto target = static_cast<std::size_t>(to + f);
        DataStorage[target] = DataStorage[source];
        DataKeys[target] = DataKeys[source];
    }
}

std::int64_t d_GetDataIndex(std::int64_t table, std::int64_t record, std::int64_t field)
{
    if (!tableExists(table)) {
        t_Log("d_GetDataIndex", "Table #" + number(table) + " not found.");
        return -1;
    }
    const d_table& t = tableAt(table);
    if (field < 0 || field >= fieldCount(t)) {
        t_Log("d_GetDataIndex", "Field #" + number(field) + " not found.");
        return -1;
    }
    // A missing record gives -1 without a log line, unlike a missing table or field. Record 0 is
    // accepted and means the working record.
    if (record < 0 || record >= recordEntries(t))
        return -1;
    return t.RecordIndex[static_cast<std::size_t>(record)] + field;
}

void d_SetDataIndex(std::int64_t slot, std::int64_t type, const std::string& value)
{
    // Callers pass slots from d_GetDataIndex; anything else is ignored rather than written out of range.
    if (!slotExists(slot))
        return;
    std::string& text = DataStorage[static_cast<std::size_t>(slot)];
    std::int64_t& key = DataKeys[static_cast<std::size_t>(slot)];
    switch (type) {
    case TypeInteger:
        // The text is written anew from the number, so what is read back is the normal form and
        // not the input.
        key = t_TextToInteger(value);
        text = number(key);
        break;
    case TypeReal: {
        const double x = t_TextToReal(value);
        text = t_RealToText(x);
        // The key drops the fraction: 3.9 gets 3 and -3.9 gets -3. The text keeps the value.
        key = realKey(x);
        break;
    }
    case TypeBoolean: {
        const std::string word = lowerText(value);
        bool truth;
        // English and German words are accepted in either case; other input is read as a number,
        // and anything but 0 is true, so "5" is stored as "True" with key 1.
        if (word == "true" || word == "ja" || word == "yes")
            truth = true;
        else if (word == "false" || word == "nein" || word == "no")
            truth = false;
        else
            truth = t_TextToInteger(value) != 0;
        text = truth ? "True" : "False";
        key = truth ? 1 : 0;
        break;
    }
    case TypeString:
        text = value; // as typed; only the key is of the folded form
        key = d_QuickKey(foldedText(value));
        break;
    case TypeTime:
    case TypeLongTime:
        // The value is a count of milliseconds, not a clock text. The text is derived from the
        // key, which is why the dump writes the key for these types.
        key = t_TextToInteger(value);
        text = t_TimeText(key, 0, type == TypeLongTime);
        break;
    default: // Data and Other keep the key of the value as it is
        text = value;
        key = d_QuickKey(value);
        break;
    }
}

bool d_SetData(std::int64_t table, std::int64_t record, std::int64_t field, const std::string& value)
{
    const std::int64_t slot = d_GetDataIndex(table, record, field);
    if (slot < 0) {
        // The value stays out of the log: for participants it is their confidential answer string.
        t_Log("d_SetData", "Error setting data for table = #" + number(table) + " #" + number(table)
                  + ", record = #" + number(record) + ", field = #" + number(field) + ", data = ''");
        return false;
    }
    // The field index needs no check of its own here: a slot of 0 or more means that
    // d_GetDataIndex has accepted table, record and field.
    d_SetDataIndex(slot, tableAt(table).Field[static_cast<std::size_t>(field)].FieldType, value);
    return true;
}

// Returns a copy. An empty text may be an empty value or a failed lookup; only the log tells them
// apart.
std::string d_GetData(std::int64_t table, std::int64_t record, std::int64_t field)
{
    if (!tableExists(table)) {
        t_Log("d_GetData", "Table #" + number(table) + " not found.");
        return {};
    }
    const d_table& t = tableAt(table);
    if (field < 0 || field >= fieldCount(t)) {
        t_Log("d_GetData", "Field #" + number(field) + " not found.");
        return {};
    }
    if (record < 0 || record >= recordEntries(t)) {
        t_Log("d_GetData", "Record #" + number(record) + " not found.");
        return {};
    }
    return DataStorage[static_cast<std::size_t>(t.RecordIndex[static_cast<std::size_t>(record)] + field)];
}

std::int64_t d_SearchUniqueRecord(std::int64_t table, std::int64_t field, const std::string& value,
                                  bool caseSensitive)
{
    if (!tableExists(table)) {
        t_Log("d_SearchUniqueRecord", "Table #" + number(table) + " not found.");
        return -1;
    }
    const d_table& t = tableAt(table);
    if (field < 0 || field >= fieldCount(t)) {
        t_Log("d_SearchUniqueRecord", "Field #[" + number(field) + "] not found.");
        return -1;
    }
    const std::string foldedValue = foldedText(value);
    // The key is taken from the folded text in both modes, because String fields store it that
    // way. A case-sensitive search for "Anna" first finds the records with the key of "anna" and
    // then compares the exact spelling.
    const std::int64_t key = d_QuickKey(foldedValue);
    const std::string wanted = caseSensitive ? composedText(value) : foldedValue;
    if (recordEntries(t) < 2) {
        t_Log("d_SearchUniqueRecord", "Table #" + number(table) + " has no records.");
        return -1;
    }
    // Starts at 1 to pass over the working record, and stops at the first match; later duplicates
    // are not noticed.
    for (std::int64_t r = 1; r < recordEntries(t); ++r) {
        const std::int64_t first = t.RecordIndex[static_cast<std::size_t>(r)];
        const auto slot = static_cast<std::size_t>(first + field);
        if (DataKeys[slot] != key)
            continue;
        const std::string& stored = DataStorage[slot];
        if ((caseSensitive ? composedText(stored) : foldedText(stored)) == wanted) {
            t_Log("d_SearchUniqueRecord", "Found record [" + number(first) + "] #'" + number(r) + "'.");
            return r;
        }
    }
    return -1;
}

void d_DeleteRecord(std::int64_t table, std::int64_t record)
{
    // Covers both a missing table (-1) and one without fields (0).
    if (d_FieldsInTable(table) < 1)
        return;
    d_table& t = tableAt(table);
    if (record < 0 || record >= recordEntries(t))
        return;
    // Read before the entry is erased, since the run is needed afterwards for the free list.
    const std::int64_t first = t.RecordIndex[static_cast<std::size_t>(record)];
    for (std::int64_t f = 0; f < fieldCount(t); ++f) {
        DataStorage[static_cast<std::size_t>(first + f)].clear();
        DataKeys[static_cast<std::size_t>(first + f)] = 0;
    }
    // Later records move down by one: after deleting record 2, the former record 3 is number 2.
    // Record numbers held elsewhere have to be looked up again.
    t.RecordIndex.erase(t.RecordIndex.begin() + record);
    // Deleted from the last record down (as d_DeleteTableRecords does), the lowest slots come back first.
    FreeSlots[fieldCount(t)].push_back(first);
}

void d_DeleteTableRecords(std::int64_t table)
{
    t_Log("d_DeleteTableRecords", "Start.");
    const std::int64_t n = d_RecordsInTable(table);
    if (n < 0) {
        t_Log("d_DeleteTableRecords", "End.");
        return;
    }
    if (n >= 1) {
        t_Log("d_DeleteTableRecords", "Delete " + number(n) + " records start.");
        // Going downwards keeps the numbers still to be deleted unchanged. Record 0 is spared and
        // left to d_DeleteTable.
        for (std::int64_t r = n; r >= 1; --r)
            d_DeleteRecord(table, r);
        t_Log("d_DeleteTableRecords", "Delete records end.");
    }
    t_Log("d_DeleteTableRecords", "Table = #" + number(table) + " #" + number(table));
    if (tableAt(table).RecordIndex.size() != 1)
        t_Log("d_DeleteTableRecords", "Could not delete table-data-subarrays.");
    t_Log("d_DeleteTableRecords", "End.");
}

void d_DeleteTable(std::int64_t table)
{
    t_Log("d_DeleteTable", "Start.");
    if (!tableExists(table)) {
        t_Log("d_DeleteTable", "Table #" + number(table) + " not found.");
        t_Log("d_DeleteTable", "End.");
        return;
    }
    // Records go first, then the working record, then the fields: d_DeleteRecord needs the field
    // count to clear a run and to file it under the right length.
    if (d_RecordsInTable(table) >= 1)
        d_DeleteTableRecords(table);
    if (!tableAt(table).RecordIndex.empty()) {
        t_Log("d_DeleteTable", "Delete WorkingRecord.");
        d_DeleteRecord(table, 0);
    }
    d_table& t = tableAt(table);
    if (!t.Field.empty()) {
        t_Log("d_DeleteTable", "Start deleting fields.");
        t.Field.clear();
        t_Log("d_DeleteTable", "End deleting fields.");
    }
    t_Log("d_DeleteTable", "Table = #" + number(table) + " #" + number(table));
    if (!t.Field.empty() || !t.RecordIndex.empty())
        t_Log("d_DeleteTable", "Could not delete table-subarrays.");
    // The tables behind this one move down by one number, and their selections have to move with
    // them.
    Tables.erase(Tables.begin() + table);
    Selections.erase(Selections.begin() + table);
    --TableCount;
    t_Log("d_DeleteTable", "End.");
}

void d_DeleteDatabase(bool quick)
{
    StopwatchStart = stopwatchNow();
    const std::string start = "Start (" + number(static_cast<std::int64_t>(Tables.size())) + " tables in database)";
    if (quick) {
        t_Log("d_DeleteDatabase", start + " (quick).");
    } else {
        t_Log("d_DeleteDatabase", start + " (recursive).");
        // Deletes table 0 until none is left, because the remaining tables move up to that place.
        while (!Tables.empty())
            d_DeleteTable(0);
    }
    t_Log("d_DeleteDatabase", "End (" + number(static_cast<std::int64_t>(Tables.size())) + " tables in database, "
              + number(stopwatchNow() - StopwatchStart) + " ms.");
    // Everything is reset together. A run left in FreeSlots would be handed out although its slots
    // no longer exist, and a capacity left standing would keep growData from allocating them
    // again.
    TableCount = 0;
    NextDataSlot = 0;
    DataCapacity = 0;
    Tables.clear();
    Selections.clear();
    DataStorage.clear();
    DataKeys.clear();
    FreeSlots.clear();
}
