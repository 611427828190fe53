// The event the cards are for: its name and date, remembered for one data file in a small text file
// beside it, so that every export and print of the evening (and --evaluate) heads its cards alike.
#pragma once

#include <string>

struct EventDetails {
    std::string Name; // one line, as typed
    std::string Date; // ISO 8601 (2027-06-14), or empty
    bool operator==(const EventDetails&) const = default;
};

// "<data file without .txt>-Veranstaltung.txt" beside the data file.
std::string eventDetailsPath(const std::string& dataFilePath);

// What was remembered for the data file; empty when nothing was, or the file cannot be read.
EventDetails rememberedEvent(const std::string& dataFilePath);

// Remembers the event for the data file. Returns 0 or the errno code of the write.
int rememberEvent(const std::string& dataFilePath, const EventDetails& event);

// The name on one line: line ends and other control characters become blanks, blanks at either
// end go.
std::string eventNameLine(const std::string& name);
