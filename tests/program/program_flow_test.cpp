// The program on its real program thread, driven by keys through the key queue: the command loop,
// the list, the entry's rules, the saving and the whole run from three entries to the evaluation.
#include "app/program/entry_progress.h"
#include "tests/program/program_run.h"
#include "tests/program/statement_texts.h"
#include "tests/support/stored_file.h"
#include "tests/support/three_participants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using programtest::Answers;
using programtest::ProgramRun;
using programtest::questionnaireKeys;
using programtest::kFileHead;
using programtest::readFile;
using programtest::record;
using programtest::TempFolder;
using programtest::writeFile;

// The command loop prints this prompt again after L and S, so finding it tells the tests that the
// program waits for a command. The list tests also use it to mark the lines above and below a
// list.
const std::string kCommandPrompt = "<Esc> für Ende, <Return> für weiter, <L> für Liste, <S> für Structure";
// Puts right in column 40: "Anna Berg" has 9 bytes and gets 30 blanks. The padding counts bytes,
// so left must be plain ASCII to line up, and must not be longer than 39 bytes, or the subtraction
// wraps around to a huge length.
std::string column40(const std::string& left, const std::string& right)
{
    return left + std::string(39 - left.size(), ' ') + right;
}

// These are the keys a participant types, not the stored form: the program adds leading zeros and
// drops ignored keys. Carl's month 2 is stored as 02 and his weight 80 as 080, and of his last
// keys "1700" the file keeps 100.
const Answers kAnna { "Anna", "Berg", "1985", "4", "3", "1", "2", "1", "168", "59", "2", "3", "4",
                      std::string(38, '3'), "011" };
// "9" is ignored at the sex question and "x" counts as man.
const Answers kBernd { "Bernd", "Christ", "1980", "1", "1", "9x", "2", "1", "180", "75", "5", "4", "1",
                       std::string(10, '1') + std::string(28, '3'), "101" };
// "7" is ignored at the second wish.
const Answers kCarl { "Carl", "Dorn", "2000", "2", "29", "0", "2", "3", "175", "80", "2", "2", "2",
                      std::string(38, '4'), "1700" };

// The index is an int so that callers can add line offsets to it and test for -1. Starting at from
// lets a test skip an earlier prompt that is still on the screen.
int lineIndex(const std::vector<std::string>& lines, const std::string& text, int from = 0)
{
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].find(text) != std::string::npos)
            return i;
    return -1;
}

// Searches the whole screen as one text with line breaks, so the text looked for may run over
// several lines and can pin the empty lines between them.
bool onScreen(const ProgramRun& run, const std::string& text)
{
    return run.screen().find(text) != std::string::npos;
}

TEST(ProgramFlow, TitleScreenAndCommandKeys)
{
    TempFolder folder;
    const std::string content = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers) +
                                record(2, three::kBerndName, three::kBerndAnswers) +
                                record(3, three::kCarlName, three::kCarlAnswers);
    writeFile(folder.file(), content);
    ProgramRun run(folder.file(), folder.path.string());
    // The program runs on its own thread and takes the keys from a queue. Each look at the screen
    // or the file therefore comes after settle(), which must succeed, or the test would race with
    // the program.
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screenLine(1).find("Das Kennenlernen"), 0u) << run.screen();
    EXPECT_EQ(run.screenLine(3), "Dieses Programm sucht unter den Teilnehmern zu Jedem den passenden Partner aus.");
    EXPECT_EQ(run.screenLine(14), "die Antworten werden nicht auf dem Bildschirm erscheinen.");
    // The data file is named below the introduction, in every case.
    EXPECT_EQ(run.screenLine(16), "Datendatei: " + folder.file());
    EXPECT_EQ(run.screenLine(18), kCommandPrompt);

    const std::string before = run.screen();
    run.type("x7");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screen(), before) << "other keys print nothing";

    run.type("L");
    ASSERT_TRUE(run.settle());
    std::vector<std::string> lines = run.screenLines();
    const int list = lineIndex(lines, "Anna Berg");
    ASSERT_GE(list, 0) << run.screen();
    EXPECT_EQ(lines[list], column40("Anna Berg", "Bernd Christ"));
    EXPECT_EQ(lines[list + 1], "Carl Dorn");
    EXPECT_EQ(lines[list + 2], "");
    EXPECT_EQ(lines[list + 3], kCommandPrompt);

    run.type("S");
    ASSERT_TRUE(run.settle());
    lines = run.screenLines();
    const int layout = lineIndex(lines, "Table 0 ::::::::: Kennenlernen");
    ASSERT_GE(layout, 0) << run.screen();
    EXPECT_EQ(lines[layout + 1], "Field 0         : String  : Name");
    EXPECT_EQ(lines[layout + 2], "Field 1         : String  : Attribute");
    EXPECT_EQ(lineIndex(lines, kCommandPrompt, layout), layout + 4);

    run.type("\x1b");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(run.ended());
    EXPECT_TRUE(onScreen(run, "(Programm Ende)"));
    EXPECT_FALSE(onScreen(run, "Teilnehmer eingeben"));
    EXPECT_EQ(readFile(folder.file()), content);
}

struct ListCase {
    const char* name;
    std::string records;
    std::vector<std::string> expected; // the lines after the command prompt, up to the next prompt
};

// googletest finds this overload by argument-dependent lookup and prints the case by its name;
// otherwise a failure would show the struct's raw bytes.
void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramList : public testing::TestWithParam<ListCase> { };

TEST_P(ProgramList, NamesInTwoColumnsAndAnEmptyLine)
{
    TempFolder folder;
    writeFile(folder.file(), kFileHead + GetParam().records);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("l");
    ASSERT_TRUE(run.settle());
    const std::vector<std::string> lines = run.screenLines();
    const int first = lineIndex(lines, kCommandPrompt);
    ASSERT_GE(first, 0);
    // The prompt is followed by one empty line, so the list starts two lines below it. The
    // expected lines end with the next prompt: for "two" three lines are compared, and a name too
    // many would push the prompt out of place.
    const std::vector<std::string> listed(lines.begin() + first + 2,
                                          lines.begin() + first + 2 + static_cast<int>(GetParam().expected.size()));
    EXPECT_EQ(listed, GetParam().expected) << run.screen();
    EXPECT_EQ(lines[first + 1], "");
}

// The lambda turns the case name into the last part of the test's name, so it may hold only
// letters, digits and underscores and must be unique. The umlauts in the second case stand in the
// right column, where column40 does not count them.
INSTANTIATE_TEST_SUITE_P(
    Counts, ProgramList,
    testing::Values(
        ListCase { "none", "", { "Es sind keine Teilnehmer vorhanden.", "", kCommandPrompt } },
        ListCase { "two",
                   record(1, "Anna Berg", three::kAnnaAnswers) + record(2, "Jörg Öztürk", three::kBerndAnswers),
                   { column40("Anna Berg", "Jörg Öztürk"), "", kCommandPrompt } }),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(ProgramEntry, NameLimits)
{
    TempFolder folder;
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("\r");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Bitte den 1. Teilnehmer eingeben.")) << run.screen();
    run.type("\rA\r");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screenLine(4), "Vorname :");
    EXPECT_EQ(run.screenLine(5), "") << "one letter is asked again without a message";
    EXPECT_EQ(run.cursorLine(), 4);

    // 16 letters are one too many; the 15 typed next are just accepted. The last name is tested
    // the same way with 21 and 20 letters.
    run.type("Maximilianusbert\r");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screenLine(4), "Vorname :");
    // The field's line end, then one more: the message starts two lines below the prompt.
    EXPECT_EQ(run.screenLine(6), "Ihr Vorname ist zu lang: Er soll max. 15 Buchstaben lang sein.");
    EXPECT_EQ(run.screenLine(7), "Bitte kürzen Sie ihn sinnvoll ab! Dabei keinen Punkt verwenden!");

    run.type("Maximilianusber\r");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screenLine(5), "Nachname:") << run.screen();
    EXPECT_EQ(run.screenLine(6), "") << "the first name's messages are cleared";
    run.type("Abcdefghijklmnopqrstu\r");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screenLine(7), "Ihr Nachname ist zu lang: Er soll max. 20 Buchstaben lang sein.");
    run.type("Abcdefghijklmnopqrst\r");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Eingabe des Geburtsjahres (JJJJ):")) << run.screen();

    Answers rest = kAnna;
    // Both names are already accepted, so the keys continue from the birth year. The final n
    // answers the question about changes with no, which saves the entry.
    const std::string keys = questionnaireKeys(rest);
    run.type(keys.substr(keys.find("1985")) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(readFile(folder.file()),
              kFileHead + record(1, "Maximilianusber Abcdefghijklmnopqrst", three::kAnnaAnswers));
}

TEST(ProgramEntry, BirthDaysAndLeadingZeros)
{
    TempFolder folder;
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("\r");
    struct Case {
        std::string year, month, refusedDay, acceptedDay, stored;
    };
    // 1900 can be divided by 100 but not by 400 and has no 29 February; 2000 can be divided by 400
    // and has one. 2001 is an ordinary year, and April ends on the 30th.
    const Case cases[] = {
        { "1900", "2", "29", "28", "19000228" },
        { "2000", "2", "30", "29", "20000229" },
        { "2001", "2", "29", "28", "20010228" },
        { "2004", "4", "31", "30", "20040430" },
    };
    std::string expected = kFileHead;
    int number = 0;
    for (const Case& c : cases) {
        Answers answers = kBernd;
        answers.FirstName = "Teil";
        // The letters A to D keep the names apart; a repeated name would bring up the question
        // about the stored entry instead of the birth year.
        answers.LastName = "Nehmer" + std::string(1, static_cast<char>('A' + number));
        answers.Year = c.year;
        answers.Month = c.month;
        answers.Day = c.refusedDay;
        const std::string keys = questionnaireKeys(answers);
        // Finds the position just behind the refused day. Searching from the month on keeps an
        // earlier match out. For 2004 the search for "4" and Enter already stops at the end of the
        // year, but the day 31 still comes after it.
        const std::size_t afterDay = keys.find(c.refusedDay + "\r", keys.find(c.month + "\r")) + c.refusedDay.size() + 1;
        ASSERT_TRUE(run.settle());
        run.type("\r" + keys.substr(0, afterDay));
        ASSERT_TRUE(run.settle());
        // The refused day leaves the program at the day's question: the sex question has not
        // appeared and the cursor is back on the day's prompt. Only the accepted day lets the
        // remaining keys through.
        EXPECT_FALSE(onScreen(run, "Geben sie eine 1 ein")) << c.year << "-" << c.month << "-" << c.refusedDay;
        EXPECT_EQ(run.screenLine(static_cast<int>(run.cursorLine())), "Eingabe des Geburtstages    (TT):");
        run.type(c.acceptedDay + "\r" + keys.substr(afterDay) + "n");
        ++number;
        expected += record(number, answers.FirstName + " " + answers.LastName,
                           c.stored + three::kBerndAnswers.substr(8));
    }
    ASSERT_TRUE(run.settle());
    // Bernd's answers carry the month 01, day 01 and weight 075 with their leading zeros.
    EXPECT_EQ(readFile(folder.file()), expected);
}

TEST(ProgramEntry, OpinionsStayOffTheScreen)
{
    TempFolder folder;
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    const std::string keys = questionnaireKeys(kAnna);
    const std::size_t sex = keys.find("3\r") + 2; // after the birth day
    // One Enter leaves the command prompt and one the entry prompt; the keys then run up to and
    // including the sex key.
    run.type("\r\r" + keys.substr(0, sex + 1));
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screenLine(static_cast<int>(run.cursorLine())), "Ihre Religion:") << run.screen();
    EXPECT_EQ(lineIndex(run.screenLines(), "weiblich"), -1) << "the sex key is not shown";

    run.type(keys.substr(sex + 1, 1));
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "\nIhre Religion: 2\n\n1  Katholisch\n")) << run.screen();
    EXPECT_TRUE(onScreen(run, "5  Sonstige\n\nIhre Staatsangehörigkeit:\n")) << run.screen();

    // Up to the first rating: the statement on line 14, the key not shown.
    const std::size_t firstRating = keys.size() - 38 - 3;
    // The slice includes the first rating, because its length adds 1 to the distance; the screen
    // then shows the statement that follows, with nothing behind the prompt for the opinion.
    run.type(keys.substr(sex + 2, firstRating - sex - 2 + 1));
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screenLine(14), "Aussage: Ich mag Ausländer.") << run.screen();
    EXPECT_EQ(run.screenLine(16), "Ihre Meinung dazu:");
    EXPECT_EQ(run.screenLine(4), "Bewerten sie die folgenden Aussagen mit den Tasten 1 bis 5.");
}

TEST(ProgramEntry, EachStatementIsShownInItsTurn)
{
    TempFolder folder;
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    const std::string keys = questionnaireKeys(kAnna);
    // Anna's keys end with 38 ratings and three wishes, one key each, so the ratings start 41 keys
    // before the end. Carl would not do here: his wishes take four keys.
    const std::size_t firstRating = keys.size() - 38 - 3;
    run.type("\r\r" + keys.substr(0, firstRating));
    for (std::size_t k = 0; k < programtest::kStatementTexts.size(); ++k) {
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(run.screenLine(14), "Aussage: " + std::string(programtest::kStatementTexts[k]) + ".")
            << "statement " << k + 1 << "\n" << run.screen();
        run.type(keys.substr(firstRating + k, 1));
    }
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Der gewünschte Partner darf verheiratet sein?")) << run.screen();
}

TEST(ProgramEntry, StoredNameInOtherCase)
{
    TempFolder folder;
    const std::string content = kFileHead + record(1, "Anna Berg", three::kAnnaAnswers);
    writeFile(folder.file(), content);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("\r\ranna\rBERG\r");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Ihr Name ist bereits gespeichert.")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Soll die alte Eintragung geändert werden? (J/N)"));
    run.type("n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "(J/N) N"));
    EXPECT_TRUE(onScreen(run, "Dann tritt ein Anderer an Ihre Stelle.")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Bitte irgendeine Taste drücken"));
    run.type(" ");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Bitte den 2. Teilnehmer eingeben.")) << run.screen();
    EXPECT_EQ(readFile(folder.file()), content);

    Answers changed = kCarl;
    changed.FirstName = "anna";
    changed.LastName = "berg";
    const std::string keys = questionnaireKeys(changed);
    // Capturing has to start before the keys are typed and end after settle(), as the program's
    // thread writes the log line in between.
    testing::internal::CaptureStdout();
    // The j comes between the name and the birth year, where the program asks about the stored
    // entry. Adding 5 skips "berg" and its Enter, so the rest begins with the year.
    run.type("\ranna\rberg\rj" + keys.substr(keys.find("berg\r") + 5) + "n");
    ASSERT_TRUE(run.settle());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("KennenlernenInput: Record #1 für 'anna berg' wird geändert."), std::string::npos) << log;
    EXPECT_EQ(log.find(three::kCarlAnswers), std::string::npos) << "answers are never logged";
    // The change keeps the record's number 1 but takes the name as it was typed this time,
    // together with the new answers.
    EXPECT_EQ(readFile(folder.file()), kFileHead + record(1, "anna berg", three::kCarlAnswers));
    EXPECT_TRUE(onScreen(run, "Bitte den 2. Teilnehmer eingeben."));
}

// A name stored decomposed (e and a combining accent, as some systems write it) is the same person
// as the name typed with é; the file then keeps the name as it was typed here.
TEST(ProgramEntry, StoredNameInTheOtherUnicodeForm)
{
    TempFolder folder;
    writeFile(folder.file(), kFileHead + record(1, "Jose\xCC\x81 Berg", three::kAnnaAnswers));
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("\r\rJos\xC3\xA9\rBerg\r");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Ihr Name ist bereits gespeichert.")) << run.screen();
    Answers changed = kCarl;
    changed.FirstName = "Jos\xC3\xA9";
    changed.LastName = "Berg";
    const std::string keys = questionnaireKeys(changed);
    run.type("j" + keys.substr(keys.find("Berg\r") + 5) + "n");
    ASSERT_TRUE(run.settle());
    // The comparison is by bytes: C3 A9 is the single character é, where the file held e with CC
    // 81, so it would fail if the old spelling had stayed.
    EXPECT_EQ(readFile(folder.file()), kFileHead + record(1, "Jos\xC3\xA9 Berg", three::kCarlAnswers));
}

TEST(ProgramEntry, ChangesWantedStartsOverAndTheClipboardIsEmptiedWhileItIsOurs)
{
    TempFolder folder;
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    run.backend().setClipboardText("vorher");
    run.type("\r\r" + questionnaireKeys(kAnna));
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Änderungen erwünscht? (J/N)")) << run.screen();
    // Enter counts as yes at this question: the entry starts again with the first name, and
    // nothing has been written, not even an empty file.
    run.type("\r");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screenLine(4), "Vorname :") << run.screen();
    EXPECT_FALSE(fs::exists(folder.file()));

    // No leading Enter here, since the program already waits at the first name. Once this entry is
    // saved the clipboard has been emptied as well, because its text was set by this program.
    run.type(questionnaireKeys(kCarl) + "N");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(readFile(folder.file()), kFileHead + record(1, three::kCarlName, three::kCarlAnswers));
    EXPECT_EQ(run.backend().clipboardText(), "");

    // Another station's evaluation copied meanwhile is not ours to empty.
    run.backend().setClipboardTextFromOtherProgram("Kennenlernen Auswertung\n");
    run.type("\r" + questionnaireKeys(kAnna) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Bitte den 3. Teilnehmer eingeben.")) << run.screen();
    EXPECT_EQ(run.backend().clipboardText(), "Kennenlernen Auswertung\n");
}

TEST(ProgramEntry, AFailedSaveWaitsForWAndKeysTypedAheadCannotDismissIt)
{
    TempFolder folder;
    const fs::path missing = folder.path / "fehlt";
    const std::string path = (missing / "Kennenlernen-Daten.txt").string();
    ProgramRun run(path, folder.path.string());
    ASSERT_TRUE(run.settle());
    // Without its folder the file cannot be locked either: the station works alone, and says so.
    EXPECT_TRUE(onScreen(run, "Achtung: Die Datendatei kann hier nicht gesperrt werden.")) << run.screen();
    // The "n" of "Änderungen erwünscht?" typed twice, and more keys after it.
    run.type("\r\r" + questionnaireKeys(kAnna) + "nn \rxj");
    ASSERT_TRUE(run.settle());
    // None of the keys typed ahead is a W, so the message is still there after all of them are
    // used up.
    EXPECT_TRUE(onScreen(run, "Die Daten konnten nicht gespeichert werden!")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Datei: " + path));
    EXPECT_TRUE(onScreen(run, "Grund: Der Ordner der Datei existiert nicht."));
    EXPECT_TRUE(onScreen(run, "Noch nicht gespeichert: Anna Berg"));

    // W while the fault is still there tries again and fails again; other keys do nothing.
    run.type("w\r n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Die Daten konnten nicht gespeichert werden!")) << run.screen();
    EXPECT_FALSE(fs::exists(path));

    // With the folder there, W saves the pending entry without it being typed again, and the
    // program moves on to the next participant.
    fs::create_directory(missing);
    run.type("W");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Bitte den 2. Teilnehmer eingeben.")) << run.screen();
    EXPECT_EQ(readFile(path), kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers));
}

TEST(ProgramFlow, AnUnreadableDataFileIsNeverSavedOver)
{
    TempFolder folder;
    // A folder in the data file's place cannot be read, and even root cannot write a file over it.
    const fs::path blocked = folder.path / "Kennenlernen-Daten.txt";
    fs::create_directory(blocked);
    // The content keeps the folder from being removed like an empty one, and the last check of the
    // test looks for it.
    fs::create_directory(blocked / "inhalt");
    ProgramRun run(blocked.string(), folder.path.string());
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Die Datendatei kann nicht gelesen werden!")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Datei: " + blocked.string()));
    EXPECT_TRUE(onScreen(run, "Grund: Unter diesem Namen steht ein Ordner."));
    EXPECT_TRUE(onScreen(run, "<O> geht ohne Speichern weiter."));
    EXPECT_FALSE(onScreen(run, kCommandPrompt));

    // W reads again and asks again; O goes on, and the save refuses to write.
    run.type("xw");
    ASSERT_TRUE(run.settle());
    EXPECT_FALSE(onScreen(run, kCommandPrompt)) << run.screen();
    // O leads on to the command prompt, but the file stays unread, so the save after Anna's entry
    // is refused and the folder is left as it is.
    run.type("o");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, kCommandPrompt)) << run.screen();
    run.type("\r\r" + questionnaireKeys(kAnna) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Die Daten konnten nicht gespeichert werden!")) << run.screen();
    EXPECT_TRUE(onScreen(run, "Sie wird erst wieder beschrieben, wenn sie gelesen werden kann.")) << run.screen();
    EXPECT_FALSE(run.ended());
    EXPECT_TRUE(fs::is_directory(blocked / "inhalt"));
}

TEST(ProgramEntry, ARefusedEvaluationAfterTheListDoesNotEndTheProgram)
{
    TempFolder folder;
    writeFile(folder.file(), kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers));
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    // L shows the list, Enter leads to the entry prompt and Esc there asks for the evaluation,
    // which needs at least two participants. With one stored it is turned down and the prompt
    // stays.
    run.type("L\r\x1b");
    ASSERT_TRUE(run.settle());
    EXPECT_FALSE(run.ended());
    EXPECT_TRUE(onScreen(run, "Bitte den 2. Teilnehmer eingeben.")) << run.screen();
    // With fewer than two nothing is asked: the next key is the entry prompt's.
    EXPECT_FALSE(onScreen(run, "auswerten?")) << run.screen();
    run.type("\r");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(run.screenLine(4), "Vorname :") << run.screen();
}

TEST(ProgramEntry, EscAsksFirstAndOnlyJEvaluates)
{
    TempFolder folder;
    const std::string content = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers) +
                                record(2, three::kBerndName, three::kBerndAnswers);
    writeFile(folder.file(), content);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    run.backend().setClipboardText("vorher");
    run.type("\r");
    ASSERT_TRUE(run.settle());
    const std::string prompt = run.screen();
    ASSERT_NE(prompt.find("Bitte den 3. Teilnehmer eingeben."), std::string::npos) << prompt;

    // Only J confirms, as the evaluation ends the entry for good. Enter counts as no here, unlike
    // at the question about changes, and a second Esc or an English y does not confirm either.
    for (const std::string answer : { "n", "N", "\r", "\x1b", "y", "x", " " }) {
        run.type("\x1b");
        ASSERT_TRUE(run.settle());
        EXPECT_EQ(run.screenLine(9), "Jetzt alle Teilnehmer auswerten? Danach ist keine Eingabe mehr möglich. (J/N)")
            << run.screen();
        EXPECT_EQ(run.cursorColumn(), 79);
        run.type(answer);
        ASSERT_TRUE(run.settle());
        EXPECT_FALSE(run.ended()) << testing::PrintToString(answer);
        EXPECT_EQ(run.screen(), prompt) << testing::PrintToString(answer);
        EXPECT_EQ(run.backend().clipboardText(), "vorher");
    }

    // The entry goes on as before, and a J evaluates whoever is there then.
    run.type("\r" + questionnaireKeys(kCarl) + "n");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(readFile(folder.file()), content + record(3, three::kCarlName, three::kCarlAnswers));
    // Carl was entered after the refusals, and the exported text is the one for all three.
    run.type("\x1bJ");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(run.ended());
    EXPECT_EQ(run.backend().clipboardText(), three::kExportedEvaluation);
}

TEST(ProgramEntry, AnAbandonedEntryStoresNothingAndTheEntryPromptComesBack)
{
    TempFolder folder;
    const std::string content = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers);
    writeFile(folder.file(), content);
    ProgramRun run(folder.file(), folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("\r");
    ASSERT_TRUE(run.settle());
    const std::string prompt = run.screen();
    EXPECT_EQ(entryInProgress(), 0u) << "the prompts are no entry";

    const std::string keys = questionnaireKeys(kCarl);
    // Changes Anna's stored record with Carl's answers: her name, j at the question, then his keys
    // from the birth year on, found behind "Dorn" and its Enter.
    const std::string changeAnna = "\ranna\rberg\rj" + keys.substr(keys.find("Dorn\r") + 5);
    struct Case {
        const char* where;
        std::string keys;
        std::string shown; // on the screen where the entry waits
    };
    // Each case stops the entry at another place. Carl's keys end with 38 ratings and four keys
    // for the wishes, so cutting off 30 leaves 12 ratings given, and cutting off 20 leaves 22.
    const Case cases[] = {
        { "at the first name", "\r", "Vorname :" },
        { "in a line input", "\rCa", "Vorname : Ca" },
        { "in the statements", "\r" + keys.substr(0, keys.size() - 30), "Ihre Meinung dazu:" },
        { "changing a stored entry", changeAnna.substr(0, changeAnna.size() - 20), "Ihre Meinung dazu:" },
        { "at the last question", "\r" + keys, "Änderungen erwünscht? (J/N)" },
        { "at a stored name's question", "\ranna\rberg\r", "Soll die alte Eintragung geändert werden?" },
    };
    for (const Case& c : cases) {
        run.type(c.keys);
        ASSERT_TRUE(run.settle());
        ASSERT_TRUE(onScreen(run, c.shown)) << c.where << "\n" << run.screen();
        // The number is read while the entry waits; zero would mean that none is running.
        // abandonEntry takes it, so that a call meant for this entry cannot end a later one.
        const std::uint64_t entry = entryInProgress();
        ASSERT_NE(entry, 0u) << c.where;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(abandonEntry(entry)) << c.where;
        ASSERT_TRUE(run.settle());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("KennenlernenInput: Eingabe abgebrochen, nichts gespeichert."), std::string::npos) << log;
        EXPECT_EQ(run.screen(), prompt) << c.where;
        EXPECT_EQ(readFile(folder.file()), content) << c.where;
        EXPECT_EQ(entryInProgress(), 0u);
        EXPECT_FALSE(abandonEntry(entry)) << "an entry is abandoned once";
    }

    // The next entry is whole, and a number from the last one abandons nothing.
    run.type("\r" + keys);
    ASSERT_TRUE(run.settle());
    // This entry waits at its last question, so if the old number were accepted, the n below would
    // not save it.
    EXPECT_FALSE(abandonEntry(entryInProgress() - 1));
    run.type("n");
    ASSERT_TRUE(run.settle());
    EXPECT_EQ(readFile(folder.file()), content + record(2, three::kCarlName, three::kCarlAnswers));
    EXPECT_TRUE(onScreen(run, "Bitte den 3. Teilnehmer eingeben.")) << run.screen();
}

// The first run happens in a child process, so the second one is a true restart on the file.
// The child ends itself with its verdict while the program still waits at the entry prompt.
[[noreturn]] void enterThreeParticipants(const std::string& path)
{
    ProgramRun run(path);
    // The verdict becomes the child's exit code: 2 when the start does not settle, 3 when the
    // fourth entry prompt is not reached, 4 when text is left in the clipboard, and 0 if none of
    // these happened.
    int verdict = 0;
    if (!run.settle()) {
        verdict = 2;
    } else {
        run.type("\r");
        for (const Answers* answers : { &kAnna, &kBernd, &kCarl })
            run.type("\r" + questionnaireKeys(*answers) + "n");
        if (!run.settle() || run.screen().find("Bitte den 4. Teilnehmer eingeben.") == std::string::npos)
            verdict = 3;
        else if (!run.backend().clipboardText().empty())
            verdict = 4;
    }
    // _exit writes out no buffered output and runs no destructors or exit handlers, so the buffers
    // are flushed by hand first.
    std::fflush(nullptr);
    ::_exit(verdict);
}

TEST(ProgramEndToEnd, ThreeEntriesRestartListAndEvaluation)
{
    TempFolder folder;
    const std::string path = folder.file();
    // fork() copies only the calling thread, so the child starts its own ProgramRun, and this
    // process creates one only after the child has ended.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        enterThreeParticipants(path);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code only has a meaning after a normal end, so a child killed by a signal is caught
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const std::string expectedFile = kFileHead + record(1, three::kAnnaName, three::kAnnaAnswers) +
                                     record(2, three::kBerndName, three::kBerndAnswers) +
                                     record(3, three::kCarlName, three::kCarlAnswers);
    ASSERT_EQ(readFile(path), expectedFile);
    // The file was just found equal to this text, so this shows that the records follow each other
    // without line breaks.
    EXPECT_EQ(std::count(expectedFile.begin(), expectedFile.end(), '\n'), 0);

    ProgramRun run(path, folder.path.string());
    ASSERT_TRUE(run.settle());
    run.type("L");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, column40("Anna Berg", "Bernd Christ") + "\nCarl Dorn\n\n")) << run.screen();
    run.type("\r");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(onScreen(run, "Bitte den 4. Teilnehmer eingeben."));
    // Esc at the entry prompt asks, and a small j confirms as well as the capital. The evaluation
    // works on records that this second run read from the file.
    run.type("\x1bj");
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(run.ended());
    EXPECT_EQ(run.backend().clipboardText(), three::kExportedEvaluation);
    // The last lines of the result stay on the screen, the score field from column 41.
    EXPECT_TRUE(onScreen(run, three::kBerndName + std::string(28, ' ') + " 182 Punkte. *\n")) << run.screen();
    EXPECT_TRUE(onScreen(run, "(Programm Ende)"));
    EXPECT_EQ(readFile(path), expectedFile);
}

} // namespace
