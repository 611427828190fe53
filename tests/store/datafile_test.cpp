// The dump in both forms and the data file loader in append and replace mode.
#include "store/datafile.h"
#include "store/store.h"
#include "store_support.h"
#include "toolbox/runtime/strings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using testing::HasSubstr;
using testing::Not;

namespace {

// Writes the store to text with d_DumpDatabase, reads it back with d_CreateDatabaseFromBinary or
// d_AppendDatabase, and compares dumps, values and log lines. In the file a T line opens a table,
// F lines declare fields, an R line starts a record and indented f lines carry its values, with a
// type letter just before the colon. Replace mode rebuilds the tables from the file, while append
// mode adds records to a table that exists already. The store is global, so a test that loads
// several files in append mode empties the table between them. The last tests check the
// LoadReport, which counts what could not be read as written.
const std::string AnnaAnswers = "1990061520114175065231234512345123451234512345123451234511211";
const std::string BertAnswers = "1985113011221800820342121212121212121212121212121212121210101";

// The data file the program writes for its two participants.
const std::string TwoParticipants =
    "T0          :Kennenlernen\r"
    "F0         S:Name\r"
    "F1         S:Attribute\r"
    "R1\r"
    " f0        S:Anna Schäfer\r"
    " f1        S:" + AnnaAnswers + "\r"
    "R2\r"
    " f0        S:Bert Ölmann\r"
    " f1        S:" + BertAnswers + "\r";

// Keeps invalid UTF-8 as it is, which the tests with broken bytes rely on.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A directory of its own for the running test, deleted with its contents at the end of the scope.
class TempDir {
public:
    TempDir()
    {
        // GoogleTest knows the current test only while one runs, so a TempDir has to be created
        // inside a test. The process id in the name keeps test processes that run side by side
        // apart.
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::filesystem::temp_directory_path()
            / ("kl-store-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    // A copy would remove the directory in its destructor while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name, const std::string& content) const
    {
        const std::string path = (m_path / name).string();
        // Binary mode keeps CR and LF exactly as given. The temporary stream closes at the end of
        // the statement, so the file is complete when its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Only builds the name and creates nothing, which serves the test for a missing file.
    std::string path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Puts fields 0 and 1 of each record into one string, as in "Bert|" for an empty second field, so
// that a whole table compares in one step. Record numbers start at 1, field numbers at 0.
std::vector<std::string> participantNames(std::int64_t table)
{
    std::vector<std::string> names;
    for (std::int64_t r = 1; r <= d_RecordsInTable(table); ++r)
        names.push_back(d_GetData(table, r, 0) + "|" + d_GetData(table, r, 1));
    return names;
}

} // namespace

TEST(DataFileDump, TwoParticipantsByteForByteAndBack)
{
    const std::int64_t table = createParticipantTable();
    addParticipant(table, "Anna Schäfer", AnnaAnswers);
    addParticipant(table, "Bert Ölmann", BertAnswers);
    // The three flags are layout, data, and the readable form. Only the form with the third flag
    // false is read back in these tests.
    const std::string dump = d_DumpDatabase(true, true, false);
    EXPECT_EQ(dump, TwoParticipants);

    // Read back as the program does at start: a fresh table, then append the file.
    TempDir dir;
    const std::string path = dir.file("Kennenlernen-Daten.txt", dump);
    // The table is made anew after the deletion, so everything found in it later must have come
    // from the file.
    d_DeleteDatabase(true);
    const std::int64_t fresh = createParticipantTable();
    LogCapture log;
    EXPECT_TRUE(d_AppendDatabase(path));
    EXPECT_EQ(participantNames(fresh),
              (std::vector<std::string> { "Anna Schäfer|" + AnnaAnswers, "Bert Ölmann|" + BertAnswers }));
    // Finds Bert although the case differs, even in the umlaut, which shows that loading also
    // builds the search keys.
    EXPECT_EQ(d_SearchUniqueRecord(fresh, 0, "bert ölmann", false), 2);
    EXPECT_EQ(d_DumpDatabase(true, true, false), TwoParticipants);

    const std::vector<std::string> lines = logLines(log.text());
    // Stops the test before lines[0] and lines[1] could read past the end.
    ASSERT_GE(lines.size(), 3u);
    // The duration changes from run to run, so these lines are matched by pattern, which must
    // cover the whole line.
    EXPECT_THAT(lines[0], testing::MatchesRegex("d_AppendDatabase: Datafile loaded, [0-9]+ ms\\."));
    EXPECT_EQ(lines[1], "d_CreateDatabaseFromBinary: Start.");
    EXPECT_THAT(lines, testing::Contains(testing::MatchesRegex(
                           "d_CreateDatabaseFromBinary: End \\(1 tables in database, "
                           "10000 data-entries in database, [0-9]+ ms\\.")));
}

TEST(DataFileDump, ReadableLayoutOfTheParticipantTable)
{
    const std::int64_t table = createParticipantTable();
    addParticipant(table, "Anna Schäfer", AnnaAnswers);
    // The readable form spells out the type and pads it to the eight characters of "LongTime", so
    // that the names line up.
    EXPECT_EQ(d_DumpDatabase(true, false, true),
              "Table 0 ::::::::: Kennenlernen\r"
              "Field 0         : String  : Name\r"
              "Field 1         : String  : Attribute\r");
    // Readable data lines cut the value to 32 characters.
    EXPECT_EQ(d_DumpDatabase(false, true, true),
              "R1\r"
              " f0        S:Anna Schäfer\r"
              " f1        S:" + AnnaAnswers.substr(0, 32) + "\r");
}

TEST(DataFileDump, EmptyStoreLayoutOnlyAndSeveralTables)
{
    // A store without tables gives an empty text in both forms, with no header line.
    EXPECT_EQ(d_DumpDatabase(true, true, false), "");
    EXPECT_EQ(d_DumpDatabase(true, true, true), "");

    const std::int64_t first = d_CreateTable("Erste");
    d_CreateField(first, "Zahl", TypeInteger);
    d_CreateField(first, "Dauer", TypeLongTime);
    // A type number with no name of its own is accepted and written as O, or "Other" in the
    // readable form.
    d_CreateField(first, "Sonst", 11);
    // A table without records leaves only its layout lines.
    EXPECT_EQ(d_DumpDatabase(true, true, false),
              "T0          :Erste\r"
              "F0         I:Zahl\r"
              "F1         L:Dauer\r"
              "F2         O:Sonst\r");

    const std::int64_t second = d_CreateTable("Zweite");
    d_CreateField(second, "Ja", TypeBoolean);
    d_CreateField(second, "Zeit", TypeTime);
    const std::int64_t record = d_CreateRecord(second);
    // The German word is stored as a truth value and comes out as "True" in the dump.
    d_SetData(second, record, 0, "ja");
    d_SetData(second, record, 1, "125000");
    // Time values are written as their milliseconds; one empty line between tables, none after.
    EXPECT_EQ(d_DumpDatabase(true, true, false),
              "T0          :Erste\r"
              "F0         I:Zahl\r"
              "F1         L:Dauer\r"
              "F2         O:Sonst\r"
              "\r"
              "T1          :Zweite\r"
              "F0         B:Ja\r"
              "F1         T:Zeit\r"
              "R1\r"
              " f0        B:True\r"
              " f1        T:125000\r");
    EXPECT_EQ(d_DumpDatabase(true, false, true),
              "Table 0 ::::::::: Erste\r"
              "Field 0         : Integer : Zahl\r"
              "Field 1         : LongTime: Dauer\r"
              "Field 2         : Other   : Sonst\r"
              "\r"
              "Table 1 ::::::::: Zweite\r"
              "Field 0         : Boolean : Ja\r"
              "Field 1         : Time    : Zeit\r");
    // The first table has no records and so contributes no line of its own, yet the empty line
    // between the two tables remains, which is why the text begins with a carriage return.
    EXPECT_EQ(d_DumpDatabase(false, true, true), "\rR1\r f0        B:True\r f1        T:125000\r");
}

// A dump reads every value, and logging those steps would flood the log. Only the start and end
// lines may appear, and the level must be back at its former value afterwards.
TEST(DataFileDump, LowersTheLogLevelWhileItRuns)
{
    createParticipantTable();
    LogCapture log;
    d_DumpDatabase(true, true, false);
    EXPECT_EQ(LogLevel.load(), 1);
    const std::vector<std::string> lines = logLines(log.text());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "d_DumpDatabase: Start.");
    EXPECT_THAT(lines[1], testing::MatchesRegex("d_DumpDatabase: End [0-9]+ ms\\."));

    // Set before the second capture starts, so that run logs nothing; the dump must also leave a
    // level of 0 at 0.
    LogLevel = 0;
    LogCapture quiet;
    d_DumpDatabase(true, true, false);
    EXPECT_EQ(quiet.text(), "");
    EXPECT_EQ(LogLevel.load(), 0);
}

TEST(DataFileReplace, RebuildsEveryTableAndType)
{
    const std::int64_t first = d_CreateTable("Gemischt");
    // One field for each of the named types. The order matters, because values below is matched to
    // it by position.
    const std::int64_t types[] = { TypeInteger, TypeReal, TypeBoolean, TypeString, TypeData, TypeTime,
                                   TypeLongTime, TypeOther };
    for (std::int64_t type : types)
        d_CreateField(first, std::string(fieldTypeName(type)), type);
    const char* values[] = { "-17", "2,5", "nein", "Zoë", "Roh Daten", "75250", "3723000", "etwas" };
    for (int r = 0; r < 2; ++r) {
        const std::int64_t record = d_CreateRecord(first);
        for (std::int64_t f = 0; f < 8; ++f)
            d_SetData(first, record, f, values[f]);
    }
    createParticipantTable();
    // The participant table is the second one created and so has number 1.
    addParticipant(1, "Anna Schäfer", AnnaAnswers);
    const std::string dump = d_DumpDatabase(true, true, false);

    d_DeleteDatabase(true);
    // This table has to disappear: replace mode drops what was in the store, and the lookup by
    // name below then gives -1.
    d_CreateTable("Wird ersetzt");
    EXPECT_TRUE(d_CreateDatabaseFromBinary(bytesOf(dump), false));
    EXPECT_EQ(TableCount, 2);
    EXPECT_EQ(d_GetTableIndex("Wird ersetzt"), -1);
    // Equal dumps before and after show that layout, types, record order and values all survived.
    EXPECT_EQ(d_DumpDatabase(true, true, false), dump);
    // The shown text has lost the 250 ms, but the key checked next still holds 75250. Writing the
    // shown text to the file would have lost them for good, so the dump carries milliseconds.
    EXPECT_EQ(d_GetData(0, 2, 5), "01:15");
    EXPECT_EQ(DataKeys[static_cast<std::size_t>(d_GetDataIndex(0, 2, 5))], 75250);
    EXPECT_EQ(d_GetData(0, 1, 6), "1:02:03");
    EXPECT_EQ(d_GetData(0, 1, 2), "False");
    EXPECT_EQ(d_SearchUniqueRecord(1, 0, "ANNA SCHÄFER", false), 1);
}

// Covers the chain from double to text, file, text and back, where t_RealToText and the loader
// have to agree on comma and exponent.
TEST(DataFileReplace, LargeRealsSurviveTheFile)
{
    // Values of 2^53 and more are written in an exponent form; the file must give back the same doubles.
    const double values[] = { 9007199254740992.0, 1e23, -3.4028234663852886e38, 1.7976931348623157e308, 5e-324 };
    const std::int64_t table = d_CreateTable("Messwerte");
    d_CreateField(table, "Wert", TypeReal);
    for (const double x : values)
        d_SetData(table, d_CreateRecord(table), 0, t_RealToText(x));
    const std::string dump = d_DumpDatabase(true, true, false);

    d_DeleteDatabase(true);
    // The loop below reads the loaded records, so a failed load ends the test here.
    ASSERT_TRUE(d_CreateDatabaseFromBinary(bytesOf(dump), false));
    // The bound 5 is the length of values; a new value needs it raised too.
    for (std::int64_t r = 1; r <= 5; ++r) {
        const std::string text = d_GetData(0, r, 0);
        EXPECT_EQ(t_TextToReal(text), values[r - 1]) << text;
    }
    EXPECT_EQ(d_DumpDatabase(true, true, false), dump);
}

// An unknown line is logged and skipped, and the load still returns true. The record after the two
// bad lines must arrive unharmed.
TEST(DataFileReplace, IllegalLinesAreLoggedNotCounted)
{
    const std::string file = "T0          :Tabelle\r"
                             "F0         S:Name\r"
                             "X marks the spot\r"
                             "\r"
                             "R1\r"
                             " f0        S:Anna\r";
    LogCapture log;
    EXPECT_TRUE(d_CreateDatabaseFromBinary(bytesOf(file), false));
    const std::string text = log.text();
    // The log names the line, its first character and that character's code, 88 for X. In the
    // empty line the first character found is the carriage return itself, code 13.
    EXPECT_TRUE(hasLine(text, "d_CreateDatabaseFromBinary: Illegal Instruction in line #3: [X] #88: "
                              "'X marks the spot'"));
    // The empty line is illegal in replace mode too; its log line holds the carriage return itself.
    EXPECT_THAT(text, HasSubstr("d_CreateDatabaseFromBinary: Illegal Instruction in line #4: [\r] #13: ''"));
    EXPECT_EQ(d_GetData(0, 1, 0), "Anna");
}

TEST(DataFileReplace, CountedErrors)
{
    // The tables member is the number left after the load, since whatever was read before an error
    // stays in the store.
    struct Case {
        const char* what;
        std::string file;
        std::string logLine;
        std::int64_t tables;
    };
    // Each of these makes the load return false. A field cannot be added once its table has a
    // record, and a table or field line that ends before its name is refused. After the short
    // table line no table is open, so none exists at the end.
    const Case cases[] = {
        { "duplicate table", "T0          :A\rF0         S:x\rT1          :A\r",
          "d_CreateDatabaseFromBinaryt: Could not create table.", 1 },
        { "duplicate field", "T0          :A\rF0         S:x\rF1         I:x\r",
          "d_CreateDatabaseFromBinary: Could not create layout-field.", 1 },
        { "field after a record", "T0          :A\rF0         S:x\rR1\rF1         I:y\r",
          "d_CreateDatabaseFromBinary: Could not create layout-field.", 1 },
        { "field before any table", "F0         S:x\r",
          "d_CreateDatabaseFromBinary: Could not create layout-field.", 0 },
        { "short table line", "T0  :A\rR1\r",
          "d_CreateDatabaseFromBinary: Line #1 is too short for a table or field line.", 0 },
        { "short field line", "T0          :A\rF0 S\r",
          "d_CreateDatabaseFromBinary: Line #2 is too short for a table or field line.", 1 },
        { "empty input", "", "d_CreateDatabaseFromBinary: Start.", 0 },
    };
    for (const Case& c : cases) {
        LogCapture log;
        // The cases need no cleanup in between because replace mode clears the store first, even
        // for an empty file: the last row finds no table although the row before it leaves one.
        EXPECT_FALSE(d_CreateDatabaseFromBinary(bytesOf(c.file), false)) << c.what;
        EXPECT_TRUE(hasLine(log.text(), c.logLine)) << c.what;
        EXPECT_EQ(TableCount, c.tables) << c.what;
    }
}

TEST(DataFileReplace, DuplicateTableKeepsTheCurrentTable)
{
    // A refused table line leaves the reader in the table before it.
    const std::string file = "T0          :A\rF0         S:x\rT1          :A\rR1\r f0        S:wert\r";
    EXPECT_FALSE(d_CreateDatabaseFromBinary(bytesOf(file), false));
    // The record and value after the refused T1 line end up in table 0.
    EXPECT_EQ(d_GetData(0, 1, 0), "wert");
}

// Append mode reads into the participant table that exists before the file is read.
class DataFileAppend : public testing::Test {
protected:
    void SetUp() override { m_table = createParticipantTable(); }

    // The second argument selects append mode.
    bool append(const std::string& file) { return d_CreateDatabaseFromBinary(bytesOf(file), true); }

    std::int64_t m_table { -1 };
};

// The numbers and type letters in the file are deliberately wrong. Each R line makes the next
// record, and each f line fills the next field in order, so R17 with f5 and f9 becomes record 2
// with fields 0 and 1.
TEST_F(DataFileAppend, AddsToExistingRecordsAndIgnoresFieldLines)
{
    addParticipant(m_table, "Schon da", "0");
    const std::string file = "T0          :Anderer Name\r"
                             "F0         I:Zahl\r"
                             "F7         S:Unbekannt\r"
                             "R17\r"
                             " f5        I:Anna\r"
                             " f9        I:111\r"
                             "\r"
                             "R1\r"
                             " f0        S:Bert\r"
                             "Xegal\r";
    // Neither the empty line nor the unknown last line makes the load fail.
    EXPECT_TRUE(append(file));
    EXPECT_EQ(participantNames(m_table), (std::vector<std::string> { "Schon da|0", "Anna|111", "Bert|" }));
    // The written field numbers and letters are not used: the table's own types are.
    EXPECT_EQ(DataKeys[static_cast<std::size_t>(d_GetDataIndex(m_table, 2, 0))], d_QuickKey("anna"));
    // The F lines add no field and the T line does not rename the table, so the layout of the
    // program stays in force.
    EXPECT_EQ(Tables[0].Field.size(), 2u);
    EXPECT_EQ(Tables[0].TableID, "Kennenlernen");
}

TEST_F(DataFileAppend, CountedErrorsAreSkipped)
{
    // The records member lists what has to be in the table afterwards. An error skips its own line
    // and what depends on it, while the readable parts are kept.
    struct Case {
        const char* what;
        std::string file;
        std::string logLine;
        std::vector<std::string> records;
    };
    // After a table line that cannot be used, the following records are dropped and not added to
    // the table before it: with the unknown T1, "b" is lost and only "a" stays. In replace mode a
    // refused duplicate table line behaves the other way and leaves the earlier table open.
    const Case cases[] = {
        { "data before a table", " f0        S:Anna\r", "d_CreateDatabaseFromBinary: Could not set field-data.", {} },
        { "data before a record", "T0          :K\r f0        S:Anna\r",
          "d_CreateDatabaseFromBinary: Could not set field-data.", {} },
        { "data beyond the fields", "T0          :K\rR1\r f0        S:a\r f1        S:b\r f2        S:c\r",
          "d_CreateDatabaseFromBinary: Could not set field-data.", { "a|b" } },
        { "record before a table", "R1\r", "d_CreateDatabaseFromBinary: Could not create record #-1.", {} },
        { "table number out of range", "T0          :K\rR1\r f0        S:a\rT1          :K\rR1\r f0        S:b\r",
          "d_CreateDatabaseFromBinary: Table #1 in line #4 not found.", { "a|" } },
        { "negative table number", "T-3         :K\rR1\r f0        S:a\r",
          "d_CreateDatabaseFromBinary: Table #-3 in line #1 not found.", {} },
        { "short table line", "T0          :K\rR1\r f0        S:a\rT0\rR2\r f0        S:b\r",
          "d_CreateDatabaseFromBinary: Line #4 is too short for a table or field line.", { "a|" } },
        { "short field line", "T0          :K\rF0 S\rR1\r f0        S:a\r",
          "d_CreateDatabaseFromBinary: Line #2 is too short for a table or field line.", { "a|" } },
        { "empty file", "", "d_CreateDatabaseFromBinary: Start.", {} },
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(append(c.file)) << c.what;
        const std::string text = log.text();
        EXPECT_TRUE(hasLine(text, c.logLine)) << c.what << "\n" << text;
        EXPECT_EQ(participantNames(m_table), c.records) << c.what;
        // The fixture creates the table once per test and not once per row, so the loop has to
        // empty it itself for the next expectation to hold.
        d_DeleteTableRecords(m_table);
        d_DeleteRecord(m_table, 0);
    }
}

// Files with missing, cut or strange bytes. The aim is that as much as possible arrives and that
// nothing stops the reader.
TEST_F(DataFileAppend, OddBytesAreReadWithoutLoss)
{
    // Three mebibytes in a single line, far longer than any real answer, must arrive whole.
    const std::string huge(3 * 1024 * 1024, 'x');
    struct Case {
        const char* what;
        std::string file;
        bool result;
        std::vector<std::string> records;
    };
    // The end of the input closes the last line as a carriage return would. A value that is not
    // valid UTF-8 is read byte by byte as Latin-1: C3 needs a continuation byte, 28 is none, so
    // they become Ã and an opening bracket. Overlong forms such as C0 AF and encoded surrogates
    // such as ED A0 80 count as invalid too.
    const Case cases[] = {
        { "value part missing", "T0          :K\rR1\r f0        S:\r f1        S\r", true, { "|" } },
        { "last line without carriage return", "T0          :K\rR1\r f0        S:Anna\r f1        S:12", true,
          { "Anna|12" } },
        { "truncated in the middle of a line", "T0          :K\rR1\r f0        S:An", true, { "An|" } },
        { "truncated in a table line", "T0    ", false, {} },
        { "carriage returns only", "\r\r\r\r", true, {} },
        { "a line feed ends a line too", "T0          :K\rR1\r f0        S:Zeile\neins\r\n f1        S:x\r", true,
          { "Zeile|x" } },
        { "invalid UTF-8 read as Latin-1", "T0          :K\rR1\r f0        S:J\xF6rg\xC3\x28\r f1        S:ok\r", true,
          { "Jörg\u00C3(|ok" } },
        { "overlong and surrogate forms", "T0          :K\rR1\r f0        S:\xC0\xAF\r f1        S:\xED\xA0\x80\r",
          true, { "\u00C0\u00AF|\u00ED\u00A0\u0080" } },
        { "huge value", "T0          :K\rR1\r f0        S:" + huge + "\r", true, { huge + "|" } },
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(append(c.file), c.result) << c.what;
        log.text();
        EXPECT_EQ(participantNames(m_table), c.records) << c.what;
        d_DeleteTableRecords(m_table);
        d_DeleteRecord(m_table, 0);
    }
}

TEST_F(DataFileAppend, MissingOrEmptyFileLeavesTheStoreAlone)
{
    addParticipant(m_table, "Anna", "1");
    TempDir dir;
    // The first file is never created and the second has no content; both are reported with the
    // same log line and change nothing.
    for (const std::string& path : { dir.path("fehlt.txt"), dir.file("leer.txt", "") }) {
        LogCapture log;
        EXPECT_FALSE(d_AppendDatabase(path));
        EXPECT_TRUE(hasLine(log.text(), "d_AppendDatabase: Datafile not found.")) << path;
        EXPECT_EQ(participantNames(m_table), (std::vector<std::string> { "Anna|1" }));
    }
}

// Files that went through an editor, a mail or another system read completely; what cannot be read
// as written is counted, so that the program can keep a copy before it saves over the file.
TEST_F(DataFileAppend, LineEndsAndByteOrderMarkReadCompletely)
{
    // Returns the two-participant file with each carriage return replaced by the given line end.
    auto withEnds = [](const std::string& ends) {
        std::string text = TwoParticipants;
        std::string out;
        for (const char c : text)
            out += c == '\r' ? ends : std::string(1, c);
        return out;
    };
    // Each variant must give the same records and the same counts as the CR form that the program
    // writes. The bytes EF BB BF are the UTF-8 byte-order mark, which must not become part of the
    // first line, or its T would not be recognised.
    const std::pair<const char*, std::string> cases[] = {
        { "CR", TwoParticipants },
        { "CR LF", withEnds("\r\n") },
        { "LF", withEnds("\n") },
        { "byte-order mark and CR LF", "\xEF\xBB\xBF" + withEnds("\r\n") },
        { "byte-order mark and CR", "\xEF\xBB\xBF" + TwoParticipants },
    };
    for (const auto& [what, file] : cases) {
        LoadReport report;
        EXPECT_TRUE(d_CreateDatabaseFromBinary(bytesOf(file), true, &report)) << what;
        EXPECT_EQ(participantNames(m_table),
                  (std::vector<std::string> { "Anna Schäfer|" + AnnaAnswers, "Bert Ölmann|" + BertAnswers }))
            << what;
        EXPECT_TRUE(report.understood()) << what;
        EXPECT_EQ(report.Records, 2) << what;
        // One table line, two field lines, two record lines and four values make 9. CR LF counts
        // as one line end, and the end of the last line does not open a tenth.
        EXPECT_EQ(report.Lines, 9) << what;
        // The next variant expects exactly two records, so those of this one have to go first.
        d_DeleteTableRecords(m_table);
    }
    // The dump still ends every line with a carriage return only.
    ASSERT_TRUE(append(withEnds("\n")));
    EXPECT_EQ(d_DumpDatabase(true, true, false), TwoParticipants);
}

TEST_F(DataFileAppend, WhatCouldNotBeReadIsCounted)
{
    struct Case {
        const char* what;
        std::string file;
        // Names only the counters that should differ from their defaults; the checks below compare
        // the others as well, so an extra count also fails.
        LoadReport expected;
        std::vector<std::string> records;
    };
    const std::string head = "T0          :K\rF0         S:Name\rF1         S:Attribute\r";
    // The table has two fields, so a record with fewer values counts as short. Even a lone R at
    // the cut end of a file creates a record, an empty one, shown as "|". An unknown line inside a
    // record does not shift the values: the 1 after "kaputt" still lands in the second field.
    // Without a table line every later line is unreadable, three here.
    const Case cases[] = {
        { "a Latin-1 name", head + "R1\r f0        S:J\xF6rg M\xFCller\r f1        S:1\r", { .Latin1Values = 1 },
          { "Jörg Müller|1" } },
        { "a record cut short", head + "R1\r f0        S:Anna\r f1        S:1\rR2\r f0        S:Bert\r",
          { .ShortRecords = 1 }, { "Anna|1", "Bert|" } },
        { "a file cut inside a record line", head + "R1\r f0        S:Anna\r f1        S:1\rR", { .ShortRecords = 1 },
          { "Anna|1", "|" } },
        { "an unknown line", head + "R1\r f0        S:Anna\rkaputt\r f1        S:1\r",
          { .UnreadableLines = 1, .FirstUnreadableLine = 6 }, { "Anna|1" } },
        { "no table line", "R1\r f0        S:Anna\r f1        S:1\r",
          { .UnreadableLines = 3, .FirstUnreadableLine = 1, .MissingTableLine = true }, {} },
        { "a data line too many", head + "R1\r f0        S:Anna\r f1        S:1\r f2        S:x\r",
          { .UnreadableLines = 1, .FirstUnreadableLine = 7 }, { "Anna|1" } },
    };
    for (const Case& c : cases) {
        LogCapture log;
        LoadReport report;
        // The returned bool is not checked, because it answers another question: a file with
        // Latin-1 values loads with true and still does not count as understood.
        d_CreateDatabaseFromBinary(bytesOf(c.file), true, &report);
        log.text();
        EXPECT_FALSE(report.understood()) << c.what;
        EXPECT_EQ(report.Latin1Values, c.expected.Latin1Values) << c.what;
        EXPECT_EQ(report.ShortRecords, c.expected.ShortRecords) << c.what;
        EXPECT_EQ(report.UnreadableLines, c.expected.UnreadableLines) << c.what;
        // Holds the first bad line only, counted from 1, even when several are unreadable.
        EXPECT_EQ(report.FirstUnreadableLine, c.expected.FirstUnreadableLine) << c.what;
        EXPECT_EQ(report.MissingTableLine, c.expected.MissingTableLine) << c.what;
        EXPECT_EQ(participantNames(m_table), c.records) << c.what;
        d_DeleteTableRecords(m_table);
        d_DeleteRecord(m_table, 0);
    }
}
