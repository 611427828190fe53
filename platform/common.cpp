// Plain services shared by every backend: clock, threads, thread names, bundle path, file reading.
#include "platform/platform.h"
#include "platform/bundle_module.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <utility>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it and the pages are written instead
#endif

namespace platform {

namespace {

constexpr double kUnixTo2001 = 978307200.0;

thread_local std::string t_threadName;

std::mutex bundleMutex;
std::string bundleOverride;

std::atomic<Backend*> currentBackend { nullptr };

void* threadEntry(void* argument)
{
    std::unique_ptr<Task> task(static_cast<Task*>(argument));
    (*task)();
    return nullptr;
}

} // namespace

double absoluteTime()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() - kUnixTo2001;
}

bool startThread(Task task, std::size_t stackSize)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    if (stackSize > 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* heapTask = new Task(std::move(task));
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, threadEntry, heapTask);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete heapTask;
        return false;
    }
    return true;
}

void setThreadName(const std::string& name)
{
    t_threadName = name;
    // The kernel keeps at most 15 bytes plus the terminator.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string threadName()
{
    return t_threadName;
}

std::string bundlePath()
{
    {
        std::lock_guard lock(bundleMutex);
        if (!bundleOverride.empty())
            return bundleOverride;
    }
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string {} : path.substr(0, slash);
}

void setBundlePathForTesting(const std::string& path)
{
    std::lock_guard lock(bundleMutex);
    bundleOverride = path;
}

void* bundleModuleEntry(const char* fileName, const char* entry, std::string& error)
{
    auto loaderError = [] {
        const char* why = dlerror();
        return std::string(why ? why : "unknown error");
    };
    const std::string bundle = bundlePath();
    if (bundle.empty() || bundle.front() != '/') {
        error = "the bundle folder is unknown";
        return nullptr;
    }
    const std::string path = bundle + "/" + fileName;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = loaderError();
        return nullptr;
    }
    void* symbol = dlsym(library, entry);
    if (!symbol)
        error = loaderError();
    return symbol;
}

int readToEnd(int fd, std::vector<std::uint8_t>& bytes)
{
    // The data is read once and not needed in the cache afterwards.
    posix_fadvise(fd, 0, 0, POSIX_FADV_NOREUSE);
    bytes.clear();
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            bytes.clear();
            return error;
        }
        if (got == 0)
            return 0;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        error = std::strerror(EISDIR);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    const int failed = readToEnd(fd, bytes);
    ::close(fd);
    if (failed != 0) {
        error = std::strerror(failed);
        return std::nullopt;
    }
    return bytes;
}

Backend& backend()
{
    if (Backend* installed = currentBackend.load())
        return *installed;
    // A program that reaches for the desktop before it installed its backend is broken: say so
    // and stop, rather than go on with windows and dialogs that go nowhere.
    std::fputs("platform::backend(): no backend installed (platform::setBackend) before its first use\n", stderr);
    std::abort();
}

bool hasBackend()
{
    return currentBackend.load() != nullptr;
}

void setBackend(Backend* newBackend)
{
    currentBackend.store(newBackend);
}

namespace {

constexpr std::size_t kLargePage = std::size_t { 1 } << 21;

} // namespace

std::size_t PagesAhead::aheadOf(std::size_t written)
{
    // Far enough that the writer does not catch up, near enough that little is taken beyond the
    // text's end: the reserved size is a bound that the text may fall well short of (72 MB reserved
    // for the 22 MB of 1,000 participants).
    constexpr std::size_t kLeast = std::size_t { 1 } << 20;
    constexpr std::size_t kMost = std::size_t { 8 } << 20;
    return std::clamp(written / 8, kLeast, kMost);
}

namespace {

// What one helper faults in at a time.
constexpr std::size_t kPagesAheadChunk = std::size_t { 512 } << 10;

} // namespace

PagesAhead::PagesAhead(void* data, std::size_t size)
{
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    m_page = page;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    if (size < kLargePage || start > UINTPTR_MAX - size)
        return;
    m_begin = (start + page - 1) & ~(page - 1);
    m_end = (start + size) & ~(page - 1);
    if (m_end <= m_begin)
        return;
    madvise(reinterpret_cast<void*>(m_begin), m_end - m_begin, MADV_NOHUGEPAGE);
    m_next = m_begin;
    m_limit = m_published = std::min(m_end, (m_begin + aheadOf(0)) & ~(page - 1));
    // Faults on separate processors add up; the writer keeps one.
    const unsigned processors = std::thread::hardware_concurrency();
    const unsigned helpers = std::min(4u, processors > 1 ? processors - 1 : 0u);
    try {
        for (unsigned i = 0; i < helpers; ++i)
            m_helpers.emplace_back([this] { prepare(); });
    } catch (const std::system_error&) {
        // Fewer helpers; the writer faults in the rest.
    }
}

PagesAhead::~PagesAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_more.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void PagesAhead::wrote(std::size_t end)
{
    if (m_helpers.empty() || end >= m_end - m_begin)
        return;
    // Whole pages: a helper's next stretch must start on a page.
    const std::uintptr_t limit = (m_begin + end + std::min(aheadOf(end), m_end - m_begin - end)) & ~(m_page - 1);
    // Handed over a chunk at a time, not at every piece the writer appends.
    if (limit <= m_published || (limit < m_published + kPagesAheadChunk && limit != m_end))
        return;
    m_published = limit;
    {
        std::lock_guard lock(m_mutex);
        m_limit = limit;
    }
    m_more.notify_all();
}

void PagesAhead::prepare()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_more.wait(lock, [this] { return m_stop || m_next >= m_end || m_next < m_limit; });
        if (m_stop || m_next >= m_end)
            return;
        const std::uintptr_t from = m_next;
        const std::uintptr_t to = std::min(m_limit, from + kPagesAheadChunk);
        m_next = to;
        lock.unlock();
        // The kernel faults them in as a write would; the bytes are not touched. Before Linux 5.14
        // it refuses, and the writer takes its faults as before.
        const bool refused = madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0
            && errno == EINVAL;
        lock.lock();
        if (refused)
            m_stop = true;
    }
}

namespace {

// Blocks from this size on are mappings of their own.
constexpr std::size_t kMappedBlockMinimum = std::size_t { 1 } << 21;

std::size_t pageRounded(std::size_t bytes)
{
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) & ~(page - 1);
}

// One block mapped and touched ahead by a helper thread, for the next allocation of its size.
struct PreparedBlock {
    std::mutex mutex;
    std::condition_variable done;
    void* block { nullptr };
    std::size_t size { 0 };
    bool preparing { false };
};

PreparedBlock& prepared()
{
    static auto* block = new PreparedBlock; // outlives a helper still at work when the process exits
    return *block;
}

// Plain pages, whatever the system's large-page setting: on a virtual machine that hands free memory
// back to its host (free page reporting, which works in large-page blocks), a fresh large page is
// backed by the host at its first touch, 3-5 ms for each 2 MiB, where plain pages come from memory in
// use moments ago. The video memory's 16 MiB then cost 20-40 ms instead of 7 at every start a few
// seconds after the last one, and whether one started half a second after the other decided which.
void* mapBlock(std::size_t rounded)
{
    void* block = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    madvise(block, rounded, MADV_NOHUGEPAGE);
    // No child needs these pixels: a fork (the D-Bus autolaunch forks at start) neither copies them
    // nor leaves them copy-on-write, which made every later first write to a page fault.
    madvise(block, rounded, MADV_DONTFORK);
    return block;
}

void touchEveryPage(void* block, std::size_t size)
{
    if (madvise(block, size, MADV_POPULATE_WRITE) == 0)
        return;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t offset = 0; offset < size; offset += page)
        static_cast<volatile std::uint8_t*>(block)[offset] = 0;
}

} // namespace

void prepareMappedBlock(std::size_t bytes)
{
    if (bytes < kMappedBlockMinimum || bytes > SIZE_MAX / 2)
        return;
    const std::size_t rounded = pageRounded(bytes);
    PreparedBlock& p = prepared();
    {
        std::lock_guard lock(p.mutex);
        if (p.preparing || (p.block && p.size == rounded))
            return;
        if (p.block) {
            munmap(p.block, p.size);
            p.block = nullptr;
        }
        p.preparing = true;
        p.size = rounded;
    }
    auto prepare = [rounded, &p] {
        void* block = mapBlock(rounded);
        if (block)
            touchEveryPage(block, rounded);
        {
            std::lock_guard lock(p.mutex);
            p.block = block;
            p.preparing = false;
        }
        p.done.notify_all();
    };
    try {
        std::thread(prepare).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(p.mutex);
        p.preparing = false;
    }
}

void* allocateMappedBlock(std::size_t bytes)
{
    if (bytes < kMappedBlockMinimum)
        return ::operator new(bytes);
    if (bytes > SIZE_MAX / 2)
        throw std::bad_alloc();
    const std::size_t rounded = pageRounded(bytes);
    {
        // A block of this size still being touched is waited for: the rest of its faults cost no
        // more there than here, and a second block is not faulted in beside it.
        PreparedBlock& p = prepared();
        std::unique_lock lock(p.mutex);
        if (p.size == rounded) {
            p.done.wait(lock, [&] { return !p.preparing; });
            if (p.block) {
                void* block = std::exchange(p.block, nullptr);
                p.size = 0;
                return block;
            }
        }
    }
    void* block = mapBlock(rounded);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void freeMappedBlock(void* block, std::size_t bytes) noexcept
{
    if (bytes < kMappedBlockMinimum)
        ::operator delete(block);
    else
        munmap(block, pageRounded(bytes));
}

} // namespace platform
