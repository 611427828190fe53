/*
 * Looks up, reads and removes items of menus found by title, and keeps the table that ties item
 * tags to actions. Each menu call does its toolkit work in one task on the UI thread, carries the
 * outcome out in captured locals and logs after the wait. The table needs no toolkit call and has
 * its own mutex. The clean-up at the end is built from the public calls, so each of its steps is a
 * separate wait.
 */
#include "toolbox/windows/menu_table.h"

#include "toolbox/runtime/log.h"
#include "toolbox/runtime/threads.h"

#include <algorithm>
#include <array>
#include <string_view>

// Allocated once and not deleted here, so the table stays usable while static objects are
// destroyed at exit.
std::vector<t_MenuAction>& MenuActions = *new std::vector<t_MenuAction>;

std::mutex& menuActionsMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

namespace {

platform::Backend& ui()
{
    return platform::backend();
}

enum class ItemLookup { found, noMenu, outOfRange };

// Resolves 65535 to the last item; runs on the UI thread.
ItemLookup resolvePosition(const std::string& menuTitle, std::int64_t& position, std::vector<std::string>* titles)
{
    // Tested apart from the range, so that a missing menu and a bad position get different log
    // lines.
    if (!ui().menuExists(menuTitle))
        return ItemLookup::noMenu;
    std::vector<std::string> items = ui().menuItemTitles(menuTitle);
    const auto count = static_cast<std::int64_t>(items.size());
    // The caller's variable is rewritten: with 4 items 65535 becomes 3. An empty menu gives -1,
    // which the range check below rejects.
    if (position == kLastMenuItem)
        position = count - 1;
    if (position < 0 || position >= count)
        return ItemLookup::outOfRange;
    if (titles)
        *titles = std::move(items);
    return ItemLookup::found;
}

void logLookup(std::string_view operation, ItemLookup result)
{
    if (result == ItemLookup::noMenu)
        t_Log(operation, "Menu not found.");
    else if (result == ItemLookup::outOfRange)
        t_Log(operation, "Item position out of range");
}

} // namespace

bool t_FindMenu(const std::string& menuTitle)
{
    return t_MainResult([&] { return ui().menuExists(menuTitle); });
}

std::int64_t t_MenuItemIndex(const std::string& menuTitle, const std::string& itemTitle)
{
    // Both a missing menu and a missing item return -1; only the missing menu is logged.
    bool menuFound = false;
    std::int64_t index = -1;
    t_MainWait([&] {
        menuFound = ui().menuExists(menuTitle);
        if (!menuFound)
            return;
        const std::vector<std::string> items = ui().menuItemTitles(menuTitle);
        const auto it = std::find(items.begin(), items.end(), itemTitle);
        if (it != items.end())
            index = it - items.begin();
    });
    if (!menuFound)
        t_Log("t_MenuItemIndex", "Menu not found.");
    return index;
}

std::string t_MenuItemTitle(const std::string& menuTitle, std::int64_t position)
{
    ItemLookup result = ItemLookup::noMenu;
    std::string title;
    t_MainWait([&] {
        std::vector<std::string> items;
        result = resolvePosition(menuTitle, position, &items);
        if (result == ItemLookup::found)
            title = items[static_cast<std::size_t>(position)];
    });
    logLookup("t_MenuItemTitle", result);
    return title;
}

void t_MenuItemDelete(const std::string& menuTitle, std::int64_t position)
{
    ItemLookup result = ItemLookup::noMenu;
    // Position and removal share one UI task, so no other UI task can shift the items in between.
    t_MainWait([&] {
        result = resolvePosition(menuTitle, position, nullptr);
        if (result == ItemLookup::found)
            ui().removeMenuItem(menuTitle, static_cast<int>(position));
    });
    logLookup("t_MenuItemDelete", result);
}

void t_MenuAddAction(std::int64_t n)
{
    std::lock_guard lock(menuActionsMutex());
    // Tag and Action both start as n. Duplicates are not rejected; t_MenuActionIndex keeps finding
    // the earlier entry.
    MenuActions.push_back(t_MenuAction { n, n, {}, {}, {}, {}, {} });
}

std::int64_t t_MenuActionIndex(std::int64_t tag)
{
    // An entry added with n = 0 therefore cannot be found by its tag.
    if (tag == 0)
        return -1;
    std::lock_guard lock(menuActionsMutex());
    const auto it = std::find_if(MenuActions.begin(), MenuActions.end(),
                                 [tag](const t_MenuAction& action) { return action.Tag == tag; });
    return it == MenuActions.end() ? -1 : it - MenuActions.begin();
}

void tidyMenus()
{
    constexpr std::array<std::string_view, 5> editItems {
        "Special Characters…", "Emoji & Symbols", "Emoji & Symbole", "Start Dictation…", "Diktat starten …",
    };
    constexpr std::array<std::string_view, 2> editMenus { "Bearbeiten", "Edit" };
    constexpr std::array<std::string_view, 3> windowItems {
        "Tile Window to Left of Screen", "Tile Window to Right of Screen", "Vollbildmodus",
    };
    constexpr std::array<std::string_view, 2> windowMenus { "Fenster", "Window" };

    // Tries all 10 pairs and removes at most one item per pair. This runs before the separator
    // check, because a separator becomes the last item only once the items below it are gone. A
    // menu absent in the current language just yields -1 and a log line.
    for (const auto item : editItems)
        for (const auto menu : editMenus) {
            const std::int64_t index = t_MenuItemIndex(std::string(menu), std::string(item));
            if (index >= 0)
                t_MenuItemDelete(std::string(menu), index);
        }
    // A separator left at the end has an empty title (as has a menu that is missing).
    for (const auto menu : editMenus)
        if (t_MenuItemTitle(std::string(menu), kLastMenuItem).empty())
            t_MenuItemDelete(std::string(menu), kLastMenuItem);
    for (const auto item : windowItems)
        for (const auto menu : windowMenus) {
            const std::int64_t index = t_MenuItemIndex(std::string(menu), std::string(item));
            if (index < 0)
                continue;
            t_LogPiece("*** Found " + std::string(menu) + " Menu Item " + std::string(item), true);
            t_MenuItemDelete(std::string(menu), index);
        }
}
