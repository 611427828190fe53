// The entry point of the sound module, kennenlernen-sound.so beside the executable: the one part of the
// program that links Qt Multimedia and libsndfile, loaded by the beep at its first use instead of by the
// dynamic linker at every start. Plain C, so loader and module share no C++ types.
#pragma once

extern "C" {

struct KlSoundPlayer;

// All the module offers, behind one symbol; a module from another build shows itself by its version.
struct KlSoundModule {
    int version;
    // Sounds are looked for in resourceFolder. Destroy on the thread that created the player.
    KlSoundPlayer* (*create)(const char* resourceFolder);
    void (*destroy)(KlSoundPlayer* player);
    void (*setResourceFolder)(KlSoundPlayer* player, const char* folder);
    // Decodes <folder>/<name> at the first call; false when it is missing or cannot be decoded.
    bool (*available)(KlSoundPlayer* player, const char* name);
    // Starts the sound; false when it is not available. Without an audio output it only takes its
    // time, and the first such beep logs one line.
    bool (*play)(KlSoundPlayer* player, const char* name);
    bool (*playing)(const KlSoundPlayer* player);
};

const KlSoundModule* kl_sound_module();

} // extern "C"

inline constexpr int KlSoundModuleVersion = 1;
inline constexpr char KlSoundModuleEntry[] = "kl_sound_module";
