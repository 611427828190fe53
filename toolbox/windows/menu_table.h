// The menu action table (built-in actions keyed by menu item tag) and the menu item operations.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct t_MenuAction {
    std::int64_t Tag { 0 };
    std::int64_t Action { 0 };
    std::string Title;
    std::string Note;
    std::string FileName;
    std::string FileTypes;
    std::string FilePath;
};

// Filled by t_InitMemory; the first entry with a matching Tag wins. Guarded by menuActionsMutex():
// copy an entry out before a dialog and write it back afterwards, never hold the lock across UI calls.
extern std::vector<t_MenuAction>& MenuActions;
std::mutex& menuActionsMutex();

// Whether the menu bar has a menu with that title. Waiting UI call.
bool t_FindMenu(const std::string& menuTitle);
// Position (from 0) of the first item with exactly that title; -1 when none or no such menu.
std::int64_t t_MenuItemIndex(const std::string& menuTitle, const std::string& itemTitle);
// Position 65535 is the last item. "" (and a log line) when the menu or the position does not exist.
std::string t_MenuItemTitle(const std::string& menuTitle, std::int64_t position);
// Position 65535 removes the last item.
void t_MenuItemDelete(const std::string& menuTitle, std::int64_t position);

void t_MenuAddAction(std::int64_t n);
// Index of the first entry with that tag; -1 for tag 0 or no match.
std::int64_t t_MenuActionIndex(std::int64_t tag);

// Takes the items the system adds (character palette, dictation, tiling, full screen) out of the
// Edit and Window menus, in German and English. Part of t_InitMemory.
void tidyMenus();

// The position that stands for the last item of a menu.
constexpr std::int64_t kLastMenuItem = 65535;
