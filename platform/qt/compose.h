// Dead keys and compose sequences for a graphic view, through the X compose tables of the locale
// (libxkbcommon, the library Qt's own compose input context uses). The view does not take Qt's input
// method path: there the dead key is swallowed when the next key cannot combine with it, and a dead
// key then a blank gives an apostrophe instead of the accent.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <vector>

struct xkb_compose_state;

namespace platform::qt {

class Composer {
public:
    Composer();
    ~Composer();
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    // Takes one key press with its X keysym (0 where none is known, as offscreen: passed on as it is)
    // and answers the presses to deliver, in order: none while a sequence is open; the composed
    // character on the last key of a sequence; the accent itself for a dead key then a blank; the
    // accent and then the key for a dead key then a key it cannot combine with.
    std::vector<KeyPress> feed(const KeyPress& press, std::uint32_t keysym);

    // Drops an open sequence (the view lost the keyboard).
    void reset();

private:
    bool ready();
    std::vector<KeyPress> accents() const;

    struct StateDeleter {
        void operator()(xkb_compose_state* state) const;
    };
    std::unique_ptr<xkb_compose_state, StateDeleter> m_state;
    bool m_tried { false };
    struct Held {
        KeyPress press;
        std::uint32_t keysym;
    };
    std::vector<Held> m_held; // the keys of the open sequence
};

} // namespace platform::qt
