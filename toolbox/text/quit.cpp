/*
 * Prints a closing message at the foot of the window, if it exists, and then ends the calling
 * thread; area, display mode and inverse are reset first so that earlier settings do not carry
 * over.
 */
#include "toolbox/text/quit.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/text/area.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/update.h"

#include <chrono>
#include <string>
#include <thread>

void t_QuitProgram(std::uint8_t n)
{
    t_LogPiece("t_QuitProgram: Quitting current thread");
    if (t_GetWindow(n) != kAbsent) {
        t_FullArea(n);
        t_CursorEnd(n);
        t_Htab(n, 1);
        t_DisplayMode(n, 0);
        t_Normal(n);
        t_Color(n, 1);
        t_Print(n, "(Programm Ende)");
        t_WindowUpdate(n, false);
        // Gives the view time to show the last message before the thread is gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        t_LogPiece(" with message in window #" + std::to_string(n));
    }
    t_LogPiece(".", true);
    // Outside the test, so the thread ends even without a window.
    t_ExitThread();
}
