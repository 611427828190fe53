// The results that leave the screen, in the shell: the match cards as PDF (read back with pdftotext,
// looked at with pdftoppm), the menu's export through its save dialog and the printing through the
// print dialog, on the offscreen platform.
#include "app/program/questionnaire.h"
#include "app/program/ranking.h"
#include "app/program/state.h"
#include "app/program/stored_participants.h"
#include "app/shell/app_delegate.h"
#include "app/shell/match_cards.h"
#include "app/shell/result_export.h"
#include "app/shell/translations.h"
#include "platform/qt/qt_backend.h"
#include "store/store.h"
#include "tests/support/qt_support.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

using platform::qt::QtBackend;

std::string run(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

// The text pdftotext finds in a rectangle of a page (points from the top left), white space folded.
std::string pdfText(const std::string& path, int page, int x = 0, int y = 0, int width = 596, int height = 842)
{
    const std::string text = run("pdftotext -q -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page)
                                 + " -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W "
                                 + std::to_string(width) + " -H " + std::to_string(height) + " '" + path + "' -");
    return QString::fromStdString(text).simplified().toStdString();
}

int pdfPages(const std::string& path)
{
    const std::string info = run("pdfinfo '" + path + "'");
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(info));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The card at place 0 to 3 of an A4 page, in points.
std::string cardText(const std::string& path, int page, int place)
{
    return pdfText(path, page, (place % 2) * 298, (place / 2) * 421, 297, 420);
}

// Born 1 January 1980, 180 cm, 75 kg; religion, status and wishes as given.
std::string answers(char sex, char religion, char status, const std::string& wishes)
{
    return std::string("19800101") + sex + religion + "1180075" + status + "31" + std::string(38, '3') + wishes;
}

std::vector<Participant> fiveParticipants()
{
    return { { three::kAnnaName, three::kAnnaAnswers },
             { three::kBerndName, three::kBerndAnswers },
             { three::kCarlName, three::kCarlAnswers },
             // Wants religion 5, which nobody else has.
             { "Nur Fünf", answers('1', '5', '1', "110") },
             { "Jörg Müßig", answers('0', '2', '1', "100") } };
}

std::string scoreText(std::int64_t score)
{
    return std::to_string(score) + " Punkte";
}

class ExportTest : public ::testing::Test {
protected:
    ExportTest() { qtApplication(); }
    programtest::TempFolder folder;
};

TEST_F(ExportTest, EveryCardHeadsItsParticipantAndListsTheRecommendations)
{
    const Ranking ranking = rankParticipants(fiveParticipants());
    const std::string path = folder.file("karten.pdf");
    programtest::writeFile(path, matchCardsPdf(ranking).toStdString());
    // Two pages of cards, then the overview.
    ASSERT_EQ(pdfPages(path), 3);

    // Worked out by hand: Jörg for Anna H 3 (180 - 176.4), A 18.057^1.2 = 32.2 -> 32, S 1 + 9 = 10, W 7: 52;
    // Carl as for the three participants.
    EXPECT_NE(cardText(path, 1, 0).find("Ihre Empfehlungen für Anna Berg 1. Jörg Müßig 52 Punkte · gegenseitig "
                                        "2. Carl Dorn 62 Punkte · gegenseitig"),
              std::string::npos)
        << cardText(path, 1, 0);
    for (std::size_t i = 0; i < ranking.Names.size(); ++i) {
        const std::string card = cardText(path, static_cast<int>(i / 4) + 1, static_cast<int>(i % 4));
        EXPECT_NE(card.find("Ihre Empfehlungen für " + ranking.Names[i]), std::string::npos) << card;
        const std::vector<RankedPartner> chosen = recommendations(ranking.Lists[i]);
        std::size_t from = 0;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            const std::string entry = std::to_string(k + 1) + ". " + ranking.Names[chosen[k].Partner] + " "
                + scoreText(chosen[k].Score) + (chosen[k].Mutual ? " · gegenseitig" : " · einseitig");
            from = card.find(entry, from);
            EXPECT_NE(from, std::string::npos) << entry << " in: " << card;
        }
        if (chosen.empty()) {
            EXPECT_NE(card.find("Heute war leider niemand dabei"), std::string::npos) << card;
        }
    }
    // Bernd has only Anna, who does not want a married man.
    EXPECT_NE(cardText(path, 1, 1).find("1. Anna Berg 101 Punkte · einseitig"), std::string::npos);
}

TEST_F(ExportTest, OverviewListsEveryoneSaysWhoHasNoneAndAsksForFoldedCards)
{
    const std::string path = folder.file("karten.pdf");
    programtest::writeFile(path, matchCardsPdf(rankParticipants(fiveParticipants())).toStdString());
    const std::string overview = pdfText(path, 3);
    for (const char* expected : { "Übersicht für die Veranstalter", "personenbezogene Daten", "gefaltet",
                                  "5 Teilnehmer, davon 1 ohne Empfehlung", "Anna Berg Jörg Müßig (52 Punkte); Carl Dorn (62 Punkte)",
                                  "Bernd Christ Anna Berg (101 Punkte, einseitig)",
                                  "Nur Fünf – keine Empfehlung –", "Ohne Empfehlung (1) Nur Fünf" })
        EXPECT_NE(overview.find(expected), std::string::npos) << expected << " in: " << overview;
    // Names and scores only: no answer string reaches the document.
    const std::string all = run("pdftotext -q '" + path + "' -");
    for (const Participant& p : fiveParticipants())
        EXPECT_EQ(all.find(p.Answers.substr(20, 20)), std::string::npos);
}

TEST_F(ExportTest, CardPagesShowCutMarksAndStayBlankWhereNoCardIs)
{
    const std::string path = folder.file("karten.pdf");
    programtest::writeFile(path, matchCardsPdf(rankParticipants(fiveParticipants())).toStdString());
    ASSERT_EQ(std::system(("pdftoppm -r 40 -png -f 2 -l 2 '" + path + "' '" + folder.file("seite") + "'").c_str()), 0);
    const QImage page(QString::fromStdString(folder.file("seite-2.png")));
    ASSERT_FALSE(page.isNull());
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    auto inkIn = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += dark(x, y);
        return count;
    };
    const int w = page.width();
    const int h = page.height();
    // The cross where the cards meet, and the marks at the edges.
    EXPECT_GT(inkIn(QRect(w / 2 - 2, h / 2 - 2, 5, 5)), 0);
    EXPECT_GT(inkIn(QRect(w / 2 - 2, 0, 5, 4)), 0);
    EXPECT_GT(inkIn(QRect(0, h / 2 - 2, 4, 5)), 0);
    // The fifth participant's card at the top left has text; the other three places are empty.
    const int margin = 8;
    EXPECT_GT(inkIn(QRect(margin, margin, w / 2 - 2 * margin, h / 2 - 2 * margin)), 50);
    EXPECT_EQ(inkIn(QRect(w / 2 + margin, margin, w / 2 - 2 * margin, h / 2 - 2 * margin)), 0);
    EXPECT_EQ(inkIn(QRect(margin, h / 2 + margin, w / 2 - 2 * margin, h / 2 - 2 * margin)), 0);
}

// The shell with its menus, and the participants as the program thread publishes them.
class MenuExportTest : public ExportTest {
protected:
    MenuExportTest()
    {
        // The save dialog opens in the home folder when there is no documents folder.
        qputenv("HOME", QByteArray::fromStdString(folder.path.string()));
        platform::setBackend(&backend);
        delegate.loadInterface();
        if (ParticipantTable < 0) {
            // A folder of its own: opening the data file leaves its lock and presence files beside it.
            DataFilePath = dataFolder.file("Kennenlernen-Daten.txt");
            SetUpQuestionnaire();
        }
    }
    ~MenuExportTest() override { platform::setBackend(nullptr); }

    programtest::TempFolder dataFolder;

    void store(const std::vector<Participant>& participants)
    {
        d_DeleteTableRecords(ParticipantTable);
        for (const Participant& p : participants) {
            const std::int64_t record = d_CreateRecord(ParticipantTable);
            d_SetData(ParticipantTable, record, NameField, p.Name);
            d_SetData(ParticipantTable, record, AttributeField, p.Answers);
        }
        publishStoredParticipants();
    }

    QAction* ablageItem(const QString& title) const
    {
        for (QMenu* menu : delegate.menus())
            if (menu->title() == QLatin1String("Ablage"))
                for (QAction* a : menu->actions())
                    if (a->text() == title)
                        return a;
        return nullptr;
    }

    // Chooses the item and answers the modal dialog of type T that it opens with `answer`.
    template <typename T>
    bool chooseAndAnswer(QAction* item, const std::function<void(T&)>& answer)
    {
        bool answered = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && !answered) {
                answered = true;
                answer(*dialog);
            }
        });
        poll.start(20);
        item->trigger();
        return answered;
    }

    // Types the name into the save dialog's name field, as a user does (selectFile() leaves a field
    // that has the focus alone) with the file type `filter` chosen, and saves.
    static void saveAs(QFileDialog& dialog, const QString& name, int filter = 0)
    {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QStringLiteral("Kennenlernen-Auswertung.csv"));
        dialog.selectNameFilter(dialog.nameFilters().at(filter));
        field->setText(name);
        static_cast<QDialog&>(dialog).accept();
    }

    QtBackend backend;
    AppDelegate delegate { backend };
};

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_F(MenuExportTest, ExportWritesTheCsvOrThePdfChosenInTheSaveDialog)
{
    store(fiveParticipants());
    QAction* item = ablageItem(QStringLiteral("Auswertung exportieren…"));
    ASSERT_NE(item, nullptr);

    const std::string csv = folder.file("auswertung.csv");
    EXPECT_TRUE(chooseAndAnswer<QFileDialog>(item, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.path.string());
        saveAs(dialog, QStringLiteral("auswertung.csv"));
    }));
    EXPECT_EQ(programtest::readFile(csv), rankingCsv(rankParticipants(fiveParticipants())));
    EXPECT_EQ(modeOf(csv), 0600u);

    // The ending chooses the type; a name without one gets that of the chosen type.
    EXPECT_TRUE(chooseAndAnswer<QFileDialog>(item, [&](QFileDialog& dialog) {
        saveAs(dialog, QStringLiteral("karten"), 1);
    }));
    EXPECT_TRUE(chooseAndAnswer<QFileDialog>(item, [&](QFileDialog& dialog) {
        saveAs(dialog, QStringLiteral("auswertung.pdf"));
    }));
    EXPECT_EQ(programtest::readFile(folder.file("auswertung.pdf")).substr(0, 5), "%PDF-");
    EXPECT_TRUE(chooseAndAnswer<QFileDialog>(item, [&](QFileDialog& dialog) {
        saveAs(dialog, QStringLiteral("tabelle"));
    }));
    EXPECT_EQ(programtest::readFile(folder.file("tabelle.csv")), programtest::readFile(csv));
    const std::string pdf = folder.file("karten.pdf");
    EXPECT_EQ(programtest::readFile(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(modeOf(pdf), 0600u);
    EXPECT_NE(pdfText(pdf, 1).find("Ihre Empfehlungen für Anna Berg"), std::string::npos);
}

TEST_F(MenuExportTest, TheExportDialogSpeaksGermanWithQtsTranslationsInstalledAsAtStart)
{
    ASSERT_TRUE(installQtTranslations(qtApplication()));
    store(fiveParticipants());
    QStringList buttons;
    QStringList labels;
    EXPECT_TRUE(chooseAndAnswer<QFileDialog>(ablageItem(QStringLiteral("Auswertung exportieren…")),
                                             [&](QFileDialog& dialog) {
                                                 for (const QPushButton* button : dialog.findChildren<QPushButton*>())
                                                     if (button->isVisible())
                                                         buttons << button->text();
                                                 for (const QLabel* label : dialog.findChildren<QLabel*>())
                                                     if (label->isVisible() && !label->text().isEmpty())
                                                         labels << label->text();
                                                 dialog.reject();
                                             }));
    const std::string seen = (buttons.join(u'|') + QStringLiteral(" / ") + labels.join(u'|')).toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("S&peichern"))) << seen;
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << seen;
    EXPECT_TRUE(labels.contains(QStringLiteral("Suchen in:"))) << seen;
    EXPECT_TRUE(labels.contains(QStringLiteral("Datei&name:"))) << seen;
    EXPECT_TRUE(labels.contains(QStringLiteral("Dateien des Typs:"))) << seen;
    for (const char* english : { "&Save", "Cancel", "File &name:", "Files of type:", "Look in:" })
        EXPECT_FALSE(buttons.contains(QLatin1String(english)) || labels.contains(QLatin1String(english)))
            << english << ": " << seen;
}

TEST_F(MenuExportTest, WithTooFewParticipantsTheMenuSaysWhyAndAsksForNoFile)
{
    store({ { three::kAnnaName, three::kAnnaAnswers } });
    for (const QString& title : { QStringLiteral("Auswertung exportieren…"), QStringLiteral("Drucken…") }) {
        std::string said;
        EXPECT_TRUE(chooseAndAnswer<QMessageBox>(ablageItem(title), [&](QMessageBox& box) {
            said = box.text().toStdString();
            box.accept();
        })) << title.toStdString();
        EXPECT_EQ(said, kTooFewParticipants);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 0);
}

TEST_F(MenuExportTest, PrintingSendsTheCardsThroughThePrintDialog)
{
    store(fiveParticipants());
    QAction* item = ablageItem(QStringLiteral("Drucken…"));
    ASSERT_NE(item, nullptr);
    const std::string path = folder.file("gedruckt.pdf");
    EXPECT_TRUE(chooseAndAnswer<QPrintDialog>(item, [&](QPrintDialog& dialog) {
        // As the user would: the printer "Print to File (PDF)" and a file name.
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
        auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(printers && fileName);
        printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
        fileName->setText(QString::fromStdString(path));
        static_cast<QDialog&>(dialog).accept();
    }));
    ASSERT_EQ(pdfPages(path), 3);
    EXPECT_NE(cardText(path, 1, 2).find("Ihre Empfehlungen für Carl Dorn 1. Anna Berg 62 Punkte"), std::string::npos)
        << cardText(path, 1, 2);
    EXPECT_EQ(modeOf(path), 0600u);
}

} // namespace
