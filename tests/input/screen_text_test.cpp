// The text screen as the view client hands it to assistive technology: the copy-text command's
// characters with LF between lines, and the caret where the text cursor stands.
#include "input_fixture.h"

#include "toolbox/input/menu_events.h"
#include "toolbox/input/view_client.h"
#include "toolbox/input/screen_text.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/placement.h"

#include <algorithm>

using namespace inputtest;

namespace {

// What view 0 gives through the client the backend gets (nullopt: no text screen).
std::optional<platform::ScreenText> screen(int view = 0)
{
    const platform::ViewClient client = t_ViewClient();
    platform::ScreenText text;
    if (!client.screenText || !client.screenText(view, text))
        return std::nullopt;
    return text;
}

// The copy-text command's result for window 0, as it reaches the clipboard.
std::string copiedText()
{
    backend().setMainWindow(0);
    platform::MenuItem copy;
    copy.inMenu = true;
    copy.menuTitle = "Bearbeiten";
    copy.title = "Text kopieren";
    copy.tag = 111;
    backend().runOnUiWait([&copy] { t_MenuEventHandler(copy); });
    return backend().clipboardText();
}

// A screen text without the blanks and empty lines that the caret keeps.
std::string tidied(std::string text)
{
    std::string lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        std::string line = text.substr(from, end - from);
        line.erase(line.find_last_not_of(' ') + 1);
        lines += line;
        if (end == text.size())
            break;
        lines += '\n';
        from = end + 1;
    }
    while (lines.size() > 0 && lines.back() == '\n')
        lines.pop_back();
    return lines;
}

void showWindow(std::uint8_t n)
{
    t_WindowVisible(n, true);
}

} // namespace

TEST(ScreenText, CharactersLineByLineWithTheCaretAtTheTextCursor)
{
    openWindow(0, 20, 6);
    showWindow(0);
    struct Case {
        const char* what;
        std::function<void()> print;
        std::string text;
        std::size_t caret;
    };
    const Case cases[] = {
        { "cursor after a blank that ends the line: the blank stays",
          [] { t_Print(0, "Vorname : "); }, "Vorname : ", 10 },
        { "cursor on an empty line below the text: the lines down to it stay",
          [] { t_Print(0, "Zeile eins\rZeile zwei\r\r"); }, "Zeile eins\nZeile zwei\n\n", 23 },
        { "cursor inside the text: nothing added",
          [] {
              t_Print(0, "abc   def\rzweite");
              t_Vtab(0, 1);
              t_Htab(0, 5);
          },
          "abc   def\nzweite", 4 },
        { "umlauts count as one character each, graphics as the copy command shows them",
          [] { t_Print(0, "Größe\u009C\u009C|"); }, "Größe--|", 8 },
    };
    for (const Case& c : cases) {
        t_CursorHome(0);
        t_ClearEndOfWindow(0);
        c.print();
        const std::optional<platform::ScreenText> got = screen();
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->text, c.text) << c.what;
        EXPECT_EQ(got->caret, c.caret) << c.what;
        EXPECT_EQ(tidied(got->text), copiedText()) << c.what;
    }
}

TEST(ScreenText, TheSameCharactersAsTheCopyCommandOnAFullScrolledScreen)
{
    openWindow(0, 12, 4);
    showWindow(0);
    // Wrapped and scrolled lines, blanks inside lines, a line of only blanks.
    t_Print(0, "eins zwei drei vier fünf\r   \rsechs  sieben\racht");
    const std::optional<platform::ScreenText> got = screen();
    ASSERT_TRUE(got);
    EXPECT_EQ(tidied(got->text), copiedText());
    EXPECT_EQ(got->text.substr(got->text.rfind('\n') + 1), "acht");
    EXPECT_EQ(got->caret, toScalars(got->text).size()) << "right after the last letter";
    EXPECT_EQ(got->columns, 12);
    EXPECT_EQ(got->rows, 4);
    EXPECT_EQ(got->cellWidth, 8);
    EXPECT_EQ(got->cellHeight, 8);
}

TEST(ScreenText, NoneWithoutATextScreenOnShowAndNoLogLine)
{
    LogCapture log;
    EXPECT_FALSE(screen(0)) << "before the video memory exists";
    openWindow(0);
    showWindow(0);
    t_Print(0, "sichtbar");
    ASSERT_TRUE(screen(0));
    EXPECT_FALSE(screen(1)) << "uninitialised";
    EXPECT_FALSE(screen(8)) << "no graphic window";
    EXPECT_FALSE(screen(-1));
    t_WindowVisible(0, false);
    EXPECT_FALSE(screen(0)) << "hidden";
    // A window without text memory: graphics only.
    t_InitWindow(2, 4, false, 64, 32, 0, 0, emptyFont(), true);
    showWindow(2);
    EXPECT_FALSE(screen(2));
    const std::string lines = log.text();
    EXPECT_EQ(lines.find("t_GetScreen"), std::string::npos) << lines;
}
