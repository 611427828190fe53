/*
 * Leads one participant through the questionnaire, from the name to the saved data file.
 * enterAndStore takes the name, looks up its stored record, has askAnswers collect the answers and
 * passes the result to storeParticipant. The answers travel in AnswerText as fixed-width digits
 * without separators, so the order of the questions is the stored order. ParticipantName and
 * AnswerText are shared by all these steps, and an empty ParticipantName means the participant is
 * finished or let go. An abandoned entry leaves as EntryAbandoned, thrown by the key helpers or by
 * commit, and ends in EnterParticipant.
 */
#include "app/program/entry.h"

#include "app/program/answer_rules.h"
#include "app/program/datafile_access.h"
#include "app/program/entry_progress.h"
#include "app/program/questionnaire.h"
#include "app/program/state.h"
#include "store/store.h"
#include "toolbox/events/events.h"
#include "toolbox/input/keywait.h"
#include "toolbox/input/lineinput.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/window.h"

#include <span>
#include <string_view>

// These keep each answer as a number beside its digits in AnswerText, which is what gets stored.
// Nothing resets them between entries; askAnswers overwrites them one question at a time.
std::int64_t BirthYear = 0;
std::int64_t BirthMonth = 0;
std::int64_t BirthDay = 0;
std::int64_t Sex = 0;
std::int64_t Religion = 0;
std::int64_t Nationality = 0;
std::int64_t BodyHeight = 0;
std::int64_t BodyWeight = 0;
std::int64_t MaritalStatus = 0;
std::int64_t Income = 0;
std::int64_t FavouriteColour = 0;
std::string FirstName;
std::int64_t CurrentRecord = 0;

namespace {

constexpr std::int64_t kNameInputMode = 0;
// Well above the 15 and 20 letters the messages allow, so too long a name can be typed and then
// explained by nameQuestion.
constexpr std::int64_t kNameMaxCharacters = 80;
constexpr std::int64_t kNumberInputMode = 2;
constexpr std::int64_t kNumberMaxCharacters = 25;
constexpr std::string_view kShortenHint = "Bitte kürzen Sie ihn sinnvoll ab! Dabei keinen Punkt verwenden!";

std::uint8_t window()
{
    return CurrentWindow;
}

void print(std::string_view s)
{
    t_Print(window(), std::string(s));
}

void crs(int count)
{
    for (int i = 0; i < count; ++i)
        t_Cr(window());
}

// Clearing works from the cursor onwards, so the cursor must be home first. The line feed then
// leaves the top line empty.
void clearScreen()
{
    t_CursorHome(window());
    t_ClearEndOfWindow(window());
    t_Cr(window());
}

// Every key of the entry comes through one of these three, so that an abandoned entry ends at once.
std::string entryKey()
{
    // The first check catches an entry abandoned between two questions. The second catches one
    // abandoned during the wait: abandonEntry wakes it with an Esc, which would otherwise be
    // returned as the participant's answer.
    EntryProgress::check();
    std::string key = t_GetKey(window());
    EntryProgress::check();
    return key;
}

std::string entryLine(std::int64_t mode, std::int64_t maxCharacters)
{
    EntryProgress::check();
    std::string line = t_InputForm(window(), "", "", false, mode, maxCharacters);
    EntryProgress::check();
    return line;
}

std::int64_t entryYesNo()
{
    EntryProgress::check();
    const std::int64_t answer = t_GetYesNo(window(), 1, true);
    EntryProgress::check();
    return answer;
}

std::int64_t keyValue()
{
    return t_TextToInteger(entryKey());
}

// Single keys until one reads as a number from `low` to `high`; the key is not shown.
std::int64_t keyInRange(std::int64_t low, std::int64_t high)
{
    // A refused key gives no message, it is simply read past. One key brings one digit, so the
    // range has to stay within 0 to 9.
    for (;;) {
        const std::int64_t value = keyValue();
        if (value >= low && value <= high)
            return value;
    }
}

// Pads with leading zeros: month 7 with width 2 is appended as "07". The width is a minimum, so a
// value with more digits would shift everything behind it in AnswerText.
void appendDigits(std::int64_t value, std::int64_t width)
{
    AnswerText += t_FormatInteger(value, '0', width, false);
}

void showDigit(std::int64_t value)
{
    t_PrintText(window(), Text { t_StringBytes(std::to_string(value)) });
}

// Asked on a fixed line until the name fits; too long a name is explained.
std::string nameQuestion(std::int64_t line, std::string_view prompt, NameFit (*fit)(const std::string&),
                         std::string_view tooLong)
{
    std::string name;
    do {
        t_Vtab(window(), line);
        t_Htab(window(), 1);
        print(prompt);
        t_ClearEndOfLine(window());
        name = entryLine(kNameInputMode, kNameMaxCharacters);
        if (fit(name) == NameFit::TooLong) {
            t_Cr(window());
            print(tooLong);
            t_Cr(window());
            print(kShortenHint);
            t_Cr(window());
            // The loop condition then tests the empty name, so the question is repeated as long as
            // fit does not take an empty name.
            name.clear();
        }
    } while (fit(name) != NameFit::Fits);
    // Removes the explanation of an earlier attempt, which would otherwise stay below the next
    // question.
    t_ClearEndOfWindow(window());
    return name;
}

// The cursor goes back to the prompt's line after every input, so a refused answer is asked again there.
std::int64_t lineQuestion(std::string_view prompt, Detail detail, const Details& details)
{
    for (;;) {
        t_Htab(window(), 1);
        print(prompt);
        t_ClearEndOfLine(window());
        const std::int64_t value =
            t_TextToInteger(entryLine(kNumberInputMode, kNumberMaxCharacters));
        // The finished input has moved the cursor down a line; this takes it back up. An accepted
        // answer leaves it there too, which is why callers feed a line before printing the next
        // question.
        t_Vtab(window(), t_Vpos(window()) - 1);
        if (detailAccepted(detail, value, details))
            return value;
    }
}

// Single keys until one is an answer the detail takes; the key is not shown.
std::int64_t keyQuestion(Detail detail)
{
    return keyInRange(detailRule(detail).Low, detailRule(detail).High);
}

// Width comes from the same rule as the range in keyQuestion, so a detail's limits and its stored
// width have to be changed together.
void appendDetail(Detail detail, std::int64_t value)
{
    appendDigits(value, static_cast<std::int64_t>(detailRule(detail).Width));
}

// Shown also moves the cursor below the options for the next question. Hidden leaves it at the
// prompt, which is enough when the screen is cleared next.
enum class Echo { Shown, Hidden };

// Prompt, an empty line and the options below; the key is read right after the prompt.
std::int64_t choiceQuestion(std::string_view prompt, Detail detail, std::span<const std::string_view> options,
                            std::int64_t column, Echo echo)
{
    const auto lines = static_cast<std::int64_t>(options.size());
    print(prompt);
    crs(2);
    for (const std::string_view option : options) {
        print(option);
        t_Cr(window());
    }
    t_Vtab(window(), t_Vpos(window()) - (lines + 2));
    t_Htab(window(), column);
    const std::int64_t value = keyQuestion(detail);
    appendDetail(detail, value);
    if (echo == Echo::Shown) {
        showDigit(value);
        t_Vtab(window(), t_Vpos(window()) + lines + 2);
        t_Cr(window());
    }
    return value;
}

// Steps 9 to 21: everything after the name, appended to AnswerText in the stored order.
void askAnswers()
{
    Details details {};
    // Records each accepted answer in `details` before the next question, so detailAccepted gets
    // the earlier line answers along with the new one. Answers given by a single key are not
    // entered there.
    auto ask = [&details](std::string_view prompt, Detail detail) {
        const std::int64_t value = lineQuestion(prompt, detail, details);
        details[static_cast<std::size_t>(detail)] = value;
        appendDetail(detail, value);
        return value;
    };
    t_Cr(window());
    BirthYear = ask("Eingabe des Geburtsjahres (JJJJ): ", Detail::BirthYear);
    t_Cr(window());
    BirthMonth = ask("Eingabe des Geburtsmonates  (MM): ", Detail::BirthMonth);
    t_Cr(window());
    BirthDay = ask("Eingabe des Geburtstages    (TT): ", Detail::BirthDay);

    crs(2);
    print("Geben sie eine 1 ein, falls sie weiblich");
    t_Cr(window());
    print("bzw. eine 0 falls sie männlich sind: ");
    Sex = keyQuestion(Detail::Sex);
    appendDetail(Detail::Sex, Sex);

    clearScreen();
    Religion = choiceQuestion("Ihre Religion: ", Detail::Religion, kReligionLines, 16, Echo::Shown);
    Nationality = choiceQuestion("Ihre Staatsangehörigkeit: ", Detail::Nationality, kNationalityLines, 27, Echo::Shown);
    BodyHeight = ask("Ihre Größe   (cm): ", Detail::Height);
    t_Cr(window());
    BodyWeight = ask("Ihre Gewicht (kg): ", Detail::Weight);

    clearScreen();
    MaritalStatus =
        choiceQuestion("Eingabe ihres Familienstandes: ", Detail::MaritalStatus, kMaritalStatusLines, 32, Echo::Shown);
    Income = choiceQuestion("Eingabe ihres monatlichen Einkommens: ", Detail::Income, kIncomeLines, 39, Echo::Shown);
    FavouriteColour = choiceQuestion("Eingabe ihrer Lieblingsfarbe: ", Detail::Colour, kColourLines, 31, Echo::Hidden);

    clearScreen();
    print("Bewerten sie die folgenden Aussagen mit den Tasten 1 bis 5.");
    crs(2);
    print("Dabei bedeutet:");
    crs(2);
    for (const std::string_view line : kOpinionScaleLines) {
        print(line);
        t_Cr(window());
    }
    // Back to the first statement: ReadDataItem moves on with every call, so a second participant,
    // or a repeated entry, would otherwise start where the last one stopped.
    DataPointer = 1;
    for (std::size_t k = 0; k < kStatements.size(); ++k) {
        const std::string statement = ReadDataItem();
        t_Vtab(window(), 14);
        t_Htab(window(), 1);
        print("Aussage: " + statement + ".");
        t_ClearEndOfLine(window());
        crs(2);
        print("Ihre Meinung dazu: ");
        appendDigits(keyInRange(1, 5), 1);
    }

    clearScreen();
    print("Antworten sie jetzt mit 1, falls sie die nun folgenden Fragen mit Ja,");
    t_Cr(window());
    print("oder mit 0, falls sie die Fragen mit Nein beantworten möchten.");
    crs(2);
    // Matched to kWishQuestions by index: both need the same order, and a question added there
    // needs its detail here.
    constexpr Detail kWishes[] { Detail::WishMayBeMarried, Detail::WishSameReligion, Detail::WishOtherSex };
    for (std::size_t wish = 0; wish < kWishQuestions.size(); ++wish) {
        print(kWishQuestions[wish]);
        const std::int64_t answer = keyQuestion(kWishes[wish]);
        appendDetail(kWishes[wish], answer);
        // The last answer is neither shown nor followed by line feeds, since the caller clears the
        // screen next.
        if (wish + 1 < kWishQuestions.size()) {
            showDigit(answer);
            crs(2);
        }
    }
}

void storeParticipant(EntryProgress& progress)
{
    // Must come before anything is remembered. It throws if the entry was abandoned, and
    // afterwards abandonEntry returns false, so nobody is told that an entry was dropped while it
    // is being stored.
    progress.commit();
    bool isNew = false;
    CurrentRecord = rememberParticipant(ParticipantName, AnswerText, isNew);
    t_Log("KennenlernenInput", "Record #" + std::to_string(CurrentRecord) + " für '" + ParticipantName +
                                   (isNew ? "' wurde angelegt." : "' wird geändert."));
    // The result is not needed here: after O the participant stays in memory and is written with
    // the next save.
    SaveParticipants();
}

// The question of a stored name; false (and the participant is let go) unless the answer is J.
bool mayChangeStoredEntry(std::string_view why)
{
    t_Cr(window());
    print(why);
    crs(2);
    print("Soll die alte Eintragung geändert werden? (J/N) ");
    const std::int64_t answer = entryYesNo();
    t_Cr(window());
    if (answer == 1)
        return true;
    t_Cr(window());
    // The empty name is itself a signal: the first call in enterAndStore ignores the returned bool
    // and tests ParticipantName instead.
    ParticipantName.clear();
    AnswerText.clear();
    print("Dann tritt ein Anderer an Ihre Stelle.");
    crs(2);
    print("Bitte irgendeine Taste drücken ");
    entryKey();
    return false;
}

// W or O, whatever else is typed; keys typed ahead were thrown away before the question.
bool tryAgain()
{
    for (;;) {
        // Read directly, not through entryKey: storeParticipant has committed by now, so the entry
        // can no longer be abandoned. Lower case makes W and w the same.
        const std::int64_t key = t_LowerCode(t_FirstCode(t_GetKey(window())));
        if (key == 'w')
            return true;
        if (key == 'o')
            return false;
    }
}

} // namespace

bool SaveParticipants()
{
    for (;;) {
        const SaveOutcome outcome = saveDataFile();
        if (outcome.Saved)
            return true;
        // A key typed ahead (the second "n" of the last question) must not answer this message.
        KeyEventQueue.clear();
        clearScreen();
        print("Die Daten konnten nicht gespeichert werden!");
        crs(2);
        print("Datei: " + DataFilePath);
        t_Cr(window());
        print("Grund: " + outcome.Reason);
        crs(2);
        print("Noch nicht gespeichert: ");
        std::string names;
        // Asked again after each failed attempt, so the list matches what is still unsaved; two
        // names read "A, B".
        for (const std::string& name : unsavedParticipants())
            names += (names.empty() ? "" : ", ") + name;
        print(names);
        crs(2);
        print("Bitte den Fehler beheben lassen, dann <W> drücken, um erneut zu speichern.");
        t_Cr(window());
        print("<O> geht ohne Speichern weiter; die Eingaben bleiben im Speicher und werden");
        t_Cr(window());
        print("beim nächsten Speichern und vor dem Programmende mitgesichert. ");
        if (!tryAgain())
            return false;
    }
}

namespace {

void enterAndStore(EntryProgress& progress)
{
    do {
        clearScreen();
        FirstName = nameQuestion(4, "Vorname : ", firstNameFit,
                                 "Ihr Vorname ist zu lang: Er soll max. 15 Buchstaben lang sein.");
        // Holds only the last name until the next statement joins it with FirstName; records are
        // looked up by the joined name.
        ParticipantName = nameQuestion(5, "Nachname: ", lastNameFit,
                                       "Ihr Nachname ist zu lang: Er soll max. 20 Buchstaben lang sein.");
        ParticipantName = participantName(FirstName, ParticipantName);
        // The file as it is now: every station's names count.
        CurrentRecord = storedRecordOf(ParticipantName);
        if (CurrentRecord >= 0)
            mayChangeStoredEntry("Ihr Name ist bereits gespeichert.");
        if (ParticipantName.empty())
            break;

        askAnswers();

        clearScreen();
        print("Änderungen erwünscht? (J/N) ");
        if (entryYesNo() == 1) {
            // askAnswers only appends, so the old answers must go before the next pass. `continue`
            // jumps to the loop condition, which holds because ParticipantName is still set, and
            // the dialogue starts again with the first name.
            AnswerText.clear();
            continue;
        }
        // Another station may have saved this name while the questions were answered here.
        if (CurrentRecord < 0 && storedRecordOf(ParticipantName) >= 0) {
            // Reached only when the name was new at the start; someone who already agreed to
            // change a stored entry is not asked twice.
            clearScreen();
            if (!mayChangeStoredEntry("Eine andere Station hat diesen Namen inzwischen gespeichert."))
                break;
        }
        storeParticipant(progress);
        // Ends the loop, whose condition is a name that is not empty; the next participant needs a
        // new call of EnterParticipant.
        ParticipantName.clear();
        AnswerText.clear();
    } while (!ParticipantName.empty());
}

} // namespace

void EnterParticipant()
{
    ParticipantName.clear();
    AnswerText.clear();
    // Declared outside the try block so that it still exists in the handler. The entry then counts
    // as abandoned until the handler is done, and a repeated abandonEntry posts no second Esc.
    EntryProgress progress;
    try {
        enterAndStore(progress);
    } catch (const EntryAbandoned&) {
        // Nothing of it is stored; a stored entry that was being changed stays as it was.
        progress.dropTypedKeys();
        ParticipantName.clear();
        AnswerText.clear();
        t_Log("KennenlernenInput", "Eingabe abgebrochen, nichts gespeichert.");
    }
}
