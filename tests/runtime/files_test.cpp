// Whole-file reading and writing in a temporary folder, the path rule and the dialogs.
#include "toolbox/runtime/files.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/threads.h"

#include "platform/recording/recording_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using screentest::LogCapture;

namespace {

// Gives each test a new folder of its own, so entries() can count what a write left beside its
// target. Helpers such as write() and contents() use the standard streams and not the code under
// test, so a fault there cannot hide itself.
class Files : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place with the name it made, so it needs a writable
        // string; m_folder takes the pattern after the call.
        std::string pattern = (fs::temp_directory_path() / "kl-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    // Deleting the contents needs write permission on the folder, which is why tests that narrow
    // its mode put 0700 back before they end.
    void TearDown() override { fs::remove_all(m_folder); }

    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    // Yields "" for a file that cannot be opened as well as for an empty one; where the difference
    // matters, a test also checks entries() or fs::exists.
    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next line runs. An existing file is truncated and keeps its inode, owner and
    // mode.
    static void write(const std::string& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    // The mask drops the file type and keeps the permissions with the set-user-ID, set-group-ID
    // and sticky bits. stat follows links, unlike info() in FileWays, which reports on a link
    // itself.
    static unsigned mode(const std::string& file)
    {
        struct stat info {};
        ::stat(file.c_str(), &info);
        return info.st_mode & 07777;
    }
    // The iterator leaves out "." and ".." but lists hidden names, so a forgotten temporary such
    // as .Kennenlernen-Daten.txt.a1B2c3 counts. It does not go into subfolders.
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
    // rfind with position 0 can match at the very start alone, so this is a "begins with" test;
    // the system's error text after the prefix is left open.
    EXPECT_EQ(missingLog.rfind("getbinaryfromfile: Error #", 0), 0u) << missingLog;
    EXPECT_EQ(std::count(missingLog.begin(), missingLog.end(), '\n'), 1);

    // A missing and an empty file both come back as no bytes. The log is what tells them apart:
    // one line for the missing file, none for the empty one.
    write(path("empty.txt"), "");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(getbinaryfromfile(path("empty.txt")).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The length 7 has to be given: built from the bare literal, the string would end at the zero
    // byte after "a". The bytes also hold an invalid UTF-8 byte and a CR LF pair, so any text
    // conversion would show.
    const std::string binary("a\0\xff\r\n\xc3\xa4", 7);
    write(path("data.bin"), binary);
    const Bytes read = getbinaryfromfile(path("data.bin"));
    EXPECT_EQ(std::string(read.begin(), read.end()), binary);

    // A folder exists and still has no bytes to give, so it must count as an error with a log line
    // and not pass for an empty file.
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
    // 5000 bytes are followed by 5. Writing over the old file without cutting it off would leave
    // 4995 x behind "kurz\r".
    EXPECT_EQ(setstringtofile(file, std::string(5000, 'x')), 0);
    EXPECT_EQ(setstringtofile(file, "kurz\r"), 0);
    EXPECT_EQ(contents(file), "kurz\r");
    // Writing an empty text must keep the file with no bytes in it, not delete it. contents()
    // cannot show that, but the count of one entry at the end does.
    EXPECT_EQ(setstringtofile(file, ""), 0);
    EXPECT_EQ(contents(file), "");
    // The ordinary replace logs nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(entries(), 1u); // no temporary file left behind
}

TEST_F(Files, NewFilesAreOwnerOnlyAndExistingKeepTheirMode)
{
    ::umask(0);
    // With the umask at 0 the system masks nothing off, so the 0600 expected below has to come
    // from the write itself.
    const std::string fresh = path("new.txt");
    ASSERT_EQ(setstringtofile(fresh, "neu"), 0);
    EXPECT_EQ(mode(fresh), 0600u);

    // All rounds use one path: the round for 0640 starts on the file the 0644 round left, and
    // chmod sets the new mode before the write under test.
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
    // Giving a file away needs privilege. Without it chown fails and this part is passed over,
    // while the checks above still count.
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
    // With SIGXFSZ ignored, a write beyond the limit returns EFBIG; by default the signal would
    // end the whole test program.
    struct rlimit limit { 64, 64 };
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit goes down to 64. An unprivileged process cannot raise a lowered hard
    // limit again, so the old hard limit is kept to let the restore below work.
    limit.rlim_max = old.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Google Test captures standard output in a temporary file, so the size limit applies to the
    // log as well. The expected line has 39 bytes with the English error text and fits below 64; a
    // much longer message would be cut off.
    testing::internal::CaptureStdout();
    const auto result = setstringtofile(file, std::string(10000, 'n'));
    const std::string log = testing::internal::GetCapturedStdout();
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(result, EFBIG);
    EXPECT_EQ(log, std::string("setstringtofile: Error #") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(contents(file), "alte Daten\r");
    // One entry means that no partly written temporary stays behind after the failure.
    EXPECT_EQ(entries(), 1u);
}

TEST_F(Files, AReadOnlyFolderGetsTheFileWrittenInPlace)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; FileWays covers it as another user";
    const std::string file = path("data.txt");
    write(file, "alt");
    ::chmod(m_folder.c_str(), 0500);
    // Mode 0500 lets the owner list and enter the folder but not create a name in it, so no
    // temporary can be made there. The file's own mode still allows writing, which leaves the
    // direct way.
    const WriteOutcome outcome = writeTextFile(file, "neu");
    ::chmod(m_folder.c_str(), 0700);
    EXPECT_EQ(outcome.Error, 0);
    EXPECT_EQ(outcome.Way, WriteWay::Direct);
    EXPECT_EQ(contents(file), "neu");
}

TEST_F(Files, WriteErrorsReportTheirCode)
{
    struct Case { std::string target; int code; };
    // The three targets fail through the path itself: a parent folder that is not there, a folder
    // in the file's place, and an empty name. The code is returned as it is, and its strerror text
    // ends the log line.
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
    // A rename onto the link's own name would leave a regular file there and the old text in
    // real/data.txt. Checking both the link and its target rules that out.
    ASSERT_EQ(setstringtofile(path("link.txt"), "neu"), 0);
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.txt"));
    EXPECT_EQ(contents(real), "neu");
}

// An empty text gives an empty list, but otherwise there is one element more than there are
// commas, empty ones included: "a,,b" has two commas and gives three, "txt," gives "txt" and "".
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
        // The order is multiple, files, folders, so { false, true, false } in the test below means
        // one choice, files allowed, folders not.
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
    // Written on the UI thread and read by the test's thread, hence atomic. The plain members
    // beside it are read after the dialog call has returned with its answer.
    std::atomic<bool> m_onUi { false };
    std::vector<std::string> m_types;
    std::string m_title;
    std::vector<bool> m_flags;
};

// m_ui dies with the fixture object, so TearDown takes it out as the backend first; otherwise the
// program would be left with a pointer to a destroyed object.
class Dialogs : public testing::Test {
protected:
    void SetUp() override { platform::setBackend(&m_ui); }
    void TearDown() override { platform::setBackend(nullptr); }
    DialogBackend m_ui;
};

TEST_F(Dialogs, OpenFromTheProgramThreadRunsOnTheUiThread)
{
    // Two paths are answered although one is asked for: the caller gets the first, and the flags
    // below show that multiple choice was off.
    m_ui.setDialogAnswer({ "/home/anna/a.txt", "/home/anna/b.txt" });
    EXPECT_EQ(t_OpenFileDialog("Laden", "Welche Datei?", "txt,text", true, false), "/home/anna/a.txt");
    EXPECT_TRUE(m_ui.m_onUi);
    EXPECT_EQ(m_ui.m_title, "Laden");
    EXPECT_EQ(m_ui.m_types, (std::vector<std::string> { "txt", "text" }));
    EXPECT_EQ(m_ui.m_flags, (std::vector<bool> { false, true, false }));
    // The literal is split because a hex escape takes in all hex digits that follow, and f is one.
    // "W\xc3\xa4hlen" below needs no split, since h is not a hex digit.
    EXPECT_EQ(m_ui.lastDialogButtonTexts(), std::vector<std::string> { "\xc3\x96" "ffnen" });

    EXPECT_EQ(t_OpenFileDialog("Ordner", "", "", false, true), "/home/anna/a.txt");
    EXPECT_EQ(m_ui.lastDialogButtonTexts(), std::vector<std::string> { "W\xc3\xa4hlen" });
    EXPECT_TRUE(m_ui.m_types.empty());

    // This global takes the place of the built-in button text, which otherwise depends on whether
    // files or folders are chosen.
    ChoosePanelPrompt = "Nehmen";
    t_OpenFileDialog("", "", "", true, true);
    EXPECT_EQ(m_ui.lastDialogButtonTexts(), std::vector<std::string> { "Nehmen" });

    // An empty answer list stands for a dialog closed without a choice; the caller sees it as an
    // empty path.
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
    // runOnUiWait returns after the work has run, so the reference to chosen is still valid when
    // it is written, and the value is there for the next line.
    m_ui.runOnUiWait([&] { chosen = t_SaveFileDialog("x.txt", "", "", ""); });
    EXPECT_EQ(chosen, "/home/anna/Ergebnis.txt");

    m_ui.setDialogAnswer({});
    EXPECT_EQ(t_SaveFileDialog("x.txt", "", "", ""), "");
}

} // namespace

// Where the atomic replace would break what the file is, the write goes into the file itself.
class FileWays : public Files {
protected:
    // lstat describes a link itself and not its target, so the inode, owner and link count checked
    // below belong to the name given. The word struct is needed because stat is also the name of a
    // function.
    static struct stat info(const std::string& file)
    {
        struct stat result {};
        ::lstat(file.c_str(), &result);
        return result;
    }
    // The folder open to the test users, as /tmp is.
    void openFolder(mode_t mode) { ASSERT_EQ(::chmod(m_folder.c_str(), mode), 0); }
    void owned(const std::string& file, uid_t owner, mode_t mode)
    {
        ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    }
};

TEST_F(FileWays, ADeviceStaysADevice)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "needs root to be the case the fault was seen in";
    LogCapture log;
    // Root could rename a temporary over /dev/null and leave a regular file there for the whole
    // system. The check for a character device shows that the name still leads to the device.
    const WriteOutcome outcome = writeTextFile("/dev/null", "Teilnehmer\r");
    EXPECT_EQ(outcome.Error, 0);
    EXPECT_EQ(outcome.Way, WriteWay::Direct);
    EXPECT_TRUE(S_ISCHR(info("/dev/null").st_mode));
    EXPECT_EQ(log.text(), "setstringtofile: Written directly (not a regular file) /dev/null\n");
}

TEST_F(FileWays, EveryHardLinkSeesTheNewText)
{
    const std::string file = path("Kennenlernen-Daten.txt");
    write(file, "alt und lang\r");
    fs::create_hard_link(file, path("zweiter-name.txt"));
    // A rename would give this name a new inode and leave the old text under the second name.
    // Written in place, the 13 old bytes must also be cut down to the 4 new ones.
    const WriteOutcome outcome = writeTextFile(file, "neu\r");
    EXPECT_EQ(outcome.Error, 0);
    EXPECT_EQ(outcome.Way, WriteWay::Direct);
    EXPECT_EQ(contents(path("zweiter-name.txt")), "neu\r");
    EXPECT_EQ(info(file).st_nlink, 2u);
    EXPECT_EQ(info(file).st_ino, info(path("zweiter-name.txt")).st_ino);
}

TEST_F(FileWays, OtherUsersFilesAreWrittenInPlaceWhereTheyAreShared)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "making files of other users needs root";
    struct Case {
        const char* what;
        mode_t folderMode;
        gid_t folderGroup;
        uid_t fileOwner;
        gid_t fileGroup;
        mode_t fileMode;
    };
    // In the first two cases the writer, kNobody, cannot create a temporary in root's folder, but
    // the file's mode lets it write. In the third the folder's group could create one, but a
    // replacement would belong to kNobody instead of kOther, so the file is written in place there
    // too.
    const Case cases[] = {
        { "another user's writable file in a private folder", 0755, 0, scratch::kOther, scratch::kOther, 0666 },
        { "a writable file in a read-only folder", 0555, 0, scratch::kNobody, scratch::kNobody, 0600 },
        // Stations of two users sharing the data file through its group, in their group's folder.
        { "a data file shared through the group", 02770, scratch::kNobody, scratch::kOther, scratch::kNobody, 0660 },
    };
    for (const Case& c : cases) {
        const std::string file = path("Kennenlernen-Daten.txt");
        openFolder(0777);
        write(file, "alte Daten, länger als die neuen\r");
        ASSERT_EQ(::chown(file.c_str(), c.fileOwner, c.fileGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chown(m_folder.c_str(), 0, c.folderGroup), 0);
        openFolder(c.folderMode);
        // The callback reports through its number, 1 for a failed write and 2 for a write by
        // another way; the checks on text, owner and mode follow outside, as root.
        const int result = scratch::runAs(scratch::kNobody, [&] {
            const WriteOutcome outcome = writeTextFile(file, "neu\r");
            return outcome.Error != 0 ? 1 : outcome.Way != WriteWay::Direct ? 2 : 0;
        });
        openFolder(0700);
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(contents(file), "neu\r") << c.what;
        EXPECT_EQ(info(file).st_uid, c.fileOwner) << c.what;
        EXPECT_EQ(info(file).st_mode & 07777, c.fileMode) << c.what;
        EXPECT_EQ(entries(), 1u) << c.what;
        fs::remove(file);
    }
}

// Root in a folder others may write: what a second user planted there is neither followed nor
// written, whatever the kernel's protected_symlinks and protected_regular say.
TEST_F(FileWays, InASharedFolderNobodyElsesLinkOrFileIsUsed)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "the second user's files need root";
    const std::string planted = path("fremd.txt");
    const std::string file = path("Kennenlernen-Daten.txt");
    for (const mode_t folderMode : { mode_t { 01777 }, mode_t { 0770 } }) {
        SCOPED_TRACE(folderMode == 01777 ? "sticky folder" : "group-writable folder");
        // The folder has to be open while the second user plants something. It gets the mode under
        // test just before the write; with 0770 from the start, a user outside the folder's group
        // could plant nothing.
        openFolder(0777);
        ASSERT_EQ(::chown(m_folder.c_str(), 0, scratch::kNobody), 0);
        // The second user's link to a file of theirs, to a system file, and an empty file of theirs.
        struct Plant {
            const char* what;
            // Runs as the second user, so the link or file belongs to them; 0 means it was made.
            std::function<int()> make;
            FileRefusal refusal;
        };
        const Plant plants[] = {
            { "link to the user's own file",
              [&] { return (std::ofstream(planted) << "").good() && ::symlink(planted.c_str(), file.c_str()) == 0 ? 0 : 1; },
              FileRefusal::ForeignLink },
            { "link to a system file", [&] { return ::symlink("/etc/hostname", file.c_str()) == 0 ? 0 : 1; },
              FileRefusal::ForeignLink },
            { "empty file made beforehand",
              [&] { return (std::ofstream(file) << "").good() && ::chmod(file.c_str(), 0666) == 0 ? 0 : 1; },
              FileRefusal::ForeignFile },
        };
        for (const Plant& plant : plants) {
            SCOPED_TRACE(plant.what);
            // The text is kept from before the write, so that a write going through the link to
            // the system file would show.
            const std::string system = contents("/etc/hostname");
            ASSERT_EQ(scratch::runAs(scratch::kOther, plant.make), 0);
            openFolder(folderMode);
            const WriteOutcome outcome = writeTextFile(file, "Antworten\r");
            // All three plants give EACCES, so Refusal has to say what was wrong. Owner names who
            // made the entry: it is kOther for the link to /etc/hostname too, although the target
            // is the system's file.
            EXPECT_EQ(outcome.Error, EACCES);
            EXPECT_EQ(outcome.Refusal, plant.refusal);
            EXPECT_EQ(outcome.Owner, scratch::kOther);
            const ReadOutcome read = readWholeFile(file);
            if (plant.refusal == FileRefusal::ForeignLink) {
                EXPECT_EQ(read.Refusal, FileRefusal::ForeignLink);
                EXPECT_EQ(read.Error, EACCES);
            } else {
                EXPECT_EQ(read.Error, 0); // reading another user's file tells nobody anything
            }
            EXPECT_EQ(contents("/etc/hostname"), system);
            if (fs::exists(planted)) {
                EXPECT_EQ(contents(planted), "");
            }
            // Both names must be free for the next plant, since symlink fails on a name that
            // exists. fs::remove takes away a link and not its target, and accepts a name that is
            // not there.
            openFolder(0777);
            fs::remove(file);
            fs::remove(planted);
        }
        // Our own link, and the folder owner's, are followed as everywhere.
        write(planted, "alt\r");
        fs::create_symlink(planted, file);
        openFolder(folderMode);
        EXPECT_EQ(writeTextFile(file, "neu\r").Error, 0);
        EXPECT_EQ(contents(planted), "neu\r");
        openFolder(0777);
        fs::remove(file);
        fs::remove(planted);
    }
    openFolder(0700);
    EXPECT_EQ(userLabel(scratch::kNobody), "nobody (65534)");
}

#ifdef KL_FAULTFS
// A disk that fails: a read error is told apart from a missing file, a write error keeps the old file.
TEST_F(Files, ADiskThatFailsReadsIsNotAMissingFile)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "mounting the FUSE file system needs root";
    scratch::FaultyDisk disk(path("backing"), path("disk"));
    ASSERT_TRUE(disk.mounted) << "no FUSE here: /dev/fuse and the right to mount are needed";
    const std::string file = disk.file("Kennenlernen-Daten.txt");
    write(file, "Teilnehmer\r");
    EXPECT_EQ(readWholeFile(file).Content, Bytes({ 'T', 'e', 'i', 'l', 'n', 'e', 'h', 'm', 'e', 'r', '\r' }));

    disk.failReads(EIO);
    // The content is empty after a failed read, so it says nothing about the file. Callers have to
    // go by Error and missing(): EIO is not missing, whereas the name that does not exist, read
    // below, is.
    const ReadOutcome read = readWholeFile(file);
    EXPECT_EQ(read.Error, EIO);
    EXPECT_FALSE(read.missing());
    EXPECT_TRUE(read.Content.empty());
    EXPECT_EQ(checkReadable(file), 0); // it opens; only reading it fails
    EXPECT_TRUE(readWholeFile(disk.file("fehlt.txt")).missing());

    disk.failWrites(ENOSPC);
    EXPECT_EQ(writeTextFile(file, "neu\r").Error, ENOSPC);
    // contents() reads through the same mount, so the faults must be lifted before the old text
    // can be seen.
    disk.heal();
    EXPECT_EQ(contents(file), "Teilnehmer\r");
}
#endif

TEST_F(FileWays, AFifoIsRefusedWithoutWaitingForAWriterOrReader)
{
    const std::string fifo = path("Kennenlernen-Daten.txt");
    // A plain open of a FIFO waits until the other end is opened too, and nobody opens it here. If
    // the refusal were lost, this test would hang and not fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ReadOutcome read = readWholeFile(fifo);
    EXPECT_EQ(read.Error, ENXIO);
    EXPECT_EQ(read.Refusal, FileRefusal::NotAFile);
    FileRefusal refusal = FileRefusal::None;
    EXPECT_EQ(checkReadable(fifo, &refusal), ENXIO);
    EXPECT_EQ(refusal, FileRefusal::NotAFile);
    const WriteOutcome written = writeTextFile(fifo, "neu\r");
    EXPECT_EQ(written.Refusal, FileRefusal::NotAFile);
    EXPECT_EQ(checkReadable(path("fehlt.txt")), ENOENT);
    EXPECT_TRUE(readWholeFile(path("fehlt.txt")).missing());
}

TEST_F(FileWays, ARegularFileOfOurOwnIsReplacedWithItsModeGivenAtTheEnd)
{
    const std::string file = path("Kennenlernen-Daten.txt");
    write(file, "alt\r");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // In a replacement the old and the new file exist side by side for a moment, so they cannot
    // share an inode number; a changed number proves that the file was not written in place.
    const ino_t before = info(file).st_ino;
    LogCapture log;
    const WriteOutcome outcome = writeTextFile(file, "neu\r");
    EXPECT_EQ(outcome.Way, WriteWay::Replaced);
    EXPECT_NE(info(file).st_ino, before);
    EXPECT_EQ(info(file).st_mode & 07777, 0640u);
    EXPECT_EQ(log.text(), "");
}

TEST_F(FileWays, ADanglingLinkAndAReadOnlyFileAreReportedNotReplaced)
{
    const std::string link = path("Kennenlernen-Daten.txt");
    // The folder the link points into is missing as well, so the target could not simply be
    // created. The link must survive as it is.
    fs::create_symlink(m_folder / "verschwunden" / "daten.txt", link);
    {
        LogCapture log;
        const WriteOutcome outcome = writeTextFile(link, "neu\r");
        EXPECT_EQ(outcome.Error, ENOENT);
        EXPECT_EQ(outcome.Refusal, WriteRefusal::DanglingLink);
        EXPECT_EQ(log.text(), std::string("setstringtofile: Error #") + std::strerror(ENOENT)
                                  + " (symbolic link to a missing file)\n");
        EXPECT_TRUE(fs::is_symlink(link));
    }
    fs::remove(link);
    write(link, "schreibgeschützt\r");
    // A rename needs rights on the folder alone, so replacing this file would work. Root may even
    // open it for writing, and the test has no skip for root: the refusal must rest on the mode
    // bits.
    ASSERT_EQ(::chmod(link.c_str(), 0400), 0);
    {
        LogCapture log;
        const WriteOutcome outcome = writeTextFile(link, "neu\r");
        EXPECT_EQ(outcome.Error, EACCES);
        EXPECT_EQ(outcome.Refusal, WriteRefusal::ReadOnlyFile);
        EXPECT_EQ(log.text(), std::string("setstringtofile: Error #") + std::strerror(EACCES) + " (read-only file)\n");
    }
    EXPECT_EQ(contents(link), "schreibgeschützt\r");
    EXPECT_EQ(info(link).st_mode & 07777, 0400u);
}

// An export is the owner's alone: where the data file's way keeps what the file was, the private
// way replaces it with a file of mode 0600, and leaves the telling to its caller.
TEST_F(FileWays, APrivateFileReplacesWhatTheDataFileWouldKeep)
{
    const std::string linked = path("auswertung.csv");
    write(linked, "alt und lang\r");
    ASSERT_EQ(::chmod(linked.c_str(), 0644), 0);
    fs::create_hard_link(linked, path("zweiter-name.csv"));
    const std::string readOnly = path("schreibgeschuetzt.csv");
    write(readOnly, "alt\r");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);

    LogCapture log;
    // writeTextFile would write the first file in place for its second link and refuse the second
    // for its mode. The private way replaces both, so the link count falls to 1 and the other name
    // keeps the old text.
    for (const std::string& file : { linked, readOnly }) {
        const WriteOutcome outcome = writeFile(file, "neu\r", WriteMode::Private);
        EXPECT_EQ(outcome.Error, 0) << file;
        EXPECT_EQ(outcome.Way, WriteWay::Replaced) << file;
        EXPECT_EQ(outcome.Refusal, WriteRefusal::None) << file;
        EXPECT_EQ(contents(file), "neu\r") << file;
        EXPECT_EQ(info(file).st_mode & 07777, 0600u) << file;
        EXPECT_EQ(info(file).st_nlink, 1u) << file;
    }
    EXPECT_EQ(contents(path("zweiter-name.csv")), "alt und lang\r");
    EXPECT_EQ(writeFile(path("fehlt/x.csv"), "x", WriteMode::Private).Error, ENOENT);
    EXPECT_EQ(log.text(), "");
    // Two exports and the second name; neither the replacements nor the failed write into a
    // missing folder left anything else.
    EXPECT_EQ(entries(), 3u);
}

TEST_F(FileWays, AReadOnlyMountAndAFullDiskFailAndKeepTheOldFile)
{
    if (!scratch::isRoot())
        GTEST_SKIP() << "mounting needs root";
    const std::string file = path("disk/Kennenlernen-Daten.txt");
    auto disk = scratch::smallDisk(path("disk"), 16);
    ASSERT_TRUE(disk->mounted);
    write(file, "alt\r");
    {
        // 64 KiB do not fit on the small disk, so the write runs out of space. The old text and
        // the single entry show that the unfinished copy was dropped before it could take the
        // file's place.
        const WriteOutcome outcome = writeTextFile(file, std::string(64 * 1024, 'n'));
        EXPECT_EQ(outcome.Error, ENOSPC);
        EXPECT_EQ(contents(file), "alt\r");
        EXPECT_EQ(std::distance(fs::directory_iterator(path("disk")), fs::directory_iterator()), 1);
    }
    // The view shows the disk's folder read-only, so the old text can be checked afterwards
    // through the writable path. Declared after disk, view goes out of scope before what it shows.
    auto view = scratch::readOnlyView(path("disk"), path("view"));
    ASSERT_TRUE(view->mounted);
    const WriteOutcome outcome = writeTextFile(path("view/Kennenlernen-Daten.txt"), "neu\r");
    EXPECT_EQ(outcome.Error, EROFS);
    EXPECT_EQ(contents(file), "alt\r");
}

TEST_F(Files, StaleTemporariesOfThisFileAreRemovedAtStart)
{
    const std::string file = path("Kennenlernen-Daten.txt");
    write(file, "daten\r");
    // A temporary is known by its name: a dot, the file's name, another dot and six characters.
    // These three all fit, so what decides between them is whether a process holds the file and
    // who owns it.
    const std::string stale = path(".Kennenlernen-Daten.txt.a1B2c3");
    const std::string held = path(".Kennenlernen-Daten.txt.x9Y8z7");
    const std::string foreign = path(".Kennenlernen-Daten.txt.f0F0f0");
    // Each of these misses the pattern in one point: "lock" has four characters, the second
    // belongs to another data file, and the third has no leading dot. The first matters most, as
    // it is the lock file's name.
    const std::string kept[] = { path(".Kennenlernen-Daten.txt.lock"), path(".Andere-Datei.txt.a1B2c3"),
                                 path("Kennenlernen-Daten.txt.a1B2c3") };
    for (const std::string& name : { stale, held, foreign })
        write(name, "kopie\r");
    for (const std::string& name : kept)
        write(name, "bleibt\r");
    // Without root the file stays our own and is a stale temporary like the first, which changes
    // the count expected below.
    const bool otherOwner = scratch::isRoot() && ::chown(foreign.c_str(), scratch::kOther, scratch::kOther) == 0;

    // Another process holds one open, as a station in the middle of its save would.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child waits to be killed and has _exit behind that, so it never returns into Google
    // Test, where its TearDown would delete the folder the parent is still using.
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(held.c_str(), O_RDONLY);
        [[maybe_unused]] const auto wrote = ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(fd >= 0 ? 0 : 1);
    }
    char byte = 0;
    // Waits until the child has opened the file. Without this the clean-up could run first, find
    // the file unused and delete it.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    LogCapture log;
    // As root, stale goes while held and foreign stay, which makes 1; otherwise stale and foreign
    // both go, which makes 2.
    EXPECT_EQ(removeStaleTemporaries(file), otherOwner ? 1 : 2);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_EQ(fs::exists(foreign), otherOwner);
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_EQ(contents(file), "daten\r");
    // Once nobody holds it, it goes too.
    EXPECT_EQ(removeStaleTemporaries(file), 1);
    EXPECT_FALSE(fs::exists(held));
}
