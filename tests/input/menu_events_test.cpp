/*
 * Feeds made-up menu items to t_MenuEventHandler and checks what each tag leads to: a window shown
 * or hidden, text or a picture on the clipboard, a text view emptied, a path stored, or the
 * program's own handler started. Items pass through choose(), which returns after the handler has
 * run on the UI thread, so direct effects can be checked on the next line. ProgramMenuHandler runs
 * on a thread of its own, so its counter is polled with eventually(). The event queue, the main
 * window number and the clipboard are shared state that a test sets up before it chooses an item.
 */
#include "input_fixture.h"

#include "toolbox/input/menu_events.h"
#include "toolbox/render/image.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/menu_table.h"
#include "toolbox/windows/placement.h"

#include <atomic>

using namespace inputtest;

namespace {

platform::MenuItem item(std::int64_t tag, const std::string& title = "Eintrag", const std::string& keyEquivalent = "")
{
    platform::MenuItem i;
    i.inMenu = true;
    i.menuTitle = "Fenster";
    i.title = title;
    i.keyEquivalent = keyEquivalent;
    i.keyModifiers = 1u << 17;
    i.tag = tag;
    return i;
}

// Chooses the item on the UI thread, where the toolkit delivers menu choices.
void choose(const platform::MenuItem& i)
{
    // The lambda may hold i by reference because this call returns after it has run.
    backend().runOnUiWait([&i] { t_MenuEventHandler(i); });
}

// Atomic because the handler's thread writes while the test polls. Nothing sets it back to zero,
// so the exact counts below presuppose a process in which no earlier test has raised it.
std::atomic<int> programHandlerCalls { 0 };
std::atomic<bool> programHandlerNamed { false };

void installCountingHandler()
{
    ProgramMenuHandler = [] {
        // Stored before the count goes up, so a test that has seen the count can rely on the name
        // check being done.
        programHandlerNamed = platform::threadName() == "t_EventMenu";
        ++programHandlerCalls;
    };
}

// Adds both ways of beeping, so a test need not know which one was used. Compare with a value
// taken beforehand, not with a fixed number.
int beeps() { return backend().systemBeeps() + backend().soundsPlayed(); }

} // namespace

TEST(MenuChoice, TagZeroGoesToTheProgramsHandler)
{
    openWindow(1);
    installCountingHandler();
    // Lower bound for the event's time stamp, so it has to be read before the choice.
    const std::int64_t before = t_EventTime();
    choose(item(0, "Auswerten", "e"));
    ASSERT_TRUE(eventually([] { return programHandlerCalls == 1; }));
    EXPECT_TRUE(programHandlerNamed);
    ASSERT_EQ(MenuEventQueue.size(), 1u);
    const t_MenuEvent e = *MenuEventQueue.newest();
    EXPECT_EQ(e.Kind, 3);
    EXPECT_EQ(e.MenuTitle, "Fenster");
    EXPECT_EQ(e.ItemTitle, "Auswerten");
    EXPECT_EQ(e.ItemKeyChar, "e");
    EXPECT_EQ(e.ItemKeyAsc, 'e');
    EXPECT_EQ(e.ItemKeyMods, 1u << 17);
    EXPECT_EQ(e.ItemAction, 0);
    EXPECT_GE(e.Time, before);
    EXPECT_TRUE(MenuEventPending);
}

TEST(MenuChoice, UnknownTagsAndItemsWithoutAMenuGoToTheProgramToo)
{
    openWindow(1);
    installCountingHandler();
    // The toolkit has no action for this tag, so the item goes to the program with the tag kept in
    // ItemAction.
    choose(item(4711));
    platform::MenuItem loose;
    // Without a menu the handler must take nothing from the item: tag 215 would otherwise show
    // window 1, and the title must not reach the event either.
    loose.inMenu = false;
    loose.title = "lose";
    loose.tag = 215;
    choose(loose);
    ASSERT_TRUE(eventually([] { return programHandlerCalls == 2; }));
    const std::vector<t_MenuEvent> events = MenuEventQueue.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].ItemAction, 4711);
    EXPECT_EQ(events[1], t_MenuEvent {}); // Kind 0, nothing else
    EXPECT_FALSE(backend().window(1).visible); // the loose item's tag runs nothing
}

TEST(MenuChoice, GraphicWindowsShowAndHideWithoutTheProgramsHandler)
{
    openWindow(1);
    installCountingHandler();
    choose(item(215));
    EXPECT_TRUE(backend().window(1).visible);
    EXPECT_GE(backend().window(1).fronted, 1);
    choose(item(216));
    EXPECT_FALSE(backend().window(1).visible);
    // Both choices are queued even though the toolkit deals with them itself; what is left out is
    // the start of the program's handler.
    EXPECT_EQ(MenuEventQueue.size(), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a handler would have run by now
    EXPECT_EQ(programHandlerCalls, 0);
}

TEST(MenuChoice, UninitialisedGraphicWindowLogsAndBeeps)
{
    openWindow(1);
    const int before = beeps();
    LogCapture log;
    // Tag 213 is for window 0, as 215 is for window 1, and window 0 was not opened here.
    choose(item(213));
    EXPECT_EQ(log.lines("t_MenuEventHandler"), std::vector<std::string> { "t_MenuEventHandler: Window #0 not initialized." });
    EXPECT_EQ(beeps(), before + 1);
    EXPECT_FALSE(backend().window(0).visible);
}

TEST(MenuChoice, AuxiliaryWindowsShowAndHide)
{
    // The tags do not follow the window numbers (205 and 206 belong to window 12, 229 and 230 to
    // window 10), so the pairs are spelled out.
    const struct {
        std::int64_t showTag, hideTag;
        int window;
    } cases[] = { { 205, 206, 12 }, { 207, 208, 11 }, { 209, 210, 9 }, { 211, 212, 8 }, { 229, 230, 10 } };
    openWindow(0);
    for (const auto& c : cases) {
        choose(item(c.showTag));
        EXPECT_TRUE(backend().window(c.window).visible) << c.window;
        choose(item(c.hideTag));
        EXPECT_FALSE(backend().window(c.window).visible) << c.window;
    }
}

TEST(MenuChoice, HideAllAndHideTheMainWindow)
{
    openWindow(0);
    openWindow(1);
    for (int w : { 0, 1, 9, 10, 12 })
        backend().setWindowVisible(w, true);
    // Tag 201 acts on the main window alone: 9 disappears while 10 stays. Tag 200 then hides
    // graphic and auxiliary windows alike.
    backend().setMainWindow(9);
    choose(item(201));
    EXPECT_FALSE(backend().window(9).visible);
    EXPECT_TRUE(backend().window(10).visible);
    choose(item(200));
    for (int w = 0; w <= 12; ++w)
        EXPECT_FALSE(backend().window(w).visible) << w;
}

TEST(MenuCopy, TextOfAGraphicWindowIsTidied)
{
    openWindow(0, 14, 3);
    // The window has 14 columns and 3 rows. The copy loses the 2 blanks after the 12 letters and
    // the empty third row, has LF between the lines, and turns the six graphics characters into
    // three dashes, a bar, a hash and U+02FD. The leading control character leaves no trace.
    t_Print(0, "\x0cKENNENLERNEN\r\u009C\u009C\u009C\u008A\u007F\u00A0");
    backend().setMainWindow(0);
    choose(item(111));
    EXPECT_EQ(backend().clipboardText(), "KENNENLERNEN\n---|#\u02FD");
}

TEST(MenuCopy, TextOfThePrinterAndRefusalElsewhere)
{
    openWindow(0);
    backend().setTextViewText(9, "Zeile 1\nZeile 2\n");
    backend().setMainWindow(9);
    choose(item(111));
    EXPECT_EQ(backend().clipboardText(), "Zeile 1\nZeile 2\n");

    // A known text, so that a refused copy which still touched the clipboard would show.
    backend().setClipboardText("vorher");
    const int before = beeps();
    // Three main windows without anything to copy, each tried with the text and the picture
    // command, make the 6 beeps expected below. 255 means that no toolkit window is the main one.
    for (int main : { 8, 12, 255 }) {
        backend().setMainWindow(main);
        choose(item(111));
        choose(item(110));
    }
    EXPECT_EQ(beeps(), before + 6);
    EXPECT_EQ(backend().clipboardText(), "vorher");
}

TEST(MenuCopy, PictureOfTheMainWindow)
{
    backend();
    t_InitWindow(0, 24, false, 40, 16, 4, 4, squareFont(), true);
    t_WindowVisible(0, true);
    backend().setMainWindow(0);
    choose(item(110));
    const platform::Image picture = backend().clipboardImage();
    const std::optional<platform::Image> expected = t_WindowPicture(0);
    ASSERT_TRUE(expected.has_value());
    // Two empty pictures would compare equal below, so this makes sure there is something to
    // compare.
    EXPECT_GT(picture.width, 0);
    EXPECT_EQ(picture.width, expected->width);
    EXPECT_EQ(picture.height, expected->height);
    EXPECT_EQ(picture.pixels, expected->pixels);
}

TEST(MenuClear, PrinterAndConsole)
{
    openWindow(0);
    backend().setTextViewText(9, "Drucker");
    backend().setTextViewText(10, "Konsole");
    choose(item(112));
    EXPECT_EQ(backend().textViewText(9), "");
    EXPECT_EQ(backend().textViewText(10), "Konsole");
    choose(item(114));
    EXPECT_EQ(backend().textViewText(10), "");
}

TEST(MenuAction, GraphicWindowRoutineOnlyForGraphicMainWindows)
{
    openWindow(0);
    std::atomic<int> calls { 0 };
    // Runs before choose() returns, unlike ProgramMenuHandler, so the count is checked without
    // waiting. It refers to a local, so it must not be called once the test has ended.
    GraphicWindowActionRoutine = [&calls] { ++calls; };
    backend().setMainWindow(0);
    choose(item(113));
    EXPECT_EQ(calls, 1);
    const int before = beeps();
    backend().setMainWindow(10);
    choose(item(113));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(beeps(), before + 1);
}

TEST(MenuAction, DialogsWriteThePathBackIntoTheirEntry)
{
    openWindow(0);
    // The entry has to exist before its tag is chosen, since the handler writes the dialog's path
    // into it.
    t_MenuAddAction(100);
    t_MenuAddAction(101);
    backend().setDialogAnswer({ "/tmp/Ablage/Liste.txt" });
    choose(item(100));
    choose(item(101));
    for (std::int64_t tag : { 100, 101 }) {
        const std::int64_t index = t_MenuActionIndex(tag);
        // A negative index means the tag has no entry; stopping here keeps it from being used as a
        // subscript.
        ASSERT_GE(index, 0);
        // Held until the end of the loop body, because entry refers into the shared table.
        std::lock_guard lock(menuActionsMutex());
        const t_MenuAction& entry = MenuActions[static_cast<std::size_t>(index)];
        EXPECT_EQ(entry.FilePath, "/tmp/Ablage/Liste.txt") << tag;
        EXPECT_EQ(entry.FileName, "Liste.txt") << tag;
    }
}

TEST(MenuWindows, NumbersOfToolkitWindows)
{
    openWindow(0);
    for (int w = 0; w <= 12; ++w)
        EXPECT_EQ(t_WindowNumber(w), w);
    EXPECT_EQ(t_WindowNumber(13), 255);
    EXPECT_EQ(t_WindowNumber(-1), 255);
    backend().setMainWindow(10);
    EXPECT_EQ(t_MainWindowNumber(), 10);
    backend().setMainWindow(255);
    EXPECT_EQ(t_MainWindowNumber(), 255);
}

TEST(ScreenTextToPlain, BlockAndLineGraphicsBecomePlainCharacters)
{
    std::string graphics;
    // 34 characters, one for each in the expected string: 127 becomes the hash at position 0, 138
    // the bar at position 11, 160 the U+02FD at position 33.
    for (char32_t c = 127; c <= 160; ++c)
        graphics += fromScalar(c);
    EXPECT_EQ(t_ScreenTextToPlain(graphics), "#*#<=>O++++||--++++++++++++---|+=\u02FD");
    // The tilde (126) and U+00A1 (161) lie just outside the converted range. CR stays too, so the
    // LF in copied text does not come from this function.
    EXPECT_EQ(t_ScreenTextToPlain("Größe: 1,80 m\r~\u00A1"), "Größe: 1,80 m\r~\u00A1");
}
