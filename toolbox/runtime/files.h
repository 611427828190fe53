// Whole-file reading and writing, and the open and save dialogs.
#pragma once

#include "toolbox/runtime/strings.h"

#include <cstdint>
#include <string>
#include <vector>

// Button texts of the open dialog; a program may change them.
extern std::string OpenPanelPrompt;   // "Öffnen"
extern std::string ChoosePanelPrompt; // "Wählen", when folders may be chosen

// The whole file; empty (and a log line) when it cannot be read.
Bytes getbinaryfromfile(const std::string& path);

// Replaces the file's content with `text` (UTF-8): written to a temporary file in the same folder,
// flushed and renamed over the target, so a failed write leaves the old content. An existing file
// keeps its permissions, a new one is readable and writable by its owner only.
// Returns 0, or the errno code after logging "setstringtofile: Error #" and its description.
std::int64_t setstringtofile(const std::string& path, const std::string& text);

// Modal dialogs from any thread; the caller blocks until closed. "" on cancel.
std::string t_OpenFileDialog(const std::string& title, const std::string& message, const std::string& fileTypes,
                             bool filesAllowed, bool foldersAllowed);
std::string t_SaveFileDialog(const std::string& proposedName, const std::string& title, const std::string& message,
                             const std::string& fileTypes);

// The open dialog with its selection rule; every chosen path in order, empty on cancel.
std::vector<std::string> t_OpenPanel(const std::string& title, const std::string& message,
                                     const std::string& fileTypes, bool multiple, bool filesAllowed,
                                     bool foldersAllowed);

// File types "txt,text" as a list split at every comma; "" gives an empty list (any type).
std::vector<std::string> t_FileTypes(const std::string& fileTypes);

// A chosen location's URL text as a path: percent escapes undone, NFC, a leading "file://" dropped.
// The backends apply it to what their dialogs return.
std::string t_LocationToPath(const std::string& urlText);
