// "Ablage": a new or another event and closing the event with its data erased, on the real
// dialogs (offscreen) with the Qt backend's clipboard.
#include "app/program/datafile_access.h"
#include "app/program/state.h"
#include "app/shell/event_dialogs.h"
#include "platform/qt/qt_backend.h"
#include "tests/support/qt_support.h"
#include "tests/support/station_process.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"
#include "toolbox/runtime/log.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using programtest::filesIn;
using programtest::kFileHead;
using programtest::readFile;
using programtest::record;

// The exact text of a data file with two participants, stored as records 1 and 2. The tests
// compare whole files with it, so an unchanged file must match it byte for byte.
const std::string kTwo = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers)
    + record(2, three::kBerndName, three::kBerndAnswers);

// Each test gets its own folder with one data file of two participants, already open. DataFilePath
// and the backend pointer are global, so the fixture sets both again for every test.
class EventDialogs : public testing::Test {
protected:
    EventDialogs()
    {
        // The order counts: the application exists before a dialog or the clipboard is used, the
        // backend is registered before the program's code runs, and the file is written before
        // openDataFile gets its path.
        qtApplication();
        LogLevel = 0;
        platform::setBackend(&backend);
        programtest::writeFile(folder.file(), kTwo);
        DataFilePath = folder.file();
        openDataFile(DataFilePath);
    }
    // This body runs before the members are destroyed, so the global pointer is cleared while the
    // backend still exists.
    ~EventDialogs() override { platform::setBackend(nullptr); }

    platform::qt::QtBackend backend;
    programtest::TempFolder folder;
};

TEST_F(EventDialogs, ErasingTakesTheTypedWordDeletesTheEventsFilesAndSaysWhatItCannotPromise)
{
    // The dated copy belongs to the event and has to go with it. Notizen.txt lies in the same
    // folder but is foreign, so it has to stay.
    programtest::writeFile(folder.file("Kennenlernen-Daten-Kopie-2026-12-18-184012.txt"), kTwo);
    programtest::writeFile(folder.file("Notizen.txt"), "fremd\n");
    // Set through the backend, this counts as the program's own text and erasing clears it. The
    // next test sets the clipboard through Qt directly, and that text survives.
    backend.setClipboardText("Kennenlernen Auswertung\n");

    QString listed;
    // Both flags start as true, so the checks for false also fail if the dialog never opened.
    bool enabledBeforeTheWord = true;
    bool enabledByAStrayKey = true;
    // The handlers are set up ahead of the call, because eraseEventWithDialog returns only once
    // its modal dialogs have been answered.
    whenModalOpen<QDialog>([&](QDialog& dialog) {
        listed = dialog.findChild<QPlainTextEdit*>(QStringLiteral("eraseList"))->toPlainText();
        auto* word = dialog.findChild<QLineEdit*>(QStringLiteral("confirmWord"));
        auto* erase = dialog.findChild<QPushButton*>(QStringLiteral("eraseButton"));
        enabledBeforeTheWord = erase->isEnabled();
        word->setText(QStringLiteral("j"));
        enabledByAStrayKey = erase->isEnabled();
        // click() does nothing on a disabled button, so the deletion checked further down also
        // shows that the full word enables it.
        word->setText(QString::fromUtf8(kEraseWord));
        erase->click();
    });
    QString said;
    whenModalOpen<QMessageBox>([&](QMessageBox& box) {
        said = box.text();
        box.accept();
    });
    EXPECT_TRUE(eraseEventWithDialog(nullptr));

    EXPECT_FALSE(enabledBeforeTheWord);
    EXPECT_FALSE(enabledByAStrayKey);
    // The test does not write the last two files itself: they appear beside the data file when the
    // fixture opens it.
    for (const char* name : { "Kennenlernen-Daten.txt", "Kennenlernen-Daten-Kopie-2026-12-18-184012.txt",
                              ".Kennenlernen-Daten.txt.lock", ".Kennenlernen-Daten.txt.open" })
        EXPECT_TRUE(listed.contains(QString::fromStdString(folder.file(name)))) << name << "\n" << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("Notizen.txt")));
    EXPECT_EQ(filesIn(folder.path), (std::set<std::string> { "Notizen.txt" }));
    EXPECT_TRUE(said.contains(QString::fromStdString(folder.file()))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Gelöscht ist nicht überschrieben"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Gedruckte Karten"))) << said.toStdString();
    // Nothing of the event is left to be saved again, and the clipboard held our result.
    EXPECT_TRUE(currentParticipants().empty());
    EXPECT_TRUE(unsavedParticipants().empty());
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST_F(EventDialogs, ErasingLeavesAnotherProgramsClipboardAndCancelDeletesNothing)
{
    QApplication::clipboard()->setText(QStringLiteral("von einem anderen Programm"));
    whenModalOpen<QDialog>([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("confirmWord"))->setText(QString::fromUtf8(kEraseWord));
        // The word is complete here, yet rejecting the dialog still has to count as cancelling:
        // the result is false and the file is unchanged.
        dialog.reject();
    });
    EXPECT_FALSE(eraseEventWithDialog(nullptr));
    EXPECT_EQ(readFile(DataFilePath), kTwo);

    whenModalOpen<QDialog>([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("confirmWord"))->setText(QString::fromUtf8(kEraseWord));
        pressInMessageBox(QStringLiteral("OK"));
        dialog.findChild<QPushButton*>(QStringLiteral("eraseButton"))->click();
    });
    EXPECT_TRUE(eraseEventWithDialog(nullptr));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("von einem anderen Programm"));
}

TEST_F(EventDialogs, ErasingRefusesWhileAnotherStationHasTheFileOpen)
{
    QString warning;
    {
        const programtest::StationProcess station({ DataFilePath, "--hold" });
        // Without this check the erasing could run before the other process holds the file, and
        // the refusal would not be tested.
        ASSERT_TRUE(station.ready());
        // Only a message box is answered here, so the refusal has to come before the dialog that
        // asks for the word.
        pressInMessageBox(QStringLiteral("OK"), &warning);
        EXPECT_FALSE(eraseEventWithDialog(nullptr));
    }
    EXPECT_TRUE(warning.contains(QStringLiteral("Eine andere Station hat diese Datendatei geöffnet"))) << warning.toStdString();
    EXPECT_EQ(readFile(DataFilePath), kTwo);
}

TEST_F(EventDialogs, OpeningAnotherEventSavesEverythingFirstThenStartsTheProgramOnIt)
{
    programtest::TempFolder other;
    programtest::writeFile(other.file(), kTwo);
    bool isNew = false;
    // Dora is not in the file written by the fixture, so there is something to save before the
    // switch.
    rememberParticipant("Dora Eck", three::kCarlAnswers, isNew);
    QString started;
    QStringList arguments;
    std::string fileWhenStarted;
    whenModalOpen<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.path.string());
        chooseFile(dialog, QString::fromStdString(other.file()));
        // QFileDialog makes accept() protected while QDialog has it public. The call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_TRUE(openEventWithDialog(nullptr, [&](const QString& program, const QStringList& given) {
        started = program;
        arguments = given;
        // Reading the file inside the start function pins the order: a save made only after the
        // start would be missing from this text.
        fileWhenStarted = readFile(DataFilePath);
        return true;
    }));
    EXPECT_EQ(started, QCoreApplication::applicationFilePath());
    EXPECT_EQ(arguments, (QStringList { QStringLiteral("--data"), QString::fromStdString(other.file()) }));
    // The file held records 1 and 2, so the added participant is appended as record 3 and the
    // earlier text stays as it was.
    EXPECT_EQ(fileWhenStarted, kTwo + record(3, "Dora Eck", three::kCarlAnswers));
}

TEST_F(EventDialogs, ANewEventIsANewFileAndAnExistingOneIsOfferedToBeOpened)
{
    const std::string fresh = folder.file("Sommerfest.txt");
    QStringList arguments;
    // Takes the place of starting a program: it only notes the arguments and reports success.
    auto start = [&](const QString&, const QStringList& given) {
        arguments = given;
        return true;
    };
    whenModalOpen<QFileDialog>([&](QFileDialog& dialog) {
        // Qt's own overwrite question must be off, because an existing file is offered to be
        // opened and not replaced.
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        chooseFile(dialog, QString::fromStdString(fresh));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_TRUE(newEventWithDialog(nullptr, start));
    EXPECT_EQ(arguments, (QStringList { QStringLiteral("--data"), QString::fromStdString(fresh) }));
    EXPECT_FALSE(fs::exists(fresh)) << "the program started on it makes it at its first save";

    // The file of this event itself, chosen as new: offered to be opened, it is open already.
    arguments.clear();
    QString asked;
    QString told;
    whenModalOpen<QFileDialog>([&](QFileDialog& dialog) {
        chooseFile(dialog, QString::fromStdString(DataFilePath));
        // The nesting follows the order of the boxes: each answer is prepared just before the
        // action that opens the next one.
        whenModalOpen<QMessageBox>([&](QMessageBox& question) {
            asked = question.text();
            pressInMessageBox(QStringLiteral("OK"), &told);
            question.button(QMessageBox::Yes)->click();
        });
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_FALSE(newEventWithDialog(nullptr, start));
    EXPECT_TRUE(asked.contains(QStringLiteral("gibt es schon"))) << asked.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("bereits geöffnet"))) << told.toStdString();
    // The list was emptied before this second run, so it would hold the --data arguments again if
    // the start function had been called.
    EXPECT_TRUE(arguments.isEmpty());
    EXPECT_EQ(readFile(DataFilePath), kTwo);
}

} // namespace
