// Beenden with a participant that could not be saved: the dialog names them, and nothing is lost
// whichever button the operator takes. Beenden and "Eingabe abbrechen" in the middle of an entry.
#include "app/program/datafile_access.h"
#include "app/program/entry_progress.h"
#include "app/program/state.h"
#include "app/shell/quit_guard.h"
#include "tests/support/qt_support.h"
#include "tests/support/stored_file.h"
#include "toolbox/events/events.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;
#include <optional>

namespace {

namespace fs = std::filesystem;

// Once the dialog is open: runs `before`, notes the dialog's text in `shown` and presses `button`
// (an empty one: the dialog's only button).
void pressInDialog(QString button, QString* shown = nullptr, std::function<void()> before = {})
{
    auto look = std::make_shared<std::function<void()>>();
    *look = [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, *look);
            return;
        }
        if (shown)
            *shown = box->text();
        if (before)
            before();
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == button || (button.isEmpty() && box->buttons().size() == 1))
                candidate->click();
        // The dialog is gone; the closure may go with it.
        QTimer::singleShot(0, [look] { *look = {}; });
    };
    QTimer::singleShot(0, *look);
}

TEST(QuitGuard, TheDialogNamesTheUnsavedAndOnlyQuitsWhenTold)
{
    qtApplication();
    programtest::TempFolder folder;
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);
    const fs::path missing = folder.path / "fehlt";
    DataFilePath = (missing / "Kennenlernen-Daten.txt").string();
    bool isNew = false;
    rememberParticipant("Dora Eck", std::string(61, '1'), isNew);

    QString shown;
    pressInDialog(QStringLiteral("Nicht beenden"), &shown);
    EXPECT_FALSE(mayQuitFromMenu(nullptr));
    EXPECT_TRUE(shown.contains(QStringLiteral("Dora Eck"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Der Ordner der Datei existiert nicht."))) << shown.toStdString();

    // The folder is back: trying again saves and the program may end.
    pressInDialog(QStringLiteral("Erneut versuchen"), &shown, [&] { fs::create_directory(missing); });
    EXPECT_TRUE(mayQuitFromMenu(nullptr));
    EXPECT_TRUE(unsavedParticipants().empty());
    EXPECT_NE(programtest::readFile(DataFilePath).find("Dora Eck"), std::string::npos);
}

TEST(QuitGuard, QuittingAnywayLeavesAnEmergencyCopy)
{
    qtApplication();
    programtest::TempFolder folder;
    ::setenv("XDG_DATA_HOME", (folder.path / "xdg").c_str(), 1);
    DataFilePath = (folder.path / "fehlt" / "Kennenlernen-Daten.txt").string();
    bool isNew = false;
    rememberParticipant("Dora Eck", std::string(61, '1'), isNew);

    pressInDialog(QStringLiteral("Trotzdem beenden"));
    EXPECT_TRUE(mayQuitFromMenu(nullptr));

    saveOrKeepEmergencyCopy();
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder.path / "xdg" / "kennenlernen"))
        copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].filename().string().find("Notfall"), std::string::npos);
    EXPECT_NE(programtest::readFile(copies[0].string()).find("Dora Eck"), std::string::npos);
}

bool abandoned()
{
    try {
        EntryProgress::check();
    } catch (const EntryAbandoned&) {
        return true;
    }
    return false;
}

TEST(QuitGuard, InTheMiddleOfAnEntryBeendenAsksFirst)
{
    qtApplication();
    programtest::TempFolder folder;
    DataFilePath = folder.file();
    std::optional<EntryProgress> entry;
    entry.emplace();

    QString shown;
    pressInDialog(QStringLiteral("&Nicht beenden"), &shown);
    EXPECT_FALSE(mayQuitFromMenu(nullptr));
    EXPECT_TRUE(shown.contains(QStringLiteral("Ein Teilnehmer gibt gerade seine Daten ein."))) << shown.toStdString();
    EXPECT_FALSE(abandoned()) << "staying leaves the entry alone";

    pressInDialog(QStringLiteral("Trotzdem &beenden"));
    EXPECT_TRUE(mayQuitFromMenu(nullptr));

    // Stored (or at the prompts): nothing to ask, the program ends as before.
    entry.reset();
    EXPECT_TRUE(mayQuitFromMenu(nullptr));
    entry.emplace();
    entry->commit();
    EXPECT_TRUE(mayQuitFromMenu(nullptr));
}

TEST(EntryAbandon, AbandonsTheEntryAskedAboutOnlyAndOnlyWhenConfirmed)
{
    qtApplication();
    std::optional<EntryProgress> entry;
    QString shown;
    pressInDialog(QString(), &shown);
    abandonEntryWithDialog(nullptr);
    EXPECT_EQ(shown, QStringLiteral("Gerade wird kein Teilnehmer eingegeben."));

    entry.emplace();
    KeyEventQueue.clear();
    t_PostText("123");
    pressInDialog(QStringLiteral("&Weiter eingeben"), &shown);
    abandonEntryWithDialog(nullptr);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Die Eingabe des Teilnehmers abbrechen?"))) << shown.toStdString();
    EXPECT_FALSE(abandoned());
    EXPECT_EQ(KeyEventQueue.size(), 3u) << "the participant's keys stay";

    // Confirmed: the keys typed for it go, one Esc wakes the entry, which then ends.
    pressInDialog(QStringLiteral("Eingabe &abbrechen"));
    abandonEntryWithDialog(nullptr);
    EXPECT_TRUE(abandoned());
    ASSERT_EQ(KeyEventQueue.size(), 1u);
    EXPECT_EQ(KeyEventQueue.newest()->Value, 27);
    entry->dropTypedKeys();
    EXPECT_TRUE(KeyEventQueue.empty());

    // The entry asked about ended while the dialog was open and the next one began: that one stays.
    entry.reset();
    entry.emplace();
    pressInDialog(QStringLiteral("Eingabe &abbrechen"), nullptr, [&] {
        entry.reset();
        entry.emplace();
        pressInDialog(QString(), &shown);
    });
    abandonEntryWithDialog(nullptr);
    EXPECT_EQ(shown, QStringLiteral("Die Eingabe war inzwischen beendet; abgebrochen wurde nichts."));
    EXPECT_FALSE(abandoned());
    EXPECT_TRUE(KeyEventQueue.empty());
}

// Once the folder dialog is open: chooses `folder`.
void chooseFolder(const QString& folder)
{
    auto look = std::make_shared<std::function<void()>>();
    *look = [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, *look);
            return;
        }
        dialog->setDirectory(folder);
        dialog->selectFile(folder);
        QMetaObject::invokeMethod(dialog, "accept");
        QTimer::singleShot(0, [look] { *look = {}; });
    };
    QTimer::singleShot(0, *look);
}

// The user's data folder cannot take the emergency copy (a file stands where it would be): the
// operator hears so before the end and may put the copy elsewhere.
TEST(QuitGuard, AnEmergencyCopyThatCannotBeWrittenIsNotPromised)
{
    qtApplication();
    programtest::TempFolder folder;
    programtest::writeFile((folder.path / "datei").string(), "");
    ::setenv("XDG_DATA_HOME", (folder.path / "datei" / "xdg").c_str(), 1);
    DataFilePath = (folder.path / "fehlt" / "Kennenlernen-Daten.txt").string();
    bool isNew = false;
    rememberParticipant("Dora Eck", std::string(61, '1'), isNew);

    // Not quitting after all: the program stays.
    QString failed;
    pressInDialog(QStringLiteral("Trotzdem beenden"), nullptr,
                  [&] { pressInDialog(QStringLiteral("Nicht beenden"), &failed); });
    EXPECT_FALSE(mayQuitFromMenu(nullptr));
    EXPECT_TRUE(failed.contains(QStringLiteral("Die Notfallkopie konnte nicht geschrieben werden"))) << failed.toStdString();

    // Another folder takes it.
    const fs::path elsewhere = folder.path / "anderswo";
    fs::create_directory(elsewhere);
    pressInDialog(QStringLiteral("Trotzdem beenden"), nullptr, [&] {
        pressInDialog(QStringLiteral("Anderen Ordner wählen …"), nullptr,
                      [&] { chooseFolder(QString::fromStdString(elsewhere.string())); });
    });
    EXPECT_TRUE(mayQuitFromMenu(nullptr));
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(elsewhere))
        copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].filename().string().find("Notfall"), std::string::npos);
    EXPECT_NE(programtest::readFile(copies[0].string()).find("Dora Eck"), std::string::npos);
}

// Beenden while another station holds the lock (flock(1) on the lock file): the save waits beside
// the event loop, which goes on running, and a dialog says so.
TEST(QuitGuard, ASaveWaitingForAnotherStationKeepsTheWindowsPainting)
{
    qtApplication();
    programtest::TempFolder folder;
    DataFilePath = folder.file("Kennenlernen-Daten.txt");
    programtest::writeFile(DataFilePath, programtest::kFileHead);
    openDataFile(DataFilePath);
    ASSERT_TRUE(stationsShareTheFile());
    bool isNew = false;
    rememberParticipant("Dora Eck", std::string(61, '1'), isNew);

    const std::string lock = folder.file(".Kennenlernen-Daten.txt.lock");
    pid_t holder = -1;
    char* argv[] = { const_cast<char*>("flock"), const_cast<char*>("--no-fork"), const_cast<char*>(lock.c_str()),
                     const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr };
    ASSERT_EQ(::posix_spawn(&holder, "/usr/bin/flock", nullptr, nullptr, argv, environ), 0);
    for (int i = 0; i < 200 && ::system(("flock -n '" + lock + "' true").c_str()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    int ticks = 0;
    bool dialogShown = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        if (auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()); progress && progress->isVisible())
            dialogShown = true;
        // The other station is done after a second and a half.
        if (ticks == 75) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
    });
    tick.start(20);
    EXPECT_TRUE(mayQuitFromMenu(nullptr));
    tick.stop();
    EXPECT_GE(ticks, 75); // the event loop ran all the time the save waited
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(unsavedParticipants().empty());
    EXPECT_NE(programtest::readFile(DataFilePath).find("Dora Eck"), std::string::npos);
}

} // namespace
