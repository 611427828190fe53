/*
 * Keeps an event's name and date in a small text file whose path is derived from the data file's.
 * rememberEvent writes up to two keyed lines, and rememberedEvent reads them back. Both pass the
 * name through eventNameLine and the date through isoDate, so a hand-edited file obeys the same
 * rules. Nothing is held between calls.
 */
#include "app/program/event_details.h"

#include "toolbox/runtime/files.h"

#include <string_view>

namespace {

constexpr std::string_view kNameKey = "Veranstaltung: ";
constexpr std::string_view kDateKey = "Datum: ";

// 2027-06-14: four digits, a hyphen, two, a hyphen, two.
bool isoDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (k != 4 && k != 7 && (text[k] < '0' || text[k] > '9'))
            return false;
    return true;
}

} // namespace

std::string eventDetailsPath(const std::string& dataFilePath)
{
    std::string stem = dataFilePath;
    // "party.txt" gives "party-Veranstaltung.txt", while "party.dat" keeps its ending and gives
    // "party.dat-Veranstaltung.txt".
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0)
        stem.resize(stem.size() - 4);
    return stem + "-Veranstaltung.txt";
}

std::string eventNameLine(const std::string& name)
{
    std::string line;
    for (const char c : name)
        line += static_cast<unsigned char>(c) < 32 || c == 127 ? ' ' : c;
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

EventDetails rememberedEvent(const std::string& dataFilePath)
{
    const ReadOutcome read = readWholeFile(eventDetailsPath(dataFilePath));
    EventDetails event;
    if (read.Error != 0)
        return event;
    const std::string text(read.Content.begin(), read.Content.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Unknown lines are skipped and a repeated key overrides the earlier one; a malformed date
        // leaves Date as it was.
        if (line.starts_with(kNameKey))
            event.Name = eventNameLine(std::string(line.substr(kNameKey.size())));
        else if (line.starts_with(kDateKey) && isoDate(line.substr(kDateKey.size())))
            event.Date = std::string(line.substr(kDateKey.size()));
        start = end + 1;
    }
    return event;
}

int rememberEvent(const std::string& dataFilePath, const EventDetails& event)
{
    std::string text = std::string(kNameKey) + eventNameLine(event.Name) + "\n";
    if (isoDate(event.Date))
        text += std::string(kDateKey) + event.Date + "\n";
    return writeFile(eventDetailsPath(dataFilePath), text, WriteMode::Private).Error;
}
