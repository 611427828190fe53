#include "toolbox/runtime/sound.h"

#include "platform/platform.h"

#include <mutex>

namespace {

std::once_flag beepLoaded;
bool beepSoundExists = false; // written once under beepLoaded

} // namespace

void t_Beep()
{
    auto& platform = platform::backend();
    std::call_once(beepLoaded, [&platform] { beepSoundExists = platform.namedSoundAvailable(BeepSoundName); });
    if (!beepSoundExists)
        platform.systemBeep();
    else if (!platform.namedSoundPlaying(BeepSoundName))
        platform.playNamedSound(BeepSoundName);
}
