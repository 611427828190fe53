// The real program under an address-space limit a machine may set (ulimit -v of 1.2 GB), too small
// for the program thread's 1 GiB stack: it still starts, on a smaller stack, and says so in its log.
// Offscreen: the limit, not the display, is what is tested.
#include "tests/support/stored_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KL_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

TEST(Limits, UnderAnAddressSpaceLimitTheProgramStillStarts)
{
#ifdef KL_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#endif
    programtest::TempFolder folder;
    const std::string program = std::string(KL_BUNDLE_DIR) + "/kennenlernen";
    const std::string output = folder.file("out.txt");
    const std::string data = folder.file("Kennenlernen-Daten.txt");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        const rlimit limit { rlim_t { 1200000 } << 10, rlim_t { 1200000 } << 10 };
        ::setrlimit(RLIMIT_AS, &limit);
        const std::string home = "HOME=" + folder.path.string();
        const std::string config = "XDG_CONFIG_HOME=" + folder.path.string();
        char* envp[] = { const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("LC_ALL=C.UTF-8"),
                         const_cast<char*>("QT_QPA_PLATFORM=offscreen"), const_cast<char*>(home.c_str()),
                         const_cast<char*>(config.c_str()), nullptr };
        ::execle(program.c_str(), program.c_str(), "--data", data.c_str(), nullptr, envp);
        ::_exit(127);
    }
    // The program thread has run once the data file was looked for.
    bool started = false;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!started && !ended && std::chrono::steady_clock::now() < deadline) {
        started = programtest::readFile(output).find("d_AppendDatabase:") != std::string::npos;
        int status = 0;
        ended = ::waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    const std::string log = programtest::readFile(output);
    EXPECT_TRUE(started) << log;
    EXPECT_FALSE(ended) << log;
    EXPECT_NE(log.find("startprocess: No stack of 1024 MiB could be reserved; the thread runs on "), std::string::npos)
        << log;
}

} // namespace
