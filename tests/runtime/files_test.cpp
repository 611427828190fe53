// Whole-file reading and writing in a temporary folder, the path rule and the dialogs.
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/threads.h"

#include "platform/recording/recording_backend.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class Files : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kl-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    static unsigned mode(const std::string& file)
    {
        struct stat info {};
        ::stat(file.c_str(), &info);
        return info.st_mode & 07777;
    }
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
    }

    fs::path m_folder;
};

TEST_F(Files, ReadMissingEmptyAndBinary)
{
    testing::internal::CaptureStdout();
    EXPECT_TRUE(getbinaryfromfile(path("missing.txt")).empty());
    const std::string missingLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(missingLog.rfind("getbinaryfromfile: Error #", 0), 0u) << missingLog;
    EXPECT_EQ(std::count(missingLog.begin(), missingLog.end(), '\n'), 1);

    write(path("empty.txt"), "");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(getbinaryfromfile(path("empty.txt")).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const std::string binary("a\0\xff\r\n\xc3\xa4", 7);
    write(path("data.bin"), binary);
    const Bytes read = getbinaryfromfile(path("data.bin"));
    EXPECT_EQ(std::string(read.begin(), read.end()), binary);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(getbinaryfromfile(m_folder.string()).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("getbinaryfromfile: Error #", 0), 0u);
}

TEST_F(Files, WritesUtf8AndShorterRewritesLeaveNoTrace)
{
    const std::string file = path("Kennenlernen-Daten.txt");
    testing::internal::CaptureStdout();
    EXPECT_EQ(setstringtofile(file, "\xc3\xa4"), 0);
    EXPECT_EQ(getbinaryfromfile(file), (Bytes { 0xC3, 0xA4 }));
    EXPECT_EQ(setstringtofile(file, std::string(5000, 'x')), 0);
    EXPECT_EQ(setstringtofile(file, "kurz\r"), 0);
    EXPECT_EQ(contents(file), "kurz\r");
    EXPECT_EQ(setstringtofile(file, ""), 0);
    EXPECT_EQ(contents(file), "");
    // Every write says which way it took; nothing else is logged.
    const std::string replaced = "setstringtofile: Replaced " + file + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), replaced + replaced + replaced + replaced);
    EXPECT_EQ(entries(), 1u); // no temporary file left behind
}

TEST_F(Files, NewFilesAreOwnerOnlyAndExistingKeepTheirMode)
{
    ::umask(0);
    const std::string fresh = path("new.txt");
    ASSERT_EQ(setstringtofile(fresh, "neu"), 0);
    EXPECT_EQ(mode(fresh), 0600u);

    for (unsigned kept : { 0644u, 0640u, 0604u }) {
        const std::string existing = path("existing.txt");
        write(existing, "alt");
        ASSERT_EQ(::chmod(existing.c_str(), kept), 0);
        ASSERT_EQ(setstringtofile(existing, "neu"), 0);
        EXPECT_EQ(mode(existing), kept);
        EXPECT_EQ(contents(existing), "neu");
    }

    // Where we may hand the file to another owner (as root), the owner stays too.
    const std::string foreign = path("foreign.txt");
    write(foreign, "alt");
    if (::chown(foreign.c_str(), 65534, 65534) == 0) {
        ASSERT_EQ(setstringtofile(foreign, "neu"), 0);
        struct stat info {};
        ::stat(foreign.c_str(), &info);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
}

TEST_F(Files, FailedWriteKeepsTheOldContent)
{
    const std::string file = path("Kennenlernen-Daten.txt");
    write(file, "alte Daten\r");
    // A file size limit makes the write fail half way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit { 64, 64 };
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    limit.rlim_max = old.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing::internal::CaptureStdout();
    const auto result = setstringtofile(file, std::string(10000, 'n'));
    const std::string log = testing::internal::GetCapturedStdout();
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(result, EFBIG);
    EXPECT_EQ(log, std::string("setstringtofile: Error #") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(contents(file), "alte Daten\r");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(Files, ReadOnlyFolderKeepsTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const std::string file = path("data.txt");
    write(file, "alt");
    ::chmod(m_folder.c_str(), 0500);
    testing::internal::CaptureStdout();
    const auto result = setstringtofile(file, "neu");
    const std::string log = testing::internal::GetCapturedStdout();
    ::chmod(m_folder.c_str(), 0700);
    EXPECT_EQ(result, EACCES);
    EXPECT_EQ(log, std::string("setstringtofile: Error #") + std::strerror(EACCES) + "\n");
    EXPECT_EQ(contents(file), "alt");
}

TEST_F(Files, WriteErrorsReportTheirCode)
{
    struct Case { std::string target; int code; };
    const Case cases[] = {
        { path("no-such-folder/file.txt"), ENOENT },
        { m_folder.string(), EISDIR },
        { "", ENOENT },
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(setstringtofile(c.target, "x"), c.code) << c.target;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("setstringtofile: Error #") + std::strerror(c.code) + "\n");
    }
}

TEST_F(Files, WritingThroughALinkReplacesTheLinkedFile)
{
    fs::create_directory(m_folder / "real");
    const std::string real = path("real/data.txt");
    write(real, "alt");
    fs::create_symlink(real, m_folder / "link.txt");
    ASSERT_EQ(setstringtofile(path("link.txt"), "neu"), 0);
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.txt"));
    EXPECT_EQ(contents(real), "neu");
}

TEST(LocationToPath, UnescapesComposesAndDropsTheScheme)
{
    struct Case { std::string url; std::string path; };
    const Case cases[] = {
        { "file:///home/anna/Meine%20Daten.txt", "/home/anna/Meine Daten.txt" },
        { "file:///tmp/Gr%C3%BC%C3%9Fe", "/tmp/Gr\xc3\xbc\xc3\x9f" "e" },
        { "file:///tmp/a%CC%88.txt", "/tmp/\xc3\xa4.txt" },           // decomposed ä comes back precomposed
        { "file:///tmp/a\xcc\x88", "/tmp/\xc3\xa4" },
        { "/plain/path", "/plain/path" },
        { "file:///100%25", "/100%" },
        { "file:///bad%zz%2", "/bad%zz%2" },
        { "file:/", "file:/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_LocationToPath(c.url), c.path) << c.url;
}

TEST(FileTypes, SplitAtEveryComma)
{
    struct Case { std::string types; std::vector<std::string> list; };
    const Case cases[] = {
        { "", {} }, { "txt", { "txt" } }, { "txt,csv", { "txt", "csv" } }, { "a,,b", { "a", "", "b" } },
        { "txt,", { "txt", "" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(t_FileTypes(c.types), c.list) << c.types;
}

// Records where and with what the dialogs ran, on top of the recording backend's answers.
class DialogBackend : public platform::RecordingBackend {
public:
    std::vector<std::string> openDialog(const std::string& title, const std::string& message,
                                        const std::vector<std::string>& types, bool multiple, bool files,
                                        bool folders, const std::string& buttonText) override
    {
        m_onUi = onUiThread();
        m_types = types;
        m_title = title;
        m_flags = { multiple, files, folders };
        return RecordingBackend::openDialog(title, message, types, multiple, files, folders, buttonText);
    }
    std::string saveDialog(const std::string& proposedName, const std::string& title, const std::string& message,
                           const std::vector<std::string>& types, const std::string& buttonText,
                           const std::string& nameLabel) override
    {
        m_onUi = onUiThread();
        m_types = types;
        m_title = title;
        return RecordingBackend::saveDialog(proposedName, title, message, types, buttonText, nameLabel);
    }
    std::atomic<bool> m_onUi { false };
    std::vector<std::string> m_types;
    std::string m_title;
    std::vector<bool> m_flags;
};

class Dialogs : public testing::Test {
protected:
    void SetUp() override { platform::setBackend(&m_ui); }
    void TearDown() override { platform::setBackend(nullptr); }
    DialogBackend m_ui;
};

TEST_F(Dialogs, OpenFromTheProgramThreadRunsOnTheUiThread)
{
    m_ui.setDialogAnswer({ "/home/anna/a.txt", "/home/anna/b.txt" });
    EXPECT_EQ(t_OpenFileDialog("Laden", "Welche Datei?", "txt,text", true, false), "/home/anna/a.txt");
    EXPECT_TRUE(m_ui.m_onUi);
    EXPECT_EQ(m_ui.m_title, "Laden");
    EXPECT_EQ(m_ui.m_types, (std::vector<std::string> { "txt", "text" }));
    EXPECT_EQ(m_ui.m_flags, (std::vector<bool> { false, true, false }));
    EXPECT_EQ(m_ui.lastDialogButtonTexts(), std::vector<std::string> { "\xc3\x96" "ffnen" });

    EXPECT_EQ(t_OpenFileDialog("Ordner", "", "", false, true), "/home/anna/a.txt");
    EXPECT_EQ(m_ui.lastDialogButtonTexts(), std::vector<std::string> { "W\xc3\xa4hlen" });
    EXPECT_TRUE(m_ui.m_types.empty());

    ChoosePanelPrompt = "Nehmen";
    t_OpenFileDialog("", "", "", true, true);
    EXPECT_EQ(m_ui.lastDialogButtonTexts(), std::vector<std::string> { "Nehmen" });

    m_ui.setDialogAnswer({});
    EXPECT_EQ(t_OpenFileDialog("Laden", "", "", true, false), "");
}

TEST_F(Dialogs, SaveFromEitherThread)
{
    m_ui.setDialogAnswer({ "/home/anna/Ergebnis.txt" });
    EXPECT_EQ(t_SaveFileDialog("Ergebnis.txt", "Sichern", "Wohin?", "txt"), "/home/anna/Ergebnis.txt");
    EXPECT_TRUE(m_ui.m_onUi);
    EXPECT_EQ(m_ui.lastDialogButtonTexts(), (std::vector<std::string> { "Sichern", "Sichern unter:" }));
    EXPECT_EQ(m_ui.m_types, std::vector<std::string> { "txt" });

    // From the UI thread the dialog runs directly instead of queueing behind itself.
    std::string chosen;
    m_ui.runOnUiWait([&] { chosen = t_SaveFileDialog("x.txt", "", "", ""); });
    EXPECT_EQ(chosen, "/home/anna/Ergebnis.txt");

    m_ui.setDialogAnswer({});
    EXPECT_EQ(t_SaveFileDialog("x.txt", "", "", ""), "");
}

} // namespace
