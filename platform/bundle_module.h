// Modules beside the executable that the program loads at their first use (the sound, the print
// support), so that their libraries are not loaded at every start. Each names its version first.
#pragma once

#include "platform/platform.h"

#include <string>

namespace platform {

// Opens the library `fileName` in the bundle folder, by absolute path only, and finds `entry` in it;
// null with `error` saying why. Never closed: the toolkits behind it keep threads and types.
void* bundleModuleEntry(const char* fileName, const char* entry, std::string& error);

// The module `entry` gives, when it is of `version`; null with `error` saying why ("<path>: a
// <kind> module of another version", or the loader's reason).
template <typename Module>
const Module* loadBundleModule(const char* fileName, const char* entry, int version, const char* kind,
                               std::string& error)
{
    void* symbol = bundleModuleEntry(fileName, entry, error);
    if (!symbol)
        return nullptr;
    const Module* module = reinterpret_cast<const Module* (*)()>(symbol)();
    if (module && module->version == version)
        return module;
    error = bundlePath();
    error.append("/").append(fileName).append(": a ").append(kind).append(" module of another version");
    return nullptr;
}

} // namespace platform
