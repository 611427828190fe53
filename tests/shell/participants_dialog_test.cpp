// "Teilnehmer verwalten…" on the real widgets (offscreen): the list with numbers, the count and
// the search; correcting a name, the details and removing, each checked as the entry checks and
// saved through the data file's lock and merge.
#include "app/program/datafile_access.h"
#include "app/program/evaluation.h"
#include "app/program/state.h"
#include "app/shell/participants_dialog.h"
#include "platform/platform.h"
#include "tests/support/command_output.h"
#include "tests/support/qt_support.h"
#include "tests/program/program_run.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"
#include "toolbox/runtime/log.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using programtest::kFileHead;
using programtest::readFile;
using programtest::record;

// Each test drives the dialog through its widgets and then checks both what the widgets show and
// what the data file holds. The fixture writes a file of three people into a temporary folder,
// points the global DataFilePath at it and opens it, and the tests then create the dialog they
// need. A modal dialog or message box blocks the call that opens it, so its answer is scheduled
// before the button is pressed. The test outside the fixture fills its file by typing two
// questionnaires into a program run instead.
class ParticipantsDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed.
        qtApplication();
        LogLevel = 0;
        // Written before openDataFile, so that the participants opened are these three; the tests
        // later read the same path to see what was saved.
        programtest::writeFile(folder.file(), three::kDataFile);
        DataFilePath = folder.file();
        openDataFile(DataFilePath);
    }

    // Searches all descendants by object name and type and gives null unless both match. The
    // callers dereference the result directly, so a widget renamed in the dialog must be renamed
    // here too.
    template <typename T>
    T* child(const char* name)
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // Rows that the search excludes stay in the tree and are only hidden, so they are skipped
    // here. Columns 0 and 1 are joined with a space, giving for example "2 Bernd Christ".
    QStringList shownNames()
    {
        QStringList names;
        auto* list = child<QTreeWidget>("participants");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (!list->topLevelItem(i)->isHidden())
                names << list->topLevelItem(i)->text(0) + QLatin1Char(' ') + list->topLevelItem(i)->text(1);
        return names;
    }
    // Only types into the search field; the selection follows from the dialog itself, which
    // selects the participant found. A test that goes on to press a button therefore uses a search
    // with a single match.
    void select(const QString& search) { child<QLineEdit>("search")->setText(search); }
    // click() runs the connected slots before it returns, including a modal dialog they open.
    // Whatever answers that dialog has to be arranged before this call.
    void press(const char* button) { child<QPushButton>(button)->click(); }

    programtest::TempFolder folder;
    // A pointer, because fixture members are constructed before SetUp has made the Qt application.
    // Declared after the folder, it is destroyed first, while the data file still exists.
    std::unique_ptr<ParticipantsDialog> dialog;
};

TEST_F(ParticipantsDialogTest, ListsNumberAndNameWithTheCountAndSearchesAndShowsNoAnswer)
{
    dialog = std::make_unique<ParticipantsDialog>();
    EXPECT_EQ(shownNames(), (QStringList { "1 Anna Berg", "2 Bernd Christ", "3 Carl Dorn" }));
    EXPECT_EQ(child<QLabel>("count")->text(), QStringLiteral("3 Teilnehmer gespeichert"));
    EXPECT_TRUE(child<QLabel>("dataFile")->text().contains(QString::fromStdString(DataFilePath)));

    // Capitals against the stored "Christ": the search ignores case.
    select(QStringLiteral("CHRIST"));
    EXPECT_EQ(shownNames(), (QStringList { "2 Bernd Christ" }));
    // The total stays at 3 under a search; the number of matches is appended to it.
    EXPECT_EQ(child<QLabel>("count")->text(), QStringLiteral("3 Teilnehmer gespeichert, 1 gefunden"));
    EXPECT_EQ(dialog->selectedParticipant()->Name, three::kBerndName);
    EXPECT_TRUE(child<QPushButton>("removeButton")->isEnabled());
    select(QStringLiteral("Zacharias"));
    EXPECT_TRUE(shownNames().isEmpty());
    // Without a match there is no selection, and the buttons that act on a participant are
    // disabled.
    EXPECT_EQ(dialog->selectedParticipant(), nullptr);
    EXPECT_FALSE(child<QPushButton>("renameButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("detailsButton")->isEnabled());

    // No text of the dialog holds an answer.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        for (const std::string& answers : { three::kAnnaAnswers, three::kBerndAnswers, three::kCarlAnswers })
            EXPECT_FALSE(label->text().contains(QString::fromStdString(answers.substr(20, 10))));
}

TEST_F(ParticipantsDialogTest, NameKorrigierenChecksTheNameAsTheEntryDoesAndSavesIt)
{
    dialog = std::make_unique<ParticipantsDialog>();
    select(QStringLiteral("Anna"));
    QString refusal;
    // First a first name of 16 letters, refused with the entry's limit; then a good one.
    whenModalOpen<NameDialog>([&](NameDialog& names) {
        // The stored "Anna Berg" arrives split into its two fields.
        EXPECT_EQ(names.findChild<QLineEdit*>(QStringLiteral("firstName"))->text(), QStringLiteral("Anna"));
        EXPECT_EQ(names.findChild<QLineEdit*>(QStringLiteral("lastName"))->text(), QStringLiteral("Berg"));
        names.findChild<QLineEdit*>(QStringLiteral("firstName"))->setText(QStringLiteral("Annabellemariett"));
        // Scheduled first, because the refusal opens inside accept(), which does not return until
        // the box is closed.
        pressInMessageBox(QStringLiteral("OK"), &refusal);
        names.accept();
        // A refused accept() leaves the dialog open, so the same one can be corrected and accepted
        // again.
        EXPECT_TRUE(names.isVisible());
        names.findChild<QLineEdit*>(QStringLiteral("firstName"))->setText(QStringLiteral("Anne"));
        names.findChild<QLineEdit*>(QStringLiteral("lastName"))->setText(QStringLiteral("Bergmann"));
        names.accept();
    });
    press("renameButton");
    EXPECT_TRUE(refusal.contains(QStringLiteral("max. 15 Buchstaben"))) << refusal.toStdString();
    // Comparing the whole file also proves that the head and the two other records were left
    // unchanged.
    EXPECT_EQ(readFile(DataFilePath), kFileHead + record(1, "Anne Bergmann", three::kAnnaAnswers)
                                          + record(2, three::kBerndName, three::kBerndAnswers)
                                          + record(3, three::kCarlName, three::kCarlAnswers));
    // All three rows are expected although "Anna" was typed into the search earlier: after the
    // rename the list is no longer filtered.
    EXPECT_EQ(shownNames(), (QStringList { "1 Anne Bergmann", "2 Bernd Christ", "3 Carl Dorn" }));

    // A name another participant has is refused.
    QString taken;
    select(QStringLiteral("Bernd"));
    whenModalOpen<NameDialog>([&](NameDialog& names) {
        // Differs from the stored "Carl Dorn" in case only, so the check for duplicates has to
        // ignore case.
        names.findChild<QLineEdit*>(QStringLiteral("firstName"))->setText(QStringLiteral("carl"));
        names.findChild<QLineEdit*>(QStringLiteral("lastName"))->setText(QStringLiteral("DORN"));
        pressInMessageBox(QStringLiteral("OK"), &taken);
        names.accept();
    });
    press("renameButton");
    EXPECT_TRUE(taken.contains(QStringLiteral("bereits gespeichert"))) << taken.toStdString();
    EXPECT_NE(readFile(DataFilePath).find(three::kBerndName), std::string::npos);
}

TEST_F(ParticipantsDialogTest, EntfernenNamesThePersonAndRemovesOnlyWhenConfirmed)
{
    dialog = std::make_unique<ParticipantsDialog>();
    select(QStringLiteral("Bernd"));
    QString question;
    pressInMessageBox(QStringLiteral("Abbrechen"), &question);
    press("removeButton");
    EXPECT_TRUE(question.contains(QStringLiteral("„Bernd Christ“"))) << question.toStdString();
    EXPECT_EQ(readFile(DataFilePath), three::kDataFile);

    pressInMessageBox(QStringLiteral("Entfernen"));
    press("removeButton");
    // The records are numbered without gaps: with number 2 removed, Carl moves from 3 to 2, in the
    // file and in the list.
    EXPECT_EQ(readFile(DataFilePath), kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers)
                                          + record(2, three::kCarlName, three::kCarlAnswers));
    // An empty search hides no row, whatever was typed before.
    select(QString());
    EXPECT_EQ(shownNames(), (QStringList { "1 Anna Berg", "2 Carl Dorn" }));
    EXPECT_EQ(child<QLabel>("count")->text(), QStringLiteral("2 Teilnehmer gespeichert"));
}

TEST_F(ParticipantsDialogTest, AngabenAendernRefusesWhatTheEntryRefuses)
{
    dialog = std::make_unique<ParticipantsDialog>();
    select(QStringLiteral("Carl"));
    QString refusal;
    whenModalOpen<DetailsDialog>([&](DetailsDialog& details) {
        // Born 29 February 2000 as stored; 2001 has no 29 February.
        auto* year = details.findChild<QSpinBox*>(QStringLiteral("detail%1").arg(int(Detail::BirthYear)));
        EXPECT_EQ(year->value(), 2000);
        // Only the year changes; day 29 and month 2 stay, so the refusal concerns the date as a
        // whole and not a single field's range.
        year->setValue(2001);
        pressInMessageBox(QStringLiteral("OK"), &refusal);
        details.accept();
        EXPECT_TRUE(details.isVisible());
        // The refused dialog is still open, and press() below returns only once it has been
        // closed.
        details.reject();
    });
    press("detailsButton");
    EXPECT_TRUE(refusal.contains(QStringLiteral("Geburtstag"))) << refusal.toStdString();
    // The permitted days are worked out for the chosen month and year, here February 2001.
    EXPECT_TRUE(refusal.contains(QStringLiteral("1 bis 28"))) << refusal.toStdString();
    EXPECT_EQ(readFile(DataFilePath), three::kDataFile);
}

// The same questionnaire entered twice at the screen, once with wrong details: corrected in the
// dialog, that participant evaluates exactly as the one entered with the right details.
TEST(ParticipantsDialogEntry, DetailsCorrectedInTheDialogEvaluateAsIfEntered)
{
    qtApplication();
    programtest::TempFolder folder;
    programtest::ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    programtest::Answers right { "Rita", "Recht", "1991", "7", "14", "1", "2", "3", "172", "64", "2", "3", "5",
                                 "12345123451234512345123451234512345123", "010" };
    // The copy keeps the long answer string. The name and the details are all overwritten below,
    // so a detail the dialog failed to save would show up as a difference.
    programtest::Answers wrong = right;
    wrong.FirstName = "Walter";
    wrong.LastName = "Wirr";
    wrong.Year = "1919";
    wrong.Month = "2";
    wrong.Day = "28";
    wrong.Sex = "0";
    wrong.Religion = "5";
    wrong.Nationality = "1";
    wrong.Height = "250";
    wrong.Weight = "31";
    wrong.MaritalStatus = "5";
    wrong.Income = "1";
    wrong.Colour = "1";
    wrong.Wishes = "101";
    // Walter is entered first and Rita second, which makes them entered[0] and entered[1] below.
    run.type("\r\r" + programtest::questionnaireKeys(wrong) + "n");
    ASSERT_TRUE(run.settle());
    run.type("\r" + programtest::questionnaireKeys(right) + "n");
    ASSERT_TRUE(run.settle());
    const std::vector<Participant> entered = currentParticipants();
    ASSERT_EQ(entered.size(), 2u);

    ParticipantsDialog dialog;
    dialog.findChild<QLineEdit*>(QStringLiteral("search"))->setText(QStringLiteral("Walter"));
    whenModalOpen<DetailsDialog>([&](DetailsDialog& details) {
        // The values to set come from Rita's stored answers, so the test needs no table of its own
        // for turning typed keys into details.
        const Details target = detailsOf(entered[1].Answers);
        // The widgets are named by index, "detail0" onwards, in the same order as the values in
        // Details.
        for (std::size_t i = 0; i < kDetailCount; ++i) {
            QWidget* field = details.findChild<QWidget*>(QStringLiteral("detail%1").arg(i));
            // Numbers are spin boxes and choices are combo boxes. A choice is found by the value
            // attached to its entry, not by its position, so the order of the entries does not
            // matter.
            if (auto* spin = qobject_cast<QSpinBox*>(field))
                spin->setValue(static_cast<int>(target[i]));
            else if (auto* choice = qobject_cast<QComboBox*>(field))
                choice->setCurrentIndex(choice->findData(static_cast<int>(target[i])));
        }
        details.accept();
    });
    dialog.findChild<QPushButton*>(QStringLiteral("detailsButton"))->click();

    // The file as saved, read again.
    loadParticipantFile(DataFilePath);
    // Fetched after reloading, so the comparison is with what reached the file and not with what
    // the dialog left in memory.
    const std::vector<Participant> corrected = currentParticipants();
    ASSERT_EQ(corrected.size(), 2u);
    EXPECT_EQ(corrected[0].Name, "Walter Wirr");
    EXPECT_EQ(corrected[0].Answers, entered[1].Answers);
    // Checked a second time against the answers computed from the typed values, independently of
    // what the program stored for Rita.
    EXPECT_EQ(corrected[0].Answers, programtest::answersOf(right));
    // Evaluated with a third participant, Walter's lines read as Rita's would.
    const Participant third { three::kBerndName, three::kBerndAnswers };
    const std::string correctedText = evaluationText({ corrected[0], third });
    // Rita's answers are given Walter's name, so that the names cannot make the two texts differ.
    const std::string enteredText = evaluationText({ { "Walter Wirr", entered[1].Answers }, third });
    EXPECT_EQ(correctedText, enteredText);
}

} // namespace

namespace {

// "Karte drucken…" prints the selected participant's card alone, through the print dialog into a
// PDF file as a user would choose it.
TEST_F(ParticipantsDialogTest, KarteDruckenPrintsTheSelectedParticipantsCardAlone)
{
    // The print module beside the built program.
    platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    const std::string pdf = folder.file("karte.pdf");
    bool printed = false;
    // manageParticipantsWithDialog creates its own dialog, so the fixture's pointer stays empty
    // and the widgets are looked up through `shown`.
    whenModalOpen<ParticipantsDialog>([&](ParticipantsDialog& shown) {
        shown.findChild<QLineEdit*>(QStringLiteral("search"))->setText(QStringLiteral("Carl"));
        auto* button = shown.findChild<QPushButton*>(QStringLiteral("printCardButton"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("&Karte drucken…"));
        whenModalOpen<QPrintDialog>([&](QPrintDialog& print) {
            // "printers" and "filename" are object names inside Qt's own print dialog, not names
            // this program gives.
            auto* printers = print.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* fileName = print.findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_TRUE(printers && fileName);
            printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
            fileName->setText(QString::fromStdString(pdf));
            static_cast<QDialog&>(print).accept();
            // A failed ASSERT leaves only this lambda, not the test. The flag tells the test body
            // whether the steps were completed.
            printed = true;
        });
        button->click();
        // Ends the participants dialog, which lets the blocking call below return.
        shown.reject();
    });
    manageParticipantsWithDialog(nullptr);
    // Reset before the assertion that may leave the test, since the path is shared with the tests
    // that follow.
    platform::setBundlePathForTesting({});
    ASSERT_TRUE(printed);
    const std::string text = programtest::pdfText(pdf);
    // Carl's heading must be there and the other two absent: the selection decides what is
    // printed, not the whole list.
    EXPECT_NE(text.find("Ihre Empfehlungen für Carl Dorn"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ihre Empfehlungen für Anna Berg"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ihre Empfehlungen für Bernd Christ"), std::string::npos) << text;
}

} // namespace
