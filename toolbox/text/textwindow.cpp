/*
 * Gives the text functions a window's table entry when it has text memory, and logs the reason
 * when it does not.
 */
#include "toolbox/text/textwindow.h"

#include "toolbox/runtime/log.h"
#include "toolbox/windows/memory.h"

#include <string>

namespace text {

void logNotInitialized(std::string_view operation, std::uint8_t window)
{
    t_Log(operation, "Window #" + std::to_string(window) + " not initialized.");
}

t_Window* textWindow(std::string_view operation, std::uint8_t window)
{
    t_Window* w = t_GraphicWindow(operation, window);
    if (w == nullptr)
        return nullptr;
    // t_InitWindow stores -1 here for a window without text cells.
    if (w->TextMemoryStart < 0) {
        logNotInitialized(operation, window);
        return nullptr;
    }
    return w;
}

} // namespace text
