/*
 * Passes each beep request through player(), which loads the module and creates its player on
 * demand; a null player turns every request into false.
 */
#include "platform/qt/beep.h"

#include "platform/bundle_module.h"
#include "platform/qt/sound_module.h"

#include <QtGlobal>

namespace platform::qt {

namespace {

// The module, loaded by absolute path only; null after logging why not.
const KlSoundModule* loadSoundModule()
{
    std::string error;
    const KlSoundModule* module
        = loadBundleModule<KlSoundModule>(KL_SOUND_MODULE, KlSoundModuleEntry, KlSoundModuleVersion, "sound", error);
    if (!module)
        qInfo("namedSoundAvailable: No sound module (%s), beeps use the system beep.", error.c_str());
    return module;
}

} // namespace

Beep::Beep() = default;

Beep::~Beep()
{
    // A non-null player implies a loaded module, since player() sets m_module first.
    if (m_player)
        m_module->destroy(m_player);
}

void Beep::setResourceFolder(const std::string& folder)
{
    // Kept for a player created later; an existing one is told directly.
    m_folder = folder;
    if (m_player)
        m_module->setResourceFolder(m_player, folder.c_str());
}

KlSoundPlayer* Beep::player()
{
    if (!m_tried) {
        // Set before loading, so a failure is neither retried nor logged again.
        m_tried = true;
        m_module = loadSoundModule();
        if (m_module) {
            const std::string folder = m_folder.empty() ? bundlePath() + "/Contents/Resources" : m_folder;
            m_player = m_module->create(folder.c_str());
        }
    }
    return m_player;
}

bool Beep::available(const std::string& name)
{
    KlSoundPlayer* sound = player();
    return sound && m_module->available(sound, name.c_str());
}

bool Beep::play(const std::string& name)
{
    KlSoundPlayer* sound = player();
    return sound && m_module->play(sound, name.c_str());
}

bool Beep::playing() const
{
    // Reads m_player rather than calling player(), so that asking never loads the module.
    return m_player && m_module->playing(m_player);
}

} // namespace platform::qt
