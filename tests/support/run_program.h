// Runs the bundle's executable as a script would, without any display, and collects what it said.
#pragma once

#include "tests/support/stored_file.h"

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace programtest {

struct Outcome {
    int status { -1 };
    std::string out;
    std::string err;
};

// The executable's command line as execve takes it; the strings stay in `all`.
inline std::vector<char*> argvOf(std::vector<std::string>& all, const std::string& program,
                                 const std::vector<std::string>& arguments)
{
    all = { program };
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs the bundle's executable with only PATH, HOME and the locale: no DISPLAY, no WAYLAND_DISPLAY,
// no Qt platform chosen.
// Standard output and error go through files in `folder` (removed again); standard input is
// /dev/null unless `input` names a file.
inline Outcome runProgram(const std::vector<std::string>& arguments, const TempFolder& folder,
                          const std::string& program = std::string(KL_BUNDLE_DIR) + "/kennenlernen",
                          const std::string& input = "/dev/null")
{
    std::vector<std::string> all;
    std::vector<char*> argv = argvOf(all, program, arguments);
    std::vector<std::string> environment { "PATH=/usr/bin:/bin", "HOME=" + folder.path.string(), "LC_ALL=C.UTF-8" };
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string outPath = folder.file("stdout");
    const std::string errPath = folder.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Outcome run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

} // namespace programtest
