// The open and save dialogs: Qt's own file dialog (the same on every desktop), with the toolbox's
// title, message, button text and file types. The backend owns one and calls it on the UI thread;
// each dialog is modal over the active window.
#pragma once

#include <string>
#include <vector>

namespace platform::qt {

class FileDialogs {
public:
    // Files (one or, with `multiple`, several) or, with `folders` and not `files`, a folder; the
    // `types` are file endings without the dot. Nothing when cancelled.
    std::vector<std::string> open(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& types, bool multiple, bool files, bool folders,
                                  const std::string& buttonText) const;
    // A file name to save under, proposed `proposedName`; the first of `types` is the ending added to a
    // name without one, and any other type may be chosen too. "" when cancelled.
    std::string save(const std::string& proposedName, const std::string& title, const std::string& message,
                     const std::vector<std::string>& types, const std::string& buttonText,
                     const std::string& nameLabel) const;
};

} // namespace platform::qt
