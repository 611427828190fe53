#include "toolbox/runtime/sound.h"

#include "platform/platform.h"
#include "toolbox/runtime/threads.h"

#include <atomic>
#include <mutex>

namespace {

enum class BeepSound { Unknown, Absent, Present };

std::once_flag beepLoaded;
std::atomic<BeepSound> beepSound { BeepSound::Unknown };

// Runs on the UI thread only: a backend that asks the UI thread for the sound would otherwise
// deadlock when the UI thread's first beep waits in call_once for another thread's.
void loadBeepSound()
{
    std::call_once(beepLoaded, [] {
        beepSound = platform::backend().namedSoundAvailable(BeepSoundName) ? BeepSound::Present : BeepSound::Absent;
    });
}

} // namespace

void t_Beep()
{
    if (beepSound == BeepSound::Unknown)
        t_MainWait(loadBeepSound);
    auto& platform = platform::backend();
    if (beepSound != BeepSound::Present)
        platform.systemBeep();
    else if (!platform.namedSoundPlaying(BeepSoundName))
        platform.playNamedSound(BeepSoundName);
}
