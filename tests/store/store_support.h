// Shared helpers of the store tests: the log as captured from standard output, and the participant
// table as the matching program sets it up.
#pragma once

#include "store/store.h"
#include "toolbox/runtime/log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Collects what the store logs between construction and text().
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture()
    {
        if (!m_done)
            testing::internal::GetCapturedStdout();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Ends the capture on the first call; later calls return the same text.
    const std::string& text()
    {
        if (!m_done) {
            m_text = testing::internal::GetCapturedStdout();
            m_done = true;
        }
        return m_text;
    }

private:
    bool m_done { false };
    std::string m_text;
};

inline std::vector<std::string> logLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool hasLine(const std::string& log, const std::string& line)
{
    for (const std::string& l : logLines(log))
        if (l == line)
            return true;
    return false;
}

// "Kennenlernen" with the two String fields "Name" and "Attribute"; returns the table number.
inline std::int64_t createParticipantTable()
{
    const std::int64_t table = d_CreateTable("Kennenlernen");
    d_CreateField(table, "Name", TypeString);
    d_CreateField(table, "Attribute", TypeString);
    return table;
}

inline std::int64_t addParticipant(std::int64_t table, const std::string& name, const std::string& answers)
{
    const std::int64_t record = d_CreateRecord(table);
    d_SetData(table, record, 0, name);
    d_SetData(table, record, 1, answers);
    return record;
}
