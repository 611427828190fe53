// What a command (poppler's pdftotext, pdfinfo) writes to standard output, for the export tests.
#pragma once

#include <cstdio>
#include <string>

namespace programtest {

inline std::string commandOutput(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

// The whole text of a PDF file.
inline std::string pdfText(const std::string& path)
{
    return commandOutput("pdftotext -q '" + path + "' -");
}

} // namespace programtest
