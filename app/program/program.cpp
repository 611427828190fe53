#include "app/program/program.h"

#include "app/program/datafile_access.h"
#include "app/program/datafile_place.h"
#include "app/program/entry.h"
#include "app/program/evaluation.h"
#include "app/program/listing.h"
#include "app/program/questionnaire.h"
#include "app/program/state.h"
#include "app/program/terminal_text.h"
#include "platform/platform.h"
#include "store/datafile.h"
#include "store/store.h"
#include "toolbox/events/events.h"
#include "toolbox/input/keywait.h"
#include "toolbox/render/font.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/area.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/text/quit.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/placement.h"
#include "toolbox/windows/window.h"

#include <array>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace {

constexpr std::string_view kReturn = "\r";
// The title screen's fonts: the text window's, then the one the text is printed in.
const std::string kTitleFont = "MenloBold 16x32.font";
const std::string kTextFont = "MenloRegular 16x32.font";
constexpr std::string_view kEscape = "\x1b";

// Each introduction line with the number of line ends after it.
constexpr std::array<std::pair<std::string_view, int>, 8> kIntroduction { {
    { "Dieses Programm sucht unter den Teilnehmern zu Jedem den passenden Partner aus.", 2 },
    { "Dazu werden Fragen gestellt, die bitte möglichst wahrheitsgetreu beantwortet", 1 },
    { "werden sollen (der Partner soll ja gut zu ihrer Persöhnlichkeit passen).", 2 },
    { "Einige Fragen beziehen sich dabei auf ihre Ansprüche an den Partner.", 2 },
    { "Beachten sie bitte dabei, das es um so schwieriger wird einen passenden", 1 },
    { "Partner für sie zu finden, je mehr sie von diesem erwarten.", 2 },
    { "Sie brauchen nicht zu befürchten, dass ihre Antworten bekannt werden,", 1 },
    { "die Antworten werden nicht auf dem Bildschirm erscheinen.", 2 },
} };

void crs(std::uint8_t window, int count)
{
    for (int i = 0; i < count; ++i)
        t_Cr(window);
}

// Keeps only the first character code of the key text, lowers it and turns it back into text, so
// "L" and "l" both match the command "l".
std::string lowercased(const std::string& key)
{
    return fromScalar(static_cast<char32_t>(t_LowerCode(t_FirstCode(key))));
}

void readCommandKey(std::uint8_t window)
{
    CommandKey = lowercased(t_GetKey(window));
}

void printLines(std::uint8_t window, const std::string& text)
{
    for (const std::string& line : screenLines(text)) {
        t_Print(window, line);
        t_Cr(window);
    }
}

// The notice of a re-read that failed, or of a save with a disturbed lock, on the screen.
void printNotice(std::uint8_t window, const std::string& notice)
{
    if (notice.empty())
        return;
    printLines(window, notice);
    t_Cr(window);
}

// W (true) or O (false), whatever else is typed.
bool tryAgainOrGoOn(std::uint8_t window)
{
    KeyEventQueue.clear();
    for (;;) {
        const std::int64_t key = t_LowerCode(t_FirstCode(t_GetKey(window)));
        if (key == 'w')
            return true;
        if (key == 'o')
            return false;
    }
}

void buildScreen()
{
    t_InitTextWindow(0, 24, 80, 25, 16, kTitleFont);
    t_InitWindow(1, 4, false, 640, 400, 16, 16, emptyFont(), true);
    t_Color(0, 1);
    t_WindowCenter(0);
    t_WindowFront(0);
    const std::uint8_t window = CurrentWindow;
    t_Header(window, "Das Kennenlernen", "Partnersuche am Bildschirm");
    t_WindowFont(window, t_LoadFontResource(kTextFont));
    t_TextLine(window);
    t_Area(window, 1, 3, 80, 25);
    t_Color(window, 13);
    t_CursorHome(window);
    t_ClearEndOfWindow(window);
}

// Returns true for Return (go on to the entry), false for Esc.
bool commandLoop(std::uint8_t window)
{
    CommandKey.clear();
    for (;;) {
        if (CommandKey.empty())
            t_Print(window, "<Esc> für Ende, <Return> für weiter, <L> für Liste, <S> für Structure ");
        readCommandKey(window);
        if (CommandKey == "l") {
            crs(window, 2);
            printNotice(window, refreshFromFile());
            ParticipantCount = participantCount();
            ListParticipants();
            CommandKey.clear();
        } else if (CommandKey == "s") {
            crs(window, 2);
            t_Print(window, storeLayoutText());
            t_Cr(window);
            CommandKey.clear();
        } else if (CommandKey == kReturn || CommandKey == kEscape) {
            return CommandKey == kReturn;
        }
    }
}

// Only J answers yes; N, Return, Esc and every other key go back to the entry prompt.
bool evaluationWanted(std::uint8_t window)
{
    t_Print(window, "Jetzt alle Teilnehmer auswerten? Danach ist keine Eingabe mehr möglich. (J/N) ");
    if (lowercased(t_GetKey(window)) != "j")
        return false;
    t_Print(window, "J");
    crs(window, 2);
    return true;
}

void entryLoop(std::uint8_t window)
{
    // A name left over from the list must not end the loop after a refused evaluation.
    ParticipantName.clear();
    do {
        const std::string unread = refreshFromFile();
        ParticipantCount = participantCount();
        t_CursorHome(window);
        t_ClearEndOfWindow(window);
        t_Cr(window);
        printNotice(window, takeSaveNotice());
        printNotice(window, unread);
        t_Print(window, "Bitte den " + std::to_string(ParticipantCount + 1) + ". Teilnehmer eingeben.");
        crs(window, 2);
        t_Print(window, "Falls kein weiterer Teilnehmer, zum Beginn der Auswertung");
        t_Cr(window);
        t_Print(window, "die <Esc>-Taste, sonst die <Return>-Taste drücken! ");
        CommandKey.clear();
        while (CommandKey != kReturn && CommandKey != kEscape)
            readCommandKey(window);
        if (CommandKey == kReturn) {
            EnterParticipant();
            // Emptied only when it still holds what this program put there: an evaluation copied
            // at another station meanwhile stays until it is pasted.
            if (!platform::backend().replaceOwnClipboardText(AnswerText))
                t_Log("MainRoutine", "The clipboard holds no copy of this program's; it stays as it is.");
        } else {
            crs(window, 2);
            refreshFromFile();
            ParticipantCount = participantCount();
            // The evaluation ends the entry for good: one key pressed by mistake must not do that.
            if (ParticipantCount >= 2 && !evaluationWanted(window))
                continue;
            // Nobody entered here may be missing from the file the others evaluate later.
            if (!unsavedParticipants().empty() && !SaveParticipants())
                crs(window, 2);
            printNotice(window, refreshFromFile());
            ParticipantCount = participantCount();
            EvaluateParticipants();
        }
    } while (ParticipantName.empty());
}

} // namespace

void prepareMainRoutine()
{
    // These have to be the names buildScreen() loads; a font changed only there would no longer be
    // fetched ahead.
    prefetchFontResources({ kTitleFont, kTextFont });
}

void MainRoutine()
{
    const bool relocated = resolveDataFilePath();
    buildScreen();
    const std::uint8_t window = CurrentWindow;
    for (const auto& [line, lineEnds] : kIntroduction) {
        t_Print(window, std::string(line));
        crs(window, lineEnds);
    }
    if (relocated) {
        if (const std::string& original = dataFilePlaceInUse().ReadOnlyOriginal; !original.empty()) {
            t_Print(window, "Hinweis: Die Datendatei neben dem Programm kann nur gelesen werden:");
            t_Cr(window);
            t_Print(window, original);
            t_Cr(window);
            t_Print(window, "Ihre Teilnehmer sind übernommen; gespeichert wird ab jetzt hier:");
        } else {
            t_Print(window, "Hinweis: Die Teilnehmerdaten werden hier gespeichert:");
        }
        t_Cr(window);
        t_Print(window, DataFilePath);
        crs(window, 2);
    } else {
        // Which event this is, wherever its file lies.
        t_Print(window, "Datendatei: " + screenSafe(DataFilePath));
        crs(window, 2);
    }
    // Saves wait for another station's lock on the program thread: the operator learns why at once.
    setLockWaitHandler([window, program = std::this_thread::get_id()](const std::string& holder) {
        if (std::this_thread::get_id() != program)
            return;
        t_Cr(window);
        t_Print(window, lockWaitMessage(holder));
    });
    SetUpQuestionnaire();
    // The first save would replace every participant stored in a file we could not read: nothing is
    // written over it until a read works.
    while (const std::optional<std::string> reason = dataFileReadFailure()) {
        t_Print(window, "Die Datendatei kann nicht gelesen werden!");
        t_Cr(window);
        t_Print(window, "Datei: " + DataFilePath);
        t_Cr(window);
        printLines(window, "Grund: " + *reason);
        t_Cr(window);
        printLines(window, "Damit keine gespeicherten Teilnehmer verloren gehen, wird die Datei erst wieder "
                           "beschrieben, wenn sie gelesen werden kann.");
        t_Print(window, "Bitte den Fehler beheben lassen, dann <W> drücken, um sie erneut zu lesen.");
        t_Cr(window);
        t_Print(window, "<O> geht ohne Speichern weiter. ");
        if (!tryAgainOrGoOn(window)) {
            crs(window, 2);
            break;
        }
        crs(window, 2);
        OpenTheDataFile();
    }
    for (const std::string& notice : DataFileNotices) {
        t_Log("DataFileNotice", notice);
        t_Print(window, notice);
        t_Cr(window);
    }
    if (!DataFileNotices.empty())
        t_Cr(window);
    if (commandLoop(window))
        entryLoop(window);
    t_QuitProgram(0);
}
