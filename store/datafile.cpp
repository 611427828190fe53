/*
 * Writes the store's tables as lines of text and builds or extends the store from such lines. A
 * dump walks the tables and appends their layout and records to one string. A load splits the
 * bytes into lines and hands them to a Loader, which picks a handler by the first byte and
 * remembers the current table, record and field position in between. Order therefore matters: a
 * table line comes before its fields, the fields before the first record, and a record line before
 * its data. Values enter through the store's own functions, which keep text and key in step.
 */
#include "store/datafile.h"

#include "store/store.h"
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"

#include <cstring>
#include <string_view>

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
// Table, field and data lines carry their name or value from this byte on.
constexpr std::size_t ValueStart = 13;
// Applies to field names and values alike, so a readable dump loses the rest of a longer text and
// cannot stand in for the data file.
constexpr std::int64_t ReadableCut = 32;

std::string number(std::int64_t n) { return std::to_string(n); }

// Left-aligned, filled with blanks to `width`; never cut.
std::string padded(std::string text, std::size_t width)
{
    // The test has to come first: both sizes are unsigned, and the difference would wrap to a huge
    // count for a text longer than the width.
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// Lowers LogLevel for the store operations a dump calls, and raises it again on every way out.
struct QuietLog {
    QuietLog() { LogLevel.fetch_sub(1); }
    ~QuietLog() { LogLevel.fetch_add(1); }
    // A copy would raise the level a second time when it is destroyed.
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};

// In the data file's form the prefixes fill exactly the 13 bytes before ValueStart: "T" + 9 + "
// :", "F" + 9 + blank + letter + ":", and " f" + 9 + letter + ":". The type letter of a field line
// is thus byte 11, where fieldLine reads it. Changing a width here means changing the loader too.
void dumpTable(std::string& out, std::int64_t index, const d_table& table, bool layout, bool data, bool readable)
{
    if (layout) {
        // Appended piece by piece: GCC 12 takes "literal" + std::string&& for an overlapping copy.
        if (readable)
            out.append("Table ").append(t_Mid(number(index).append(" ::::::::::"), 1, 11)).append(" ")
                .append(table.TableID).append(1, CR);
        else
            out.append("T").append(padded(number(index), 9)).append("  :").append(table.TableID).append(1, CR);
        for (std::size_t f = 0; f < table.Field.size(); ++f) {
            const d_field& field = table.Field[f];
            if (readable)
                out.append("Field ").append(padded(std::to_string(f), 9)).append(" : ")
                    .append(padded(std::string(fieldTypeName(field.FieldType)), 8).substr(0, 8)).append(": ")
                    .append(t_Mid(field.FieldID, 1, ReadableCut)).append(1, CR);
            else
                out.append("F").append(padded(std::to_string(f), 9)).append(" ").append(1, fieldTypeLetter(field.FieldType))
                    .append(":").append(field.FieldID).append(1, CR);
        }
    }
    // Entry 0 of RecordIndex is the working record, which is not dumped, so a table with fewer
    // than two entries has no data to write.
    if (!data || table.RecordIndex.size() < 2)
        return;
    for (std::size_t r = 1; r < table.RecordIndex.size(); ++r) {
        out.append("R").append(std::to_string(r)).append(1, CR);
        const std::int64_t first = table.RecordIndex[r];
        for (std::size_t f = 0; f < table.Field.size(); ++f) {
            const std::int64_t type = table.Field[f].FieldType;
            // A record's values lie in consecutive slots: with its first slot at 12, field 3 is in
            // slot 15.
            const auto slot = static_cast<std::size_t>(first + static_cast<std::int64_t>(f));
            out += " f";
            out += padded(std::to_string(f), 9).substr(0, 9);
            out += fieldTypeLetter(type);
            out += ':';
            // Times are written as their milliseconds so that reading them back loses nothing.
            if (type == TypeTime || type == TypeLongTime)
                out += number(DataKeys[slot]);
            else if (readable)
                out += t_Mid(DataStorage[slot], 1, ReadableCut);
            else
                out += DataStorage[slot];
            out += CR;
        }
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint8_t low = 0x80, high = 0xBF; // range of the second byte
        // C0 and C1 are left out because they could only start overlong forms; a stray
        // continuation byte (80 to BF) falls through to the final else.
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // After E0 a second byte below A0 would encode something under U+0800, which is
            // overlong; after ED one above 9F would be a surrogate.
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // The same for four bytes: F0 needs at least 90 to reach U+10000, and F4 at most 8F to
            // stay within U+10FFFF.
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else
            return false;
        // The length is compared first, so a sequence cut off by the end of the text is refused
        // before p[i + 1] is read.
        if (n - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The UTF-8 text of bytes [from, end) of a line; a text that is not valid UTF-8 reads as "".
std::string utf8From(const std::uint8_t* line, std::size_t size, std::size_t from)
{
    // Only the part from `from` on is checked, so odd bytes in the prefix do not spoil a value.
    // Callers that must tell an empty value from an invalid one compare the size themselves, as
    // dataLine does.
    if (size <= from || !validUtf8(line + from, size - from))
        return {};
    return std::string(reinterpret_cast<const char*>(line + from), size - from);
}

// Bytes that are not UTF-8 come from an old editor: read as Latin-1, every byte is a character.
std::string latin1From(const std::uint8_t* line, std::size_t size, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < size; ++i)
        text += fromScalar(static_cast<char32_t>(line[i]));
    return text;
}

// Takes the lines one at a time and must be given them in file order, followed by one finish(). It
// holds a reference to the report, which has to outlive it.
class Loader {
public:
    Loader(bool append, LoadReport& report) : m_append(append), m_report(report) { }

    void line(const std::uint8_t* text, std::size_t size)
    {
        ++m_report.Lines;
        const std::uint8_t first = size > 0 ? text[0] : std::uint8_t(CR);
        switch (first) {
        case ' ':
            dataLine(text, size);
            break;
        case 'R':
            recordLine();
            break;
        case 'T':
            tableLine(text, size);
            break;
        case 'F':
            fieldLine(text, size);
            break;
        // Such lines go into the report or the log but not into m_errors, so they alone do not
        // make the load return false.
        default:
            // Empty lines and unknown kinds are skipped when appending.
            if (size > 0)
                unreadable();
            if (!m_append)
                illegalLine(text, size);
            break;
        }
        // Raised after the line is handled, so messages and FirstUnreadableLine give the number of
        // the line itself, counted from 1.
        ++m_lineNumber;
    }

    // The end of the bytes closes the last record.
    void finish() { closeRecord(); }

    void countError() { ++m_errors; }
    std::int64_t errors() const { return m_errors; }

private:
    static void log(const std::string& message) { t_Log("d_CreateDatabaseFromBinary", message); }

    void unreadable()
    {
        if (m_report.UnreadableLines++ == 0)
            m_report.FirstUnreadableLine = m_lineNumber;
    }

    void closeRecord()
    {
        // The position is the number of data lines taken so far: 3 of them in a table of 5 fields
        // make a short record. With no open record m_record is -1 and nothing is counted.
        if (m_record > 0 && m_fieldPosition < static_cast<std::int64_t>(m_types.size()))
            ++m_report.ShortRecords;
        m_record = -1;
    }

    void forgetTable()
    {
        // Has to run before m_types is cleared, because the count of types is what shows that the
        // record was short.
        closeRecord();
        m_table = -1;
        m_record = -1;
        m_types.clear();
        m_fieldPosition = 0;
    }

    void error(const std::string& message)
    {
        log(message);
        ++m_errors;
        unreadable();
    }

    // Table and field lines carry their name from byte 13 on; shorter ones are not of the format.
    bool longEnough(std::size_t size)
    {
        if (size >= ValueStart)
            return true;
        error("Line #" + number(m_lineNumber) + " is too short for a table or field line.");
        return false;
    }

    void dataLine(const std::uint8_t* text, std::size_t size)
    {
        // Also catches data after a failed record line, which leaves m_record at -1, and data
        // lines beyond the table's last field.
        if (m_table < 0 || m_record < 0 || m_fieldPosition >= static_cast<std::int64_t>(m_types.size())) {
            if (m_table < 0 && !m_sawTableLine)
                m_report.MissingTableLine = true;
            error("Could not set field-data.");
            return;
        }
        const d_table& table = Tables[static_cast<std::size_t>(m_table)];
        const std::int64_t slot = table.RecordIndex[static_cast<std::size_t>(m_record)] + m_fieldPosition;
        std::string value = utf8From(text, size, ValueStart);
        // An empty result although bytes follow the prefix means that they were not valid UTF-8,
        // not that the value was empty.
        if (value.empty() && size > ValueStart) {
            value = latin1From(text, size, ValueStart);
            ++m_report.Latin1Values;
        }
        d_SetDataIndex(slot, m_types[static_cast<std::size_t>(m_fieldPosition)], value);
        ++m_fieldPosition;
    }

    void recordLine()
    {
        closeRecord();
        if (m_table < 0 && !m_sawTableLine)
            m_report.MissingTableLine = true;
        // The number behind the "R" is not read: the record gets the table's next number, so
        // appended records are numbered on from those already there. Without a current table, -1
        // is passed and the store refuses it.
        m_record = d_CreateRecord(m_table);
        if (m_record < 0) {
            error("Could not create record #" + number(m_record) + ".");
        } else {
            m_fieldPosition = 0;
            ++m_report.Records;
        }
    }

    void tableLine(const std::uint8_t* text, std::size_t size)
    {
        // Set before the length check, so that a table line cut short is reported as unreadable
        // and not as missing.
        m_sawTableLine = true;
        if (!longEnough(size)) {
            forgetTable(); // its records must not land in the table before it
            return;
        }
        if (m_append) {
            // Bytes 1 to 10 hold the table's number. When appending, this number alone selects the
            // table; the name in the line is not compared.
            const std::int64_t table = t_TextToInteger(Bytes(text + 1, text + 11));
            // Done before the range check, so after an unknown number no table is current and the
            // records that follow are refused.
            forgetTable();
            if (table < 0 || table >= TableCount) {
                error("Table #" + number(table) + " in line #" + number(m_lineNumber) + " not found.");
                return;
            }
            m_table = table;
            // Field lines are passed over when appending, so the types have to come from the
            // existing table.
            for (const d_field& field : Tables[static_cast<std::size_t>(table)].Field)
                m_types.push_back(field.FieldType);
            return;
        }
        const std::int64_t table = d_CreateTable(utf8From(text, size, ValueStart));
        if (table < 0) {
            t_Log("d_CreateDatabaseFromBinaryt", "Could not create table."); // the name as the log has always read
            ++m_errors;
            return;
        }
        forgetTable();
        m_table = table;
    }

    void fieldLine(const std::uint8_t* text, std::size_t size)
    {
        if (!longEnough(size) || m_append)
            return;
        const std::int64_t type = d_FieldTypeFromName(std::string(1, static_cast<char>(text[11])));
        // The store refuses new fields once the table has a record. The type is added to m_types
        // only on success, which keeps its count equal to the table's fields.
        if (d_CreateField(m_table, utf8From(text, size, ValueStart), type) < 0) {
            error("Could not create layout-field.");
            return;
        }
        m_types.push_back(type);
    }

    void illegalLine(const std::uint8_t* text, std::size_t size)
    {
        const std::uint8_t first = size > 0 ? text[0] : std::uint8_t(CR);
        const std::string lineText = utf8From(text, size, 0);
        // The first character: its whole UTF-8 sequence when the line is valid, else the byte as Latin-1.
        std::string character;
        // The lead byte gives the length of the sequence, since the whole line has been found
        // valid: E2 means three bytes.
        if (first >= 0x80 && !lineText.empty()) {
            const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
            character = lineText.substr(0, length);
        } else {
            character = fromScalar(static_cast<char32_t>(first));
        }
        log("Illegal Instruction in line #" + number(m_lineNumber) + ": [" + character + "] #" + number(first)
            + ": '" + lineText + "'");
    }

    bool m_append;
    LoadReport& m_report;
    bool m_sawTableLine { false };
    std::int64_t m_table { -1 };
    std::int64_t m_record { -1 };
    std::vector<std::int64_t> m_types; // the current table's field types; their count is the field count
    // Index of the field that the next data line fills.
    std::int64_t m_fieldPosition { 0 };
    std::int64_t m_errors { 0 };
    std::int64_t m_lineNumber { 1 };
};

} // namespace

std::string d_DumpDatabase(bool layout, bool data, bool readable)
{
    t_Log("d_DumpDatabase", "Start.");
    std::string out;
    {
        // The inner block ends before the closing message, so that message is logged at the normal
        // level again.
        QuietLog quiet;
        StopwatchStart = stopwatchNow();
        for (std::int64_t t = 0; t < TableCount; ++t) {
            dumpTable(out, t, Tables[static_cast<std::size_t>(t)], layout, data, readable);
            // Puts an empty line between two tables, but none after the last.
            if (t + 1 < TableCount)
                out += CR;
        }
    }
    t_Log("d_DumpDatabase", "End " + number(stopwatchNow() - StopwatchStart) + " ms.");
    return out;
}

bool d_CreateDatabaseFromBinary(const std::uint8_t* bytes, std::size_t size, bool append, LoadReport* report)
{
    t_Log("d_CreateDatabaseFromBinary", "Start.");
    if (!append)
        d_DeleteDatabase(true);
    // Started after the deletion, because d_DeleteDatabase sets the same global stopwatch.
    StopwatchStart = stopwatchNow();
    LoadReport localReport;
    LoadReport& counts = report ? *report : localReport;
    counts = {};
    Loader loader(append, counts);
    // Empty input counts as an error, but in replace mode the old content is already gone by then.
    if (size == 0)
        loader.countError();
    // A file that passed through an editor or another system may start with a byte-order mark and
    // end its lines with CR LF or LF; the dump writes CR only.
    std::size_t position = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    while (position < size) {
        std::size_t end = position;
        while (end < size && bytes[end] != CR && bytes[end] != LF)
            ++end;
        // The line is passed without its end mark. For "R1" CR LF, `end` is 2 and the next line
        // starts at 4, so the pair counts as one line end. A last line without an end mark is
        // handled too.
        loader.line(bytes + position, end - position);
        position = end + 1;
        if (end < size && bytes[end] == CR && position < size && bytes[position] == LF)
            ++position;
    }
    loader.finish();
    t_Log("d_CreateDatabaseFromBinary",
          "End (" + number(TableCount) + " tables in database, " + number(static_cast<std::int64_t>(DataStorage.size()))
              + " data-entries in database, " + number(stopwatchNow() - StopwatchStart) + " ms.");
    return loader.errors() == 0;
}

bool d_CreateDatabaseFromBinary(const Bytes& bytes, bool append, LoadReport* report)
{
    return d_CreateDatabaseFromBinary(bytes.data(), bytes.size(), append, report);
}

bool d_AppendDatabase(const std::string& path, LoadReport* report, ReadOutcome* read)
{
    StopwatchStart = stopwatchNow();
    ReadOutcome local;
    ReadOutcome& outcome = read ? *read : local;
    outcome = readWholeFile(path);
    const Bytes& bytes = outcome.Content;
    // A missing file is not reported as a read error: it has no content and ends in the "not
    // found" branch below, as an empty file does.
    if (outcome.Error != 0) {
        t_Log("getbinaryfromfile", std::string("Error #") + std::strerror(outcome.Error));
        if (!outcome.missing()) {
            t_Log("d_AppendDatabase", "Datafile could not be read.");
            return false;
        }
    }
    if (bytes.empty()) {
        t_Log("d_AppendDatabase", "Datafile not found.");
        return false;
    }
    t_Log("d_AppendDatabase", "Datafile loaded, " + number(stopwatchNow() - StopwatchStart) + " ms.");
    return d_CreateDatabaseFromBinary(bytes, true, report);
}
