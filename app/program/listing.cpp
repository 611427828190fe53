#include "app/program/listing.h"

#include "app/program/datafile_access.h"
#include "app/program/state.h"
#include "app/program/terminal_text.h"
#include "store/store.h"
#include "toolbox/text/cursor.h"
#include "toolbox/text/print.h"
#include "toolbox/windows/window.h"

void ListParticipants()
{
    const std::uint8_t window = CurrentWindow;
    if (ParticipantCount < 1) {
        t_Print(window, "Es sind keine Teilnehmer vorhanden.");
        t_Cr(window);
        t_Cr(window);
        return;
    }
    const std::vector<Participant> participants = currentParticipants();
    for (std::int64_t record = 1; record <= ParticipantCount && record <= std::ssize(participants); ++record) {
        ParticipantName = participants[static_cast<std::size_t>(record - 1)].Name;
        // A hand-edited name may carry controls that would steer the screen or turn the list round.
        t_Print(window, screenSafe(ParticipantName));
        if (record % 2 == 1)
            t_Htab(window, 40);
        else
            t_Cr(window);
    }
    // A name left in the left column still needs its line ended before the empty line.
    if (t_Hpos(window) == 40)
        t_Cr(window);
    t_Cr(window);
}
