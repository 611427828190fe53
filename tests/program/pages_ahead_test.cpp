// The evaluation's text storage: plain pages, faulted in by helpers ahead of the writer but never far
// beyond what it wrote, and the writer's bytes left as written.
#include "platform/platform.h"
#include "tests/support/page_faults.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t { 1 } << 20;

struct Block {
    explicit Block(std::size_t size) : size(size)
    {
        void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data = mapped == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapped);
    }
    ~Block()
    {
        if (data)
            munmap(data, size);
    }
    // Which pages are in memory, as the kernel reports it.
    std::vector<bool> resident() const
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> pages(size / page);
        mincore(data, size, pages.data());
        std::vector<bool> result(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i)
            result[i] = (pages[i] & 1) != 0;
        return result;
    }
    // Every page of [0, end) in memory.
    bool residentUpTo(std::size_t end) const
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::vector<bool> pages = resident();
        for (std::size_t i = 0; i < end / page; ++i)
            if (!pages[i])
                return false;
        return true;
    }
    // No page from `from` on.
    bool noneResidentFrom(std::size_t from) const
    {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::vector<bool> pages = resident();
        for (std::size_t i = from / page; i < pages.size(); ++i)
            if (pages[i])
                return false;
        return true;
    }
    std::uint8_t* data { nullptr };
    std::size_t size;
};

template <typename Predicate>
bool eventually(Predicate ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ready();
}

bool helpersPossible()
{
    if (std::thread::hardware_concurrency() < 2)
        return false;
    // Linux 5.14 and later fault pages in on request; before, the helpers do nothing.
    Block probe(kMiB);
    return probe.data && madvise(probe.data, kMiB, MADV_POPULATE_WRITE) == 0;
}

} // namespace

TEST(PagesAhead, HelpersStayWithinTheBoundAheadOfTheWriterAndLeaveItsBytes)
{
    if (!helpersPossible())
        GTEST_SKIP() << "no second processor, or pages cannot be faulted in on request";
    Block block(64 * kMiB);
    ASSERT_NE(block.data, nullptr);
    {
        platform::PagesAhead pages(block.data, block.size);
        EXPECT_NE(screentest::mappingFlags(block.data).find(" nh "), std::string::npos) << "plain pages";

        // Before anything is written, the first stretch only.
        EXPECT_TRUE(eventually([&] { return block.residentUpTo(platform::PagesAhead::aheadOf(0)); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(block.noneResidentFrom(platform::PagesAhead::aheadOf(0)));

        // Some 16 MiB written in pieces of any length, as the evaluation appends its lines.
        constexpr std::size_t kPiece = 65'521;
        std::size_t written = 0;
        for (; written < 16 * kMiB; written += kPiece) {
            std::memset(block.data + written, static_cast<int>(written / kPiece % 251 + 1), kPiece);
            pages.wrote(written + kPiece);
        }
        const std::size_t ahead = platform::PagesAhead::aheadOf(written);
        EXPECT_EQ(ahead, written / 8);
        EXPECT_TRUE(eventually([&] { return block.residentUpTo(written + ahead - kMiB); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(block.noneResidentFrom(written + ahead)) << "storage beyond the text's end is taken";
        for (std::size_t at = 0; at < written; at += kPiece)
            ASSERT_EQ(block.data[at + kPiece - 1], static_cast<std::uint8_t>(at / kPiece % 251 + 1)) << at;
        for (std::size_t at = written; at < written + ahead - kMiB; at += 4096)
            ASSERT_EQ(block.data[at], 0) << at;
    }
}
