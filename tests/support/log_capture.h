// The toolbox's log (standard output) captured into a temporary file, for the window and render tests.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace screentest {

// Redirects file descriptor 1 into a temporary file until text() or lines() is called.
class LogCapture {
public:
    LogCapture()
    {
        std::fflush(stdout);
        m_file = std::tmpfile();
        m_saved = ::dup(1);
        ::dup2(::fileno(m_file), 1);
    }
    ~LogCapture()
    {
        stop();
        if (m_file)
            std::fclose(m_file);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text()
    {
        stop();
        std::string all;
        std::rewind(m_file);
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            all.push_back(static_cast<char>(c));
        return all;
    }

    // The captured lines that start with `prefix` (all lines for an empty prefix).
    std::vector<std::string> lines(const std::string& prefix = {}) { return linesOf(text(), prefix); }

    // The same, of what was captured so far, while the capture goes on (for a test that waits for a
    // thread's lines). Read without moving the file's offset, which the writers share.
    std::vector<std::string> linesSoFar(const std::string& prefix = {})
    {
        std::fflush(stdout);
        struct stat info {};
        if (::fstat(::fileno(m_file), &info) != 0)
            return {};
        std::string all(static_cast<std::size_t>(info.st_size), '\0');
        const ssize_t got = ::pread(::fileno(m_file), all.data(), all.size(), 0);
        all.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return linesOf(all, prefix);
    }

private:
    static std::vector<std::string> linesOf(const std::string& all, const std::string& prefix)
    {
        std::vector<std::string> result;
        std::size_t from = 0;
        for (std::size_t end; (end = all.find('\n', from)) != std::string::npos; from = end + 1) {
            std::string line = all.substr(from, end - from);
            if (line.compare(0, prefix.size(), prefix) == 0)
                result.push_back(line);
        }
        return result;
    }

    void stop()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
        m_saved = -1;
    }

    std::FILE* m_file { nullptr };
    int m_saved { -1 };
};

} // namespace screentest
