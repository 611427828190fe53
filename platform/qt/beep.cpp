/*
 * Plays named sounds through a module that is loaded with dlopen on first use. available and play
 * go through player(), which loads the module and creates its player once, and then call the
 * module's functions with that player. m_player is set only when m_module is, so testing m_player
 * is enough before a module call.
 */
#include "platform/qt/beep.h"

#include "platform/platform.h"
#include "platform/qt/sound_module.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace platform::qt {

namespace {

std::string lastLoadError()
{
    const char* error = dlerror();
    // dlerror returns null when no error is pending, and a std::string cannot be built from null.
    return error ? error : "unknown error";
}

// The module, loaded by absolute path only; null after logging why not.
const KlSoundModule* loadSoundModule()
{
    const std::string bundle = bundlePath();
    std::string error = "the bundle folder is unknown";
    if (!bundle.empty() && bundle.front() == '/') {
        const std::string path = bundle + "/" KL_SOUND_MODULE;
        // Never closed: Qt Multimedia and the sound server's client keep threads and exit handlers.
        if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using Entry = const KlSoundModule* (*)();
            const auto entry = reinterpret_cast<Entry>(dlsym(library, KlSoundModuleEntry));
            const KlSoundModule* module = entry ? entry() : nullptr;
            if (module && module->version == KlSoundModuleVersion)
                return module;
            error = entry ? path + ": a sound module of another version" : lastLoadError();
        } else {
            error = lastLoadError();
        }
    }
    qInfo("namedSoundAvailable: No sound module (%s), beeps use the system beep.", error.c_str());
    return nullptr;
}

} // namespace

Beep::Beep() = default;

Beep::~Beep()
{
    if (m_player)
        m_module->destroy(m_player);
}

// Before the first use the folder is just stored, and player() hands it to the module on creation.
void Beep::setResourceFolder(const std::string& folder)
{
    m_folder = folder;
    if (m_player)
        m_module->setResourceFolder(m_player, folder.c_str());
}

KlSoundPlayer* Beep::player()
{
    if (!m_tried) {
        // Set before the attempt, so a failed load is neither repeated nor logged again by this
        // object.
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

// Does not call player(), so asking never loads the module.
bool Beep::playing() const
{
    return m_player && m_module->playing(m_player);
}

} // namespace platform::qt
