/*
 * Blocks the program thread until a key value is queued and hands it on as a string, from which
 * the yes/no prompt takes its answer. Waiting and taking are separate steps: the pending flag only
 * says that looking is worthwhile, and the value taken from the queue decides whether the loop
 * ends.
 */
#include "toolbox/input/keywait.h"

#include "toolbox/events/events.h"
#include "toolbox/runtime/strings.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"

std::string keyString(std::int64_t value)
{
    // Surrogates and values from 0x110000 up are no scalars: 0xD800 gives a string holding one
    // zero byte, not an empty string.
    const bool valid = value >= 0 && value < 0x110000 && !(value >= 0xD800 && value <= 0xDFFF);
    return valid ? fromScalar(static_cast<char32_t>(value)) : std::string(1, '\0');
}

std::string t_GetKey(std::uint8_t window)
{
    for (;;) {
        if (!KeyEventPending) {
            t_CursorOn(window);
            t_WaitForEvents([] { return KeyEventPending.load(); });
            t_CursorOff(window);
            // Tested again so that a wait that ends without a key goes round the loop and shows
            // the cursor again.
            if (!KeyEventPending)
                continue;
        }
        // An empty queue and a negative value both mean: wait again.
        const std::int64_t value = t_TakeKeyEvent();
        if (value < 0)
            continue;
        return keyString(value);
    }
}

std::int64_t t_GetYesNo(std::uint8_t window, std::int64_t defaultAnswer, bool echo)
{
    if (echo)
        t_Print(window, " \x08");
    const std::u32string key = toScalars(t_GetKey(window));
    const std::int64_t code = key.empty() ? 0 : static_cast<std::int64_t>(key.front());
    // Only the answer letters matter, so the ASCII upper case is enough.
    const std::int64_t upper = (code >= 'a' && code <= 'z') ? code - 'a' + 'A' : code;
    std::int64_t answer = -2;
    switch (upper) {
    case 13:
    case 32:
        answer = defaultAnswer;
        break;
    case 27:
        answer = -1;
        break;
    case 'J':
    case 'Y':
        answer = 1;
        break;
    case 'N':
        answer = 0;
        break;
    default:
        break;
    }
    if (echo)
        t_Print(window, answer == 1 ? "J" : "N");
    return answer;
}
