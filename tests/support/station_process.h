// A second station as a process of its own: the station helper (tests/program/station_helper.cpp)
// on a data file. Only for test targets that define KL_STATION_HELPER as the helper's path.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace programtest {

// `--hold` only keeps the data file open; with a name and a count it saves that many participants
// "P 1" … once `saveNow` is called (`--wait`), holding what it read at start. The constructor
// returns once the station says it has opened the file; it is killed when it has not ended by then.
class StationProcess {
public:
    explicit StationProcess(const std::vector<std::string>& arguments)
    {
        int in[2] {}, out[2] {};
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            std::vector<char*> argv { const_cast<char*>(KL_STATION_HELPER) };
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(KL_STATION_HELPER, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_go = in[1];
        char ready[6] {};
        while (m_said < sizeof ready) {
            const ssize_t n = ::read(out[0], ready + m_said, sizeof ready - m_said);
            if (n <= 0)
                break;
            m_said += static_cast<std::size_t>(n);
        }
        ::close(out[0]);
    }
    ~StationProcess()
    {
        // Killed before its input closes, so that a waiting station never takes that for "go".
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_go >= 0)
            ::close(m_go);
    }
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    // Whether the station said it has the file open.
    bool ready() const { return m_said > 0; }

    // Lets it save and returns its exit status.
    int saveNow()
    {
        [[maybe_unused]] const auto wrote = ::write(m_go, "go\n", 3);
        ::close(m_go);
        m_go = -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }

private:
    pid_t m_pid { -1 };
    int m_go { -1 };
    std::size_t m_said { 0 };
};

} // namespace programtest
