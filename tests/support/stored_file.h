// The data file as the program writes it, and a scratch folder to keep it in.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace programtest {

// The participant table's layout lines, as every saved data file starts.
inline const std::string kFileHead = "T0          :Kennenlernen\rF0         S:Name\rF1         S:Attribute\r";

// One participant's lines in the data file.
inline std::string record(int number, const std::string& name, const std::string& answers)
{
    return std::string("R").append(std::to_string(number)).append("\r f0        S:").append(name)
        .append("\r f1        S:").append(answers).append("\r");
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Owner only, as the program writes it: a file others can read is reported on the first screen.
inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The names in a folder, hidden ones too.
inline std::set<std::string> filesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// How often a stored name stands in a data file's content.
inline int timesIn(const std::string& content, const std::string& name)
{
    int count = 0;
    const std::string line = "S:" + name + "\r";
    for (std::size_t at = content.find(line); at != std::string::npos; at = content.find(line, at + 1))
        ++count;
    return count;
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kl-program-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name = "Kennenlernen-Daten.txt") const { return (path / name).string(); }
};

} // namespace programtest
