// The toolbox's beep: a named sound from the bundle's resources, played by the sound module
// (sound_module.h), which is loaded from the bundle at the first use so that Qt Multimedia and
// libsndfile stay out of the program's start-up. Lives on the UI thread.
#pragma once

#include <string>

struct KlSoundModule;
struct KlSoundPlayer;

namespace platform::qt {

class Beep {
public:
    Beep();
    ~Beep();
    Beep(const Beep&) = delete;
    Beep& operator=(const Beep&) = delete;

    // Decodes <resources>/<name> on first use; false when it is missing or cannot be decoded, or when
    // the sound module cannot be loaded (said once in the log).
    bool available(const std::string& name);
    // Starts the sound; returns false when it is not available. Without an audio output it only takes
    // its time, and the first such beep logs one line.
    bool play(const std::string& name);
    bool playing() const;
    // The folder searched for sounds (default: <bundle>/Contents/Resources).
    void setResourceFolder(const std::string& folder);

private:
    // The player of the module at <bundle>/<module>, loaded at the first call; null when it failed.
    KlSoundPlayer* player();

    std::string m_folder;
    bool m_tried { false };
    const KlSoundModule* m_module { nullptr };
    KlSoundPlayer* m_player { nullptr };
};

} // namespace platform::qt
