// Tables, fields, records, typed values, search and deletion of the record store.
#include "store/store.h"
#include "store_support.h"
#include "toolbox/runtime/strings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using testing::HasSubstr;
using testing::Not;

// Exercises the record store through its functions and, beside them, through its globals, so that
// both the answers and the layout behind them are pinned down. A table needs fields before it
// takes records. Each record then owns a run of slots, one per field, whose start stands in the
// table's RecordIndex. Entry 0 there is the working record, so ordinary records count from 1.
// DataStorage holds a value's text and DataKeys its number at the same slot. The tests count on an
// empty store at their start, since they expect the first table to be number 0, and they check
// refusals by return value and captured log line.
TEST(StoreTables, CreateFindAndRefuseDuplicates)
{
    LogCapture log;
    EXPECT_EQ(d_GetTableIndex("Kennenlernen"), -1); // no tables at all
    EXPECT_EQ(d_CreateTable("Kennenlernen"), 0);
    EXPECT_EQ(d_CreateTable("Zweite"), 1);
    EXPECT_EQ(d_CreateTable("Kennenlernen"), -1);
    EXPECT_EQ(d_CreateTable("kennenlernen"), 2); // names are case-sensitive
    EXPECT_EQ(TableCount, 3);
    ASSERT_EQ(Selections.size(), 3u);
    // Selections runs parallel to Tables: creating a table adds an entry with the same index and
    // name, with record 0 selected.
    EXPECT_EQ(Selections[1].SelectionID, "Zweite");
    EXPECT_EQ(Selections[1].SelectionRecordSelected, 0);
    EXPECT_EQ(d_GetTableIndex("Zweite"), 1);
    EXPECT_EQ(d_GetTableIndex("Dritte"), -1);

    const std::string text = log.text();
    EXPECT_TRUE(hasLine(text, "d_CreateTable: Table [Kennenlernen] #0 created."));
    EXPECT_TRUE(hasLine(text, "d_CreateTable: Table [Kennenlernen] already exists."));
}

TEST(StoreTables, NamesAreCutTo32Characters)
{
    const std::string forty = "Teilnehmerinnen und Teilnehmer 2026 abcd"; // 40 characters
    ASSERT_EQ(forty.size(), 40u);
    // The name is plain ASCII, so 32 bytes are 32 characters here and the cut leaves
    // "Teilnehmerinnen und Teilnehmer 2".
    const std::string cut = forty.substr(0, 32);
    EXPECT_EQ(d_CreateTable(forty), 0);
    EXPECT_EQ(Tables[0].TableID, cut);
    LogCapture log;
    EXPECT_EQ(d_CreateTable(forty), -1);
    EXPECT_TRUE(hasLine(log.text(), "d_CreateTable: Table [" + cut + "] already exists."));
    EXPECT_EQ(d_GetTableIndex(cut), 0);
    // Lookups cut the name just as creation does. Two names that agree in their first 32
    // characters therefore mean the same table, whatever follows.
    EXPECT_EQ(d_GetTableIndex(forty + "xyz"), 0);

    // Characters, not bytes: 33 umlauts are cut to 32 of them.
    std::string umlauts;
    for (int i = 0; i < 33; ++i)
        umlauts += "ä";
    EXPECT_EQ(d_CreateField(0, umlauts, TypeString), 0);
    // Each ä takes two bytes in UTF-8, so 32 characters are 64 bytes. A cut by bytes would leave
    // only 16 of them.
    EXPECT_EQ(Tables[0].Field[0].FieldID, umlauts.substr(0, 64));
    EXPECT_EQ(d_GetFieldIndexI(0, umlauts), 0);
}

TEST(StoreFields, CreateFindAndFailures)
{
    const std::int64_t table = d_CreateTable("T");
    LogCapture log;
    EXPECT_EQ(d_CreateField(table, "Name", TypeString), 0);
    EXPECT_EQ(d_CreateField(table, "Alter", TypeInteger), 1);
    EXPECT_EQ(d_CreateField(table, "Name", TypeInteger), -1);
    EXPECT_EQ(d_CreateField(5, "X", TypeString), -1);
    EXPECT_EQ(d_GetFieldIndexI(table, "Alter"), 1);
    EXPECT_EQ(d_GetFieldIndexI(table, "alter"), -1);
    EXPECT_EQ(d_GetFieldIndexI(7, "Alter"), -1);
    EXPECT_EQ(d_FieldsInTable(table), 2);
    // A missing table gives -1, which keeps it apart from a table without fields.
    EXPECT_EQ(d_FieldsInTable(-1), -1);

    // Once a record exists (the working record counts) the layout is fixed.
    d_CreateRecord(table);
    // The single d_CreateRecord above made two entries, the working record and record 1, which is
    // why the refusal logged below speaks of 2 records.
    EXPECT_EQ(d_CreateField(table, "Spät", TypeString), -1);
    EXPECT_EQ(d_FieldsInTable(table), 2);

    const std::string text = log.text();
    for (const char* line : {
             "d_CreateField: Field [Name] already exists.",
             "d_CreateField: Table #5 not found.",
             "d_GetFieldIndexI: Table #7 not found.",
             "d_FieldsInTable: Table #-1 not found.",
             "d_CreateField: Table is not empty (2 records), cannot create field.",
         })
        EXPECT_TRUE(hasLine(text, line)) << line;
}

TEST(StoreRecords, FirstRecordBringsTheWorkingRecord)
{
    const std::int64_t table = createParticipantTable();
    EXPECT_EQ(d_RecordsInTable(table), 0);
    LogCapture log;
    EXPECT_EQ(d_CreateRecord(table), 1);
    EXPECT_TRUE(hasLine(log.text(), "d_CreateRecord: Working Record created."));
    // RecordIndex holds the first slot of each record. With two fields the working record takes
    // slots 0 and 1 and record 1 takes 2 and 3, so NextDataSlot is 4 and the next record starts
    // there.
    EXPECT_EQ(Tables[0].RecordIndex, (std::vector<std::int64_t> { 0, 2 }));
    // The count leaves out the working record, although RecordIndex has two entries.
    EXPECT_EQ(d_RecordsInTable(table), 1);
    EXPECT_EQ(Tables[0].RecordCurrent, 1);
    EXPECT_EQ(NextDataSlot, 4);
    EXPECT_EQ(d_CreateRecord(table), 2);
    EXPECT_EQ(Tables[0].RecordIndex.back(), 4);
}

TEST(StoreRecords, RefusedWithoutTableOrFields)
{
    const std::int64_t empty = d_CreateTable("Leer");
    LogCapture log;
    EXPECT_EQ(d_CreateRecord(empty), -1);
    EXPECT_EQ(d_CreateRecord(3), -1);
    EXPECT_EQ(d_RecordsInTable(3), -1);
    d_LoadRecord(empty);
    // Refused calls must not use up slots, or the first real record would no longer start at 0.
    EXPECT_EQ(NextDataSlot, 0);
    const std::string text = log.text();
    EXPECT_TRUE(hasLine(text, "d_CreateRecord: Table #0 has no fields."));
    EXPECT_TRUE(hasLine(text, "d_CreateRecord: Table #3 not found."));
    EXPECT_TRUE(hasLine(text, "d_RecordsInTable: Table #3 not found."));
    EXPECT_TRUE(hasLine(text, "d_LoadRecord: Table #0 not found or table has no fields."));
}

TEST(StoreRecords, CapacityGrowsInBlocksOf10000)
{
    LogLevel = 0;
    const std::int64_t table = createParticipantTable();
    // Nothing is reserved for a table or its fields; the first block comes with the first record.
    EXPECT_EQ(DataCapacity, 0);
    d_CreateRecord(table);
    EXPECT_EQ(DataCapacity, 10000);
    EXPECT_EQ(DataStorage.size(), 10000u);
    EXPECT_EQ(DataKeys.size(), 10000u);
    // Record r takes slots 2r and 2r + 1: record 4999 brings the slot count to 10000.
    while (d_RecordsInTable(table) < 4998)
        d_CreateRecord(table);
    // Record 4998 ends at slot 9997, so NextDataSlot is 9998 and the first block still suffices.
    EXPECT_EQ(DataCapacity, 10000);
    EXPECT_EQ(d_CreateRecord(table), 4999);
    EXPECT_EQ(NextDataSlot, 10000);
    // Record 4999 fills slots 9998 and 9999, the last of the block. The store grows at once, not
    // with the next record, so the capacity stays above NextDataSlot.
    EXPECT_EQ(DataCapacity, 20000);
    EXPECT_EQ(DataStorage.size(), 20000u);
    EXPECT_EQ(DataKeys.size(), 20000u);
}

TEST(StoreRecords, TableWiderThanABlockStillFits)
{
    LogLevel = 0;
    const std::int64_t table = d_CreateTable("Breit");
    for (int f = 0; f < 12000; ++f)
        d_CreateField(table, std::string("F").append(std::to_string(f)), TypeString);
    // The working record and record 1 need 12000 slots each, 24000 together. Growing by one block
    // of 10000 for each record would stop at 20000.
    EXPECT_EQ(d_CreateRecord(table), 1);
    // Only the rule is checked, not the exact size: the capacity must lie above the next slot, and
    // the array must really be that long.
    EXPECT_GT(DataCapacity, NextDataSlot);
    EXPECT_EQ(DataStorage.size(), static_cast<std::size_t>(DataCapacity));
    // The last field of record 1 lies at slot 12000 + 11999 = 23999, the highest one in use, so an
    // array grown too little would show here.
    EXPECT_TRUE(d_SetData(table, 1, 11999, "letztes Feld"));
    EXPECT_EQ(d_GetData(table, 1, 11999), "letztes Feld");
}

// One row for StoredByType: the field type, the value handed to d_SetData, the text expected back,
// and the number expected in DataKeys at the same slot.
struct ValueCase {
    std::int64_t type;
    std::string value;
    std::string text;
    std::int64_t key;
    // Shown in the test's name: the type and the value given.
    friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << "type " << c.type << " \"" << c.value << '"'; }
};

// GoogleTest puts the instantiation's name before a parameterized suite, giving
// AllTypes/StoreValues. The plain StoreValues tests further down thus form a suite of their own
// and don't clash with this fixture.
class StoreValues : public testing::TestWithParam<ValueCase> { };

TEST_P(StoreValues, StoredByType)
{
    const ValueCase& c = GetParam();
    const std::int64_t table = d_CreateTable("Werte");
    d_CreateField(table, "Wert", c.type);
    const std::int64_t record = d_CreateRecord(table);
    ASSERT_TRUE(d_SetData(table, record, 0, c.value));
    // With one field the working record takes slot 0 and this record slot 1. Text and key are read
    // there directly, since d_GetData shows only the text.
    const std::int64_t slot = d_GetDataIndex(table, record, 0);
    EXPECT_EQ(DataStorage[static_cast<std::size_t>(slot)], c.text);
    EXPECT_EQ(DataKeys[static_cast<std::size_t>(slot)], c.key);
    EXPECT_EQ(d_GetData(table, record, 0), c.text);
}

// Key of a real number too large for 64 bits: 1e20 lies beyond the limit of about 9.2e18, so the
// key stops at the limit instead of overflowing.
constexpr std::int64_t MaxKey = std::numeric_limits<std::int64_t>::max();

// Integers skip blanks around the sign and end at the first foreign character, so "12 34" gives
// 12. Reals take a comma or a point, are written with a comma, and their key drops the fraction
// towards zero: -2.75 gives -2, not -3. Booleans know German and English words in either case and
// numbers other than 0; an unknown word is False. Times are milliseconds, 125000 being 2 minutes 5
// seconds, and the key keeps them in full. String keys come from the lowercased text, those of
// data and of unknown types from the text as given.
INSTANTIATE_TEST_SUITE_P(AllTypes, StoreValues, testing::Values(
    ValueCase { TypeInteger, "  - 42x", "-42", -42 },
    ValueCase { TypeInteger, "abc", "0", 0 },
    ValueCase { TypeInteger, "12 34", "12", 12 },
    ValueCase { TypeReal, "3,25", "3,25", 3 },
    ValueCase { TypeReal, "-2.75", "-2,75", -2 },
    ValueCase { TypeReal, "12", "12", 12 },
    // Beyond 2^53 the exponent form, read back to the same value.
    ValueCase { TypeReal, "1e20", t_RealToText(1e20), MaxKey },
    ValueCase { TypeReal, "-1e20", t_RealToText(-1e20), std::numeric_limits<std::int64_t>::min() },
    ValueCase { TypeBoolean, "nein", "False", 0 },
    ValueCase { TypeBoolean, "JA", "True", 1 },
    ValueCase { TypeBoolean, "Yes", "True", 1 },
    ValueCase { TypeBoolean, "no", "False", 0 },
    ValueCase { TypeBoolean, "7", "True", 1 },
    ValueCase { TypeBoolean, "0", "False", 0 },
    ValueCase { TypeBoolean, "vielleicht", "False", 0 },
    ValueCase { TypeString, "Anna", "Anna", d_QuickKey("anna") },
    ValueCase { TypeString, "ÄRGER", "ÄRGER", d_QuickKey("ärger") },
    ValueCase { TypeData, "Anna", "Anna", d_QuickKey("Anna") },
    ValueCase { TypeTime, "125000", "02:05", 125000 },
    ValueCase { TypeLongTime, "125000", "0:02:05", 125000 },
    ValueCase { TypeLongTime, "3723000", "1:02:03", 3723000 },
    ValueCase { 9, "Anna", "Anna", d_QuickKey("Anna") },
    ValueCase { -1, "Anna", "Anna", d_QuickKey("Anna") }),
    [](const testing::TestParamInfo<ValueCase>& info) { return "case" + std::to_string(info.index); });

// The first character goes into the lowest byte, the next one above it: "ab" is 0x61 + (0x62 << 8)
// = 0x6261. Eight times ÿ would set all 64 bits; clearing the top one keeps the key from going
// negative. Different texts can share a key, so an equal key alone doesn't prove an equal value.
TEST(StoreValues, QuickKeyPacksTheFirstEightScalars)
{
    struct Case {
        std::string text;
        std::int64_t key;
    };
    const Case cases[] = {
        { "", 0 },
        { "A", 0x41 },
        { "ab", 0x6261 },
        { "abcdefgh", 0x6867666564636261 },
        { "abcdefghXYZ", 0x6867666564636261 }, // only the first eight count
        { "ä", 0xE4 },                         // scalars, not UTF-8 bytes
        { "€", 0xAC },                         // low 8 bits of U+20AC
        { "ÿÿÿÿÿÿÿÿ", 0x7FFFFFFFFFFFFFFF },    // top bit cleared
    };
    for (const Case& c : cases)
        EXPECT_EQ(d_QuickKey(c.text), c.key) << c.text;
}

TEST(StoreValues, FieldTypeFromNameAndLetter)
{
    struct Case {
        std::string name;
        std::int64_t type;
    };
    const Case cases[] = {
        { "I", 0 }, { "Integer", 0 }, { "R", 1 }, { "Real", 1 }, { "B", 2 }, { "Boolean", 2 },
        { "S", 3 }, { "String", 3 }, { "D", 4 }, { "Data", 4 }, { "T", 5 }, { "Time", 5 },
        { "L", 6 }, { "LongTime", 6 }, { "O", 7 }, { "Other", 7 }, { "s", 7 }, { "string", 7 },
        { "", 7 }, { "X", 7 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(d_FieldTypeFromName(c.name), c.type) << c.name;
    // Name and letter must both lead back to the same number for all eight types; otherwise a type
    // written out in either form would be read back as another.
    for (std::int64_t type = 0; type <= 7; ++type) {
        EXPECT_EQ(d_FieldTypeFromName(std::string(fieldTypeName(type))), type);
        EXPECT_EQ(d_FieldTypeFromName(std::string(1, fieldTypeLetter(type))), type);
    }
    // Numbers outside 0 to 7 are named like type 7, so they don't survive the way there and back.
    EXPECT_EQ(fieldTypeLetter(12), 'O');
    EXPECT_EQ(fieldTypeName(-3), "Other");
}

TEST(StoreData, GetAndSetCheckTheirNumbers)
{
    const std::int64_t table = createParticipantTable();
    addParticipant(table, "Anna", "123");
    LogCapture log;
    // Record 1 starts at slot 2, and field 1 is one further: 3.
    EXPECT_EQ(d_GetDataIndex(table, 1, 1), 3);
    EXPECT_EQ(d_GetDataIndex(table, 0, 0), 0); // the working record is valid
    EXPECT_EQ(d_GetDataIndex(table, 2, 0), -1);
    EXPECT_EQ(d_GetDataIndex(table, -1, 0), -1);
    EXPECT_EQ(d_GetDataIndex(table, 1, 2), -1);
    EXPECT_EQ(d_GetDataIndex(4, 1, 0), -1);
    EXPECT_EQ(d_GetData(table, 2, 0), "");
    EXPECT_EQ(d_GetData(table, 1, -1), "");
    EXPECT_EQ(d_GetData(9, 1, 0), "");
    EXPECT_FALSE(d_SetData(table, 5, 1, "geheime Antworten"));
    // The refused write must leave the existing record as it was.
    EXPECT_EQ(d_GetData(table, 1, 0), "Anna");

    const std::string text = log.text();
    for (const char* line : {
             "d_GetDataIndex: Field #2 not found.",
             "d_GetDataIndex: Table #4 not found.",
             "d_GetData: Record #2 not found.",
             "d_GetData: Field #-1 not found.",
             "d_GetData: Table #9 not found.",
             "d_SetData: Error setting data for table = #0 #0, record = #5, field = #1, data = ''",
         })
        EXPECT_TRUE(hasLine(text, line)) << line;
    // A record number out of range is refused quietly by d_GetDataIndex.
    EXPECT_THAT(text, Not(HasSubstr("Record #-1")));
    // The value never reaches the log.
    EXPECT_THAT(text, Not(HasSubstr("geheime")));
}

TEST(StoreData, WorkingRecordHoldsACopyOfTheCurrentRecord)
{
    const std::int64_t table = createParticipantTable();
    addParticipant(table, "Anna", "111");
    // The working record was copied when record 1 was still empty.
    EXPECT_EQ(d_GetData(table, 0, 0), "");
    d_LoadRecord(table);
    EXPECT_EQ(d_GetData(table, 0, 0), "Anna");
    // Loading copies the keys along with the texts. Slot 0 is the working record's name, so its
    // key must now be that of "anna".
    EXPECT_EQ(DataKeys[0], d_QuickKey("anna"));
    addParticipant(table, "Bert", "222");
    EXPECT_EQ(d_GetData(table, 0, 0), ""); // now a copy of the new, empty record 2
    d_LoadRecord(table);
    EXPECT_EQ(d_GetData(table, 0, 1), "222");
}

TEST(StoreSearch, FindsNamesRegardlessOfCase)
{
    const std::int64_t table = createParticipantTable();
    addParticipant(table, "Schmidt, Anna", "1");
    // The first eight characters, "schmidt,", already fill the key. Records 1, 2 and 4 can thus be
    // told apart only by comparing the whole text after the key has matched.
    addParticipant(table, "Schmidt, Berta", "2"); // same quick key as the first
    addParticipant(table, "Jürgen Müller", "3");
    addParticipant(table, "Schmidt, Berta", "4"); // the first of equal names wins
    addParticipant(table, "Ange\xCC\x80le Lefe\xCC\x80vre", "5"); // stored decomposed

    struct Case {
        std::string value;
        bool caseSensitive;
        std::int64_t record;
    };
    // A match needs the whole value: neither a beginning such as "Schmidt, Bert" nor a trailing
    // blank is enough. The working record has an empty name at this point, so the -1 for "" also
    // shows that record 0 is not given out as a hit.
    const Case cases[] = {
        { "Schmidt, Anna", false, 1 },
        { "schmidt, berta", false, 2 },
        { "JÜRGEN MÜLLER", false, 3 },
        { "Jürgen Müller", true, 3 },
        { "jürgen müller", true, -1 },
        { "Schmidt, Bert", false, -1 },
        { "Schmidt, Anna ", false, -1 },
        { "", false, -1 },
        // Either Unicode form finds either (precomposed ü here, decomposed è stored).
        { "Ju\xCC\x88rgen mu\xCC\x88ller", false, 3 },
        { "Ju\xCC\x88rgen Mu\xCC\x88ller", true, 3 },
        { "ANG\xC3\x88LE LEF\xC3\x88VRE", false, 5 },
        { "Ang\xC3\xA8le Lef\xC3\xA8vre", true, 5 },
        { "Angele Lefevre", false, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(d_SearchUniqueRecord(table, 0, c.value, c.caseSensitive), c.record) << c.value;

    LogCapture log;
    d_SearchUniqueRecord(table, 0, "jürgen müller", false);
    EXPECT_TRUE(hasLine(log.text(), "d_SearchUniqueRecord: Found record [6] #'3'."));
}

TEST(StoreSearch, FailuresAndEmptyTables)
{
    const std::int64_t table = createParticipantTable();
    LogCapture log;
    EXPECT_EQ(d_SearchUniqueRecord(table, 0, "Anna", false), -1); // no records at all
    d_CreateRecord(table);
    d_DeleteRecord(table, 1);                                       // only the working record left
    EXPECT_EQ(d_SearchUniqueRecord(table, 0, "", false), -1);
    // The field is checked before the records: this call reports the missing field although the
    // table is empty. Were it the other way round, the count below would be 3.
    EXPECT_EQ(d_SearchUniqueRecord(table, 2, "Anna", false), -1);
    EXPECT_EQ(d_SearchUniqueRecord(1, 0, "Anna", false), -1);
    const std::string text = log.text();
    const std::vector<std::string> lines = logLines(text);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "d_SearchUniqueRecord: Table #0 has no records."), 2);
    EXPECT_TRUE(hasLine(text, "d_SearchUniqueRecord: Field #[2] not found."));
    EXPECT_TRUE(hasLine(text, "d_SearchUniqueRecord: Table #1 not found."));
}

TEST(StoreSearch, DataFieldsKeepTheKeyOfTheUnchangedValue)
{
    const std::int64_t table = d_CreateTable("Daten");
    d_CreateField(table, "Wert", TypeData);
    const std::int64_t lower = d_CreateRecord(table);
    d_SetData(table, lower, 0, "anna");
    const std::int64_t upper = d_CreateRecord(table);
    d_SetData(table, upper, 0, "Anna");
    // The search key is always that of the lowercased value, so upper-case data is not found.
    EXPECT_EQ(d_SearchUniqueRecord(table, 0, "Anna", false), lower);
    // The lowercased key leads only to the record "anna", whose text then fails the exact
    // comparison. The record "Anna" has a key starting from 0x41 instead of 0x61 and is passed
    // over.
    EXPECT_EQ(d_SearchUniqueRecord(table, 0, "Anna", true), -1);
}

TEST(StoreDelete, RecordsMoveDownAndTheirSlotsAreReused)
{
    const std::int64_t table = createParticipantTable();
    addParticipant(table, "Anna", "1");
    addParticipant(table, "Bert", "2");
    addParticipant(table, "Carl", "3");
    d_DeleteRecord(table, 2);
    EXPECT_EQ(d_RecordsInTable(table), 2);
    // Only the entry in RecordIndex moves down. Carl becomes record 2, but his values stay in
    // slots 6 and 7, so a record number is valid only until a lower record is deleted, while the
    // slots stay put.
    EXPECT_EQ(d_GetData(table, 2, 0), "Carl");
    EXPECT_EQ(DataStorage[4], ""); // Bert's old slots are emptied
    EXPECT_EQ(DataKeys[4], 0);
    EXPECT_EQ(d_SearchUniqueRecord(table, 0, "Carl", false), 2);
    EXPECT_EQ(addParticipant(table, "Dora", "4"), 3);
    EXPECT_EQ(Tables[0].RecordIndex.back(), 4); // Bert's old slots are handed out again
    // The one freed run, slots 4 and 5, went to Dora. Slots 0 to 7 are now taken, so Emil starts
    // at 8.
    EXPECT_EQ(addParticipant(table, "Emil", "5"), 4);
    EXPECT_EQ(Tables[0].RecordIndex.back(), 8); // and then the store grows
    // Numbers outside the table change nothing.
    d_DeleteRecord(table, 9);
    d_DeleteRecord(table, -1);
    d_DeleteRecord(4, 1);
    EXPECT_EQ(d_RecordsInTable(table), 4);
}

TEST(StoreDelete, LoadRecordAfterTheCurrentRecordWasDeleted)
{
    const std::int64_t table = createParticipantTable();
    addParticipant(table, "Anna", "1");
    addParticipant(table, "Bert", "2");
    d_DeleteRecord(table, 2); // RecordCurrent still names record 2
    // RecordCurrent points past the last record here, so loading has to cope with a number that no
    // longer exists and leave the others alone.
    d_LoadRecord(table);
    EXPECT_EQ(d_GetData(table, 1, 0), "Anna");
    d_DeleteRecord(table, 1);
    d_DeleteRecord(table, 0); // no working record either
    d_LoadRecord(table);
    // Without even a working record the count is 0, not the -1 that stands for a missing table.
    EXPECT_EQ(d_RecordsInTable(table), 0);
}

TEST(StoreDelete, TableRecords)
{
    const std::int64_t table = createParticipantTable();
    addParticipant(table, "Anna", "1");
    {
        // The inner block limits this capture to the one call, so the list below can be compared
        // line by line, order included.
        LogCapture log;
        d_DeleteTableRecords(table);
        EXPECT_EQ(logLines(log.text()), (std::vector<std::string> {
            "d_DeleteTableRecords: Start.",
            "d_DeleteTableRecords: Delete 1 records start.",
            "d_DeleteTableRecords: Delete records end.",
            "d_DeleteTableRecords: Table = #0 #0",
            "d_DeleteTableRecords: End.",
        }));
    }
    EXPECT_EQ(d_RecordsInTable(table), 0);
    EXPECT_EQ(Tables[0].RecordIndex.size(), 1u); // the working record stays
    // The working record is still there, so only one entry is added and numbering starts again at
    // 1.
    EXPECT_EQ(d_CreateRecord(table), 1);

    LogCapture log;
    d_DeleteTableRecords(3);
    // The first call removes the working record, whereupon record 1 moves down to 0; the second
    // removes that one. RecordIndex is then empty, which leads to the "Could not delete" line
    // below.
    d_DeleteRecord(table, 0);
    d_DeleteRecord(table, 0);
    d_DeleteTableRecords(table);
    EXPECT_EQ(logLines(log.text()), (std::vector<std::string> {
        "d_DeleteTableRecords: Start.",
        "d_RecordsInTable: Table #3 not found.",
        "d_DeleteTableRecords: End.",
        "d_DeleteTableRecords: Start.",
        "d_DeleteTableRecords: Table = #0 #0",
        "d_DeleteTableRecords: Could not delete table-data-subarrays.",
        "d_DeleteTableRecords: End.",
    }));
}

TEST(StoreDelete, TableRenumbersTheFollowingTables)
{
    createParticipantTable();
    const std::int64_t second = d_CreateTable("Zweite");
    d_CreateField(second, "Wert", TypeInteger);
    d_SetData(second, d_CreateRecord(second), 0, "42");
    {
        LogCapture log;
        d_DeleteTable(0);
        // This table never had a record, so the lines about records and the working record are
        // absent.
        EXPECT_EQ(logLines(log.text()), (std::vector<std::string> {
            "d_DeleteTable: Start.",
            "d_DeleteTable: Start deleting fields.",
            "d_DeleteTable: End deleting fields.",
            "d_DeleteTable: Table = #0 #0",
            "d_DeleteTable: End.",
        }));
    }
    EXPECT_EQ(TableCount, 1);
    ASSERT_EQ(Selections.size(), 1u);
    EXPECT_EQ(Selections[0].SelectionID, "Zweite");
    EXPECT_EQ(d_GetTableIndex("Zweite"), 0);
    // The value is still found under the table's new number: deleting a table shifts the numbers
    // of those after it but leaves their data alone. Table numbers held by a caller must be looked
    // up again.
    EXPECT_EQ(d_GetData(0, 1, 0), "42");

    LogCapture log;
    d_DeleteTable(0);
    d_DeleteTable(0);
    const std::string text = log.text();
    EXPECT_TRUE(hasLine(text, "d_DeleteTable: Delete WorkingRecord."));
    // One record is counted, so the working record was still in place when the others were
    // cleared. Had it gone first, the remaining record would have moved to 0 and no longer
    // counted.
    EXPECT_TRUE(hasLine(text, "d_DeleteTableRecords: Delete 1 records start."));
    EXPECT_TRUE(hasLine(text, "d_DeleteTable: Table #0 not found."));
    EXPECT_THAT(text, Not(HasSubstr("Could not delete")));
    EXPECT_EQ(TableCount, 0);
    EXPECT_TRUE(Selections.empty());
}

TEST(StoreDelete, DatabaseQuickAndRecursive)
{
    for (const bool quick : { true, false }) {
        const std::int64_t table = createParticipantTable();
        d_CreateTable("Leer");
        addParticipant(table, "Anna", "1");
        LogCapture log;
        d_DeleteDatabase(quick);
        // The recursive run gives 16 lines: start and end, 3 for the empty table and 11 for the
        // other. Those 11 are the start, five from d_DeleteTableRecords, the working record, two
        // for the fields, the table and the end.
        const std::vector<std::string> lines = logLines(log.text());
        // front() and back() on an empty vector are undefined, so the test stops here if nothing
        // was logged.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), std::string("d_DeleteDatabase: Start (2 tables in database) ")
                      + (quick ? "(quick)." : "(recursive)."));
        // The closing line still names 2 tables after the quick way, but 0 after the recursive
        // one, which has removed them one by one. TableCount is 0 afterwards in both cases.
        EXPECT_THAT(lines.back(), testing::StartsWith(std::string("d_DeleteDatabase: End (")
                                                      + (quick ? "2" : "0") + " tables in database, "));
        EXPECT_THAT(lines.back(), testing::EndsWith(" ms."));
        // Recursive: 11 lines for the participant table with its record, 3 for the empty one.
        EXPECT_EQ(lines.size(), quick ? 2u : 16u) << log.text();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "d_DeleteTable: End."), quick ? 0 : 2);
        EXPECT_EQ(TableCount, 0);
        EXPECT_EQ(NextDataSlot, 0);
        EXPECT_EQ(DataCapacity, 0);
        EXPECT_TRUE(Tables.empty() && Selections.empty() && DataStorage.empty() && DataKeys.empty());
        // The store starts over from slot 0.
        const std::int64_t again = createParticipantTable();
        EXPECT_EQ(again, 0);
        EXPECT_EQ(addParticipant(again, "Bert", "2"), 1);
        EXPECT_EQ(Tables[0].RecordIndex[1], 2);
        // Clears the store for the second round, which again expects exactly two tables.
        d_DeleteDatabase(true);
    }
}
