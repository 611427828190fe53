// The results that leave the screen, in the shell: the match cards as PDF (read back with pdftotext,
// looked at with pdftoppm), the menu's export through its save dialog and the printing through the
// print dialog, on the offscreen platform.
#include "app/program/event_files.h"
#include "app/program/event_details.h"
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
#include "tests/support/command_output.h"
#include "tests/support/qt_support.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QLineEdit>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <sys/stat.h>

namespace {

using platform::qt::QtBackend;

using programtest::commandOutput;

// The text pdftotext finds in a rectangle of a page (points from the top left), white space folded.
std::string pdfText(const std::string& path, int page, int x = 0, int y = 0, int width = 596, int height = 842)
{
    const std::string text = commandOutput("pdftotext -q -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page)
                                 + " -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W "
                                 + std::to_string(width) + " -H " + std::to_string(height) + " '" + path + "' -");
    return QString::fromStdString(text).simplified().toStdString();
}

int pdfPages(const std::string& path)
{
    const std::string info = commandOutput("pdfinfo '" + path + "'");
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

class ExportTest : public ::testing::Test {
protected:
    ExportTest() { qtApplication(); }
    programtest::TempFolder folder;
};

const CardEvent kEvent { QStringLiteral("Sommerfest im Gemeindehaus"), QDate(2027, 6, 14) };
const std::string kEventLine = "Sommerfest im Gemeindehaus · Montag, 14. Juni 2027";

// The grade of a score, worked out here: the share of every listed pair of the evening (every line
// of every list) that scores less.
std::string expectedGrade(const Ranking& ranking, std::int64_t score)
{
    std::size_t pairs = 0;
    std::size_t better = 0;
    for (const auto& list : ranking.Lists)
        for (const RankedPartner& partner : list) {
            ++pairs;
            better += partner.Score < score;
        }
    const double share = static_cast<double>(better) / static_cast<double>(pairs);
    return share < 0.10 ? "passt sehr gut" : share < 0.35 ? "passt gut" : "passt";
}

// The reasons, worked out here from the answer strings and the evaluation's score parts.
std::string expectedReasons(const std::string& a, const std::string& b)
{
    int similar = 0;
    for (std::size_t p = 20; p < 58; ++p)
        similar += std::abs(a[p] - b[p]) <= 1;
    std::string text = "ähnliche Antworten bei " + std::to_string(similar) + " von 38 Aussagen";
    const std::string first = a.substr(0, 8);
    const std::string second = b.substr(0, 8);
    const std::string& earlier = std::min(first, second);
    const std::string& later = std::max(first, second);
    const int years = std::stoi(later.substr(0, 4)) - std::stoi(earlier.substr(0, 4)) - (later.substr(4) < earlier.substr(4));
    text += years == 0 ? ", Altersunterschied unter einem Jahr"
        : years == 1   ? ", Altersunterschied 1 Jahr"
                       : ", Altersunterschied " + std::to_string(years) + " Jahre";
    const ScoreParts parts = matchScore(matchProfile(a), matchProfile(b));
    if (parts.H <= 5 && parts.W <= 5)
        text += ", Größe und Gewicht passen";
    else if (parts.H <= 5)
        text += ", Größe passt";
    else if (parts.W <= 5)
        text += ", Gewicht passt";
    return text;
}

// What participant i's card says from its heading to the end of its partners, worked out here.
std::string expectedCard(const std::vector<Participant>& participants, const Ranking& ranking, std::size_t i)
{
    std::string card = "Ihre Empfehlungen für " + participants[i].Name;
    const std::vector<RankedPartner> chosen = recommendations(ranking.Lists[i]);
    if (chosen.empty())
        return card + " Heute war leider niemand dabei";
    const bool mixed = chosen.front().Mutual && !chosen.back().Mutual;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        if (mixed && (k == 0 || chosen[k].Mutual != chosen[k - 1].Mutual))
            card += chosen[k].Mutual ? " Beruht auf Gegenseitigkeit:"
                                     : " Passt zu Ihren Wünschen, aber nicht ganz umgekehrt:";
        const std::size_t j = chosen[k].Partner;
        card.append(" ").append(std::to_string(k + 1)).append(". ").append(participants[j].Name).append(" ")
            .append(expectedGrade(ranking, chosen[k].Score)).append(" ")
            .append(expectedReasons(participants[i].Answers, participants[j].Answers));
    }
    if (!mixed) {
        const bool one = chosen.size() == 1;
        card += chosen.front().Mutual
            ? (one ? " Die Empfehlung beruht auf Gegenseitigkeit." : " Alle Empfehlungen beruhen auf Gegenseitigkeit.")
            : (one ? " Die Empfehlung passt zu Ihren Wünschen, aber nicht ganz umgekehrt."
                   : " Die Empfehlungen passen zu Ihren Wünschen, aber nicht ganz umgekehrt.");
    }
    return card + " Treffpunkt:";
}

// An evening of random answers: valid digits everywhere, names with umlauts.
std::vector<Participant> randomEvening(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    auto digit = [&](int low, int high) { return static_cast<char>('0' + std::uniform_int_distribution(low, high)(random)); };
    auto number = [&](int low, int high, int width) {
        std::string text = std::to_string(std::uniform_int_distribution(low, high)(random));
        return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
    };
    const char* first[] = { "Anna", "Jörg", "Zoë", "Bernd", "Käthe", "Ulf", "Marie", "Sören" };
    const char* last[] = { "Müßig", "Öztürk", "Berg", "Weiß", "Ångström", "Dorn", "Schäfer" };
    std::vector<Participant> participants;
    for (std::size_t k = 0; k < count; ++k) {
        std::string answers = number(1950, 2005, 4) + number(1, 12, 2) + number(1, 28, 2) + digit(0, 1) + digit(1, 5)
            + digit(1, 4) + number(150, 200, 3) + number(45, 110, 3) + digit(1, 5) + digit(1, 5) + digit(1, 8);
        for (int s = 0; s < 38; ++s)
            answers += digit(1, 5);
        answers += std::string { digit(0, 1), random() % 4 == 0 ? '1' : '0', random() % 4 == 0 ? '0' : '1' };
        participants.push_back({ std::string(first[k % 8]) + " " + last[(k / 8) % 7] + " " + std::to_string(k), answers });
    }
    return participants;
}

TEST_F(ExportTest, EveryCardSaysGradeAndReasonsAsRebuiltFromTheRanking)
{
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Participant> participants = randomEvening(40, seed);
    const MatchEvening evening(participants);
    const std::string path = folder.file("karten.pdf");
    programtest::writeFile(path, matchCardsPdf(CardSet::all(evening, kEvent, false)).toStdString());
    ASSERT_EQ(pdfPages(path), 10);
    for (std::size_t i = 0; i < participants.size(); ++i) {
        const std::string card = cardText(path, static_cast<int>(i / 4) + 1, static_cast<int>(i % 4));
        EXPECT_EQ(card.rfind(kEventLine + " ", 0), 0u) << card;
        EXPECT_NE(card.find(expectedCard(participants, evening.Ranked, i)), std::string::npos)
            << expectedCard(participants, evening.Ranked, i) << "\nin: " << card;
        // Points are for the organisers.
        EXPECT_EQ(card.find("Punkt"), std::string::npos) << card;
    }
}

TEST_F(ExportTest, ReasonsAsWorkedOutByHandAndMutualSaidOnce)
{
    const MatchEvening evening(fiveParticipants());
    const std::string path = folder.file("karten.pdf");
    programtest::writeFile(path, matchCardsPdf(CardSet::all(evening, {}, false)).toStdString());
    // Two pages of cards, no overview unless asked.
    ASSERT_EQ(pdfPages(path), 2);
    // Anna (3 April 1985, every statement 3) and Jörg (1 January 1980, every statement 3): 5 full
    // years, H 3; W 7 is more than fits. Carl (29 February 2000, every statement 4): 14 years, H 1, W 12.
    const std::string anna = cardText(path, 1, 0);
    EXPECT_EQ(anna.rfind("Das Kennenlernen Ihre Empfehlungen für Anna Berg 1. Jörg Müßig", 0), 0u) << anna;
    EXPECT_NE(anna.find("ähnliche Antworten bei 38 von 38 Aussagen, Altersunterschied 5 Jahre, Größe passt 2. Carl Dorn"),
              std::string::npos)
        << anna;
    EXPECT_NE(anna.find("ähnliche Antworten bei 38 von 38 Aussagen, Altersunterschied 14 Jahre, Größe passt "
                        "Alle Empfehlungen beruhen auf Gegenseitigkeit. Treffpunkt:"),
              std::string::npos)
        << anna;
    // Said once, not on every line.
    EXPECT_EQ(anna.find("Gegenseitigkeit"), anna.rfind("Gegenseitigkeit"));
    EXPECT_EQ(anna.find("gegenseitig"), std::string::npos);
    // Bernd has Anna, who does not want a married man, and Nur Fünf, who wants religion 5.
    EXPECT_NE(cardText(path, 1, 1).find("Die Empfehlungen passen zu Ihren Wünschen, aber nicht ganz umgekehrt."),
              std::string::npos);
    // Carl: Anna and Jörg are mutual, Nur Fünf (who wants religion 5) is not: each group says it once.
    const std::string carl = cardText(path, 1, 2);
    EXPECT_NE(carl.find("Beruht auf Gegenseitigkeit: 1. Anna Berg"), std::string::npos) << carl;
    EXPECT_NE(carl.find("Passt zu Ihren Wünschen, aber nicht ganz umgekehrt: 3. Nur Fünf"), std::string::npos)
        << carl;
    EXPECT_NE(cardText(path, 1, 3).find("Heute war leider niemand dabei"), std::string::npos);
    // Every grade has a line of its own under the name, and the footer says what the grades mean.
    EXPECT_NE(anna.find("„passt sehr gut“: unter den besten 10 % aller Paare des Abends, „passt gut“: unter den "
                        "besten 35 %."),
              std::string::npos)
        << anna;
}

TEST_F(ExportTest, OverviewListsEveryoneWithPointsUnderTheEventAndAsksForFoldedCards)
{
    const MatchEvening evening(fiveParticipants());
    const std::string path = folder.file("uebersicht.pdf");
    programtest::writeFile(path, matchCardsPdf({ &evening, kEvent, {}, true }).toStdString());
    ASSERT_EQ(pdfPages(path), 1);
    const std::string overview = pdfText(path, 1);
    for (const std::string& expected :
         { std::string("Übersicht für die Veranstalter ") + kEventLine, std::string("personenbezogene Daten"),
           std::string("gefaltet"), std::string("5 Teilnehmer, davon 1 ohne Empfehlung"),
           std::string("Anna Berg Jörg Müßig (52 Punkte); Carl Dorn (62 Punkte)"),
           std::string("Bernd Christ Anna Berg (101 Punkte, einseitig)"), std::string("Nur Fünf – keine Empfehlung –"),
           std::string("Ohne Empfehlung (1) Nur Fünf") })
        EXPECT_NE(overview.find(expected), std::string::npos) << expected << " in: " << overview;
    EXPECT_EQ(overview.find("Ihre Empfehlungen"), std::string::npos);
    // Names and scores only: no answer string reaches either document.
    programtest::writeFile(folder.file("karten.pdf"), matchCardsPdf(CardSet::all(evening, kEvent, true)).toStdString());
    const std::string all = programtest::pdfText(path) + programtest::pdfText(folder.file("karten.pdf"));
    for (const Participant& p : fiveParticipants())
        EXPECT_EQ(all.find(p.Answers.substr(20, 20)), std::string::npos);
}

TEST_F(ExportTest, CardPagesShowCutMarksAndStayBlankWhereNoCardIs)
{
    const MatchEvening evening(fiveParticipants());
    const std::string path = folder.file("karten.pdf");
    programtest::writeFile(path, matchCardsPdf(CardSet::all(evening, kEvent, false)).toStdString());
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
        // A folder of its own: opening the data file leaves its lock and presence files beside it,
        // and the event is remembered there.
        DataFilePath = dataFolder.file("Kennenlernen-Daten.txt");
        if (ParticipantTable < 0)
            SetUpQuestionnaire();
        // The print module beside the built program.
        platform::setBundlePathForTesting(KL_BUNDLE_DIR);
    }
    ~MenuExportTest() override
    {
        platform::setBundlePathForTesting({});
        platform::setBackend(nullptr);
    }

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
            if (menu->title() == QLatin1String("&Ablage"))
                for (QAction* a : menu->actions())
                    if (QString(a->text()).remove(QLatin1Char('&')) == title)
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

    // Chooses the item and hands every modal dialog it opens, one after the other, to `answer`;
    // returns how many there were.
    int chooseAndAnswerEach(QAction* item, const std::function<void(QWidget&)>& answer)
    {
        std::vector<QPointer<QWidget>> answered;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || std::find(answered.begin(), answered.end(), dialog) != answered.end())
                return;
            answered.emplace_back(dialog);
            answer(*dialog);
        });
        poll.start(20);
        item->trigger();
        return static_cast<int>(answered.size());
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

// The event and the overview's box, as a user fills them in; the fields hold what was remembered.
struct CardOptions {
    std::optional<CardEvent> event; // left as shown when not given
    bool overview { false };
    CardEvent shown {};
    bool overviewShown { true };
    void answer(QDialog& dialog)
    {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("eventName"));
        auto* date = dialog.findChild<QDateEdit*>(QStringLiteral("eventDate"));
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("overviewBox"));
        ASSERT_TRUE(name && date && box);
        shown = { name->text(), date->date() };
        overviewShown = box->isChecked();
        if (event) {
            name->setText(event->Name);
            date->setDate(event->Date);
        }
        box->setChecked(overview);
        dialog.accept();
    }
};

TEST_F(MenuExportTest, ExportWritesTheCsvOrThePdfChosenInTheSaveDialog)
{
    store(fiveParticipants());
    QAction* item = ablageItem(QStringLiteral("Auswertung exportieren…"));
    ASSERT_NE(item, nullptr);

    const std::string csv = folder.file("auswertung.csv");
    // The first export of the event starts beside its data file; the organiser goes elsewhere.
    EXPECT_TRUE(chooseAndAnswer<QFileDialog>(item, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), dataFolder.path.string());
        dialog.setDirectory(QString::fromStdString(folder.path.string()));
        saveAs(dialog, QStringLiteral("auswertung.csv"));
    }));
    EXPECT_EQ(programtest::readFile(csv), rankingCsv(rankParticipants(fiveParticipants())));
    EXPECT_EQ(modeOf(csv), 0600u);
    // Listed for erasing with the event.
    bool listed = false;
    for (const EventFile& file : eventFiles(DataFilePath))
        listed = listed || (file.Path == csv && file.KeptBecause.empty());
    EXPECT_TRUE(listed);
    // The next one starts where the last one went.
    EXPECT_TRUE(chooseAndAnswer<QFileDialog>(item, [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), folder.path.string());
        dialog.reject();
    }));

    // The ending chooses the type; a name without one gets that of the chosen type. A PDF asks for
    // the event and the overview, which then is a file of its own.
    const auto exportPdf = [&](const QString& name, int filter, CardOptions& options) {
        return chooseAndAnswerEach(item, [&](QWidget& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog))
                saveAs(*files, name, filter);
            else if (dialog.objectName() == QLatin1String("cardOptionsDialog"))
                options.answer(static_cast<QDialog&>(dialog));
            else
                ADD_FAILURE() << dialog.objectName().toStdString();
        });
    };
    CardOptions first { kEvent, true };
    EXPECT_EQ(exportPdf(QStringLiteral("karten"), 1, first), 2);
    EXPECT_FALSE(first.overviewShown);
    const std::string pdf = folder.file("karten.pdf");
    EXPECT_EQ(programtest::readFile(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(modeOf(pdf), 0600u);
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(cardText(pdf, 1, 0).rfind(kEventLine + " Ihre Empfehlungen für Anna Berg", 0), 0u) << cardText(pdf, 1, 0);
    const std::string overview = folder.file("karten-Übersicht.pdf");
    EXPECT_EQ(modeOf(overview), 0600u);
    EXPECT_EQ(pdfText(overview, 1).rfind("Übersicht für die Veranstalter " + kEventLine, 0), 0u);

    // The event is remembered for the data file; the overview's box starts unticked again.
    CardOptions second;
    EXPECT_EQ(exportPdf(QStringLiteral("auswertung.pdf"), 0, second), 2);
    EXPECT_EQ(second.shown.Name, kEvent.Name);
    EXPECT_EQ(second.shown.Date, kEvent.Date);
    EXPECT_FALSE(second.overviewShown);
    EXPECT_EQ(cardText(folder.file("auswertung.pdf"), 1, 0).rfind(kEventLine, 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder.file("auswertung-Übersicht.pdf")));
    EXPECT_EQ(rememberedEvent(DataFilePath), eventDetails(kEvent));

    EXPECT_TRUE(chooseAndAnswer<QFileDialog>(item, [&](QFileDialog& dialog) {
        saveAs(dialog, QStringLiteral("tabelle"));
    }));
    EXPECT_EQ(programtest::readFile(folder.file("tabelle.csv")), programtest::readFile(csv));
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

// The print dialog, known by its class: this test does not link the print support, which the program
// loads at its first print.
QDialog* asPrintDialog(QWidget* widget)
{
    return widget && widget->inherits("QPrintDialog") ? qobject_cast<QDialog*>(widget) : nullptr;
}

// Sets the print dialog to print into `path` (the printer "Print to File (PDF)"), as a user would.
void printToFile(QDialog& dialog, const std::string& path)
{
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_TRUE(printers && fileName);
    printers->setCurrentIndex(printers->findText(QStringLiteral("PDF"), Qt::MatchContains));
    fileName->setText(QString::fromStdString(path));
}

TEST_F(MenuExportTest, PrintingKeepsThePageRangeTheCopiesAndTheOverviewsBox)
{
    store(fiveParticipants());
    QAction* item = ablageItem(QStringLiteral("Drucken…"));
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* what;
        bool overview;
        int from, to; // 0: every page
        int copies;
        bool collate;
        std::vector<std::string> printed; // what each printed page begins with
    };
    const std::string anna = kEventLine + " Ihre Empfehlungen für Anna Berg";
    const std::string jörg = kEventLine + " Ihre Empfehlungen für Jörg Müßig";
    const std::string overview = "Übersicht für die";
    const Case cases[] = {
        { "every page, the overview not ticked", false, 0, 0, 1, true, { anna, jörg } },
        { "the overview ticked", true, 0, 0, 1, true, { anna, jörg, overview } },
        { "pages 3 to 3", true, 3, 3, 1, true, { overview } },
        { "pages 1 to 2, two copies collated", true, 1, 2, 2, true, { anna, jörg, anna, jörg } },
        { "two copies, not collated", false, 0, 0, 2, false, { anna, anna, jörg, jörg } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file(std::string(c.what) + ".pdf");
        CardOptions options { kEvent, c.overview };
        const int dialogs = chooseAndAnswerEach(item, [&](QWidget& dialog) {
            if (dialog.objectName() == QLatin1String("cardOptionsDialog"))
                return options.answer(static_cast<QDialog&>(dialog));
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                ADD_FAILURE() << box->text().toStdString();
                return box->reject();
            }
            QDialog* print = asPrintDialog(&dialog);
            ASSERT_NE(print, nullptr) << dialog.objectName().toStdString();
            printToFile(*print, path);
            if (c.from > 0) {
                auto* range = print->findChild<QRadioButton*>(QStringLiteral("printRange"));
                auto* from = print->findChild<QSpinBox*>(QStringLiteral("from"));
                auto* to = print->findChild<QSpinBox*>(QStringLiteral("to"));
                ASSERT_TRUE(range && from && to);
                range->setChecked(true);
                from->setValue(c.from);
                to->setValue(c.to);
            }
            auto* copies = print->findChild<QSpinBox*>(QStringLiteral("copies"));
            auto* collate = print->findChild<QCheckBox*>(QStringLiteral("collate"));
            ASSERT_TRUE(copies && collate);
            copies->setValue(c.copies);
            collate->setChecked(c.collate);
            // Accepted from the event loop: a message box it opens is answered by the next poll.
            QTimer::singleShot(0, print, [print] { static_cast<QDialog&>(*print).accept(); });
        });
        EXPECT_EQ(dialogs, 2);
        EXPECT_FALSE(options.overviewShown);
        ASSERT_EQ(pdfPages(path), static_cast<int>(c.printed.size()));
        for (std::size_t page = 0; page < c.printed.size(); ++page) {
            const std::string first = cardText(path, static_cast<int>(page) + 1, 0);
            EXPECT_EQ(first.rfind(c.printed[page], 0), 0u) << first;
        }
        EXPECT_EQ(modeOf(path), 0600u);
    }
}

TEST_F(MenuExportTest, OneCardIsPrintedAloneUnderTheRememberedEvent)
{
    store(fiveParticipants());
    ASSERT_EQ(rememberEvent(DataFilePath, eventDetails(kEvent)), 0);
    const std::string path = folder.file("karte.pdf");
    QTimer poll;
    bool answered = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QDialog* dialog = asPrintDialog(QApplication::activeModalWidget()); dialog && !answered) {
            answered = true;
            // Printing into a file starts beside the event's data file.
            if (auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) {
                EXPECT_EQ(fileName->text().toStdString(), dataFolder.file("Kennenlernen-Karten.pdf"));
            }
            printToFile(*dialog, path);
            dialog->accept();
        }
    });
    poll.start(20);
    // The print support comes with the first print, not with the program.
    EXPECT_FALSE(mappedIntoThisProcess("/libQt6PrintSupport.so"));
    // The name as the store compares names.
    printParticipantCardWithDialog(nullptr, "carl dorn");
    ASSERT_TRUE(answered);
    EXPECT_TRUE(mappedIntoThisProcess("/libQt6PrintSupport.so"));
    ASSERT_EQ(pdfPages(path), 1);
    const std::string text = pdfText(path, 1);
    EXPECT_EQ(text.rfind(kEventLine + " Ihre Empfehlungen für Carl Dorn", 0), 0u) << text;
    EXPECT_EQ(text.find("Ihre Empfehlungen"), text.rfind("Ihre Empfehlungen")) << text;
    EXPECT_EQ(modeOf(path), 0600u);
}

// A bundle without its print module: printing says why and prints nothing; the export's PDF does
// not need the module.
TEST_F(MenuExportTest, WithoutThePrintModulePrintingSaysSoAndTheExportStillWorks)
{
    store(fiveParticipants());
    const programtest::TempFolder bundle;
    platform::setBundlePathForTesting(bundle.path.string());
    QString said;
    whenModalOpen<QMessageBox>([&](QMessageBox& box) {
        said = box.text();
        box.accept();
    });
    static QStringList logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; });
    printParticipantCardWithDialog(nullptr, "carl dorn");
    qInstallMessageHandler(previous);
    EXPECT_EQ(said, QStringLiteral("Drucken ist nicht möglich: die Druckunterstützung des Programms fehlt."));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("print: No print module ("))) << logged[0].toStdString();
    EXPECT_FALSE(mappedIntoThisProcess("/libQt6PrintSupport.so"));

    const std::string pdf = exportBytes(fiveParticipants(), ExportFormat::Pdf, kEvent);
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
}

} // namespace
