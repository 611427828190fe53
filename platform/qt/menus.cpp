/*
 * Keeps the menus of the menu bar and answers questions about them by title. Each query goes
 * through find(), which compares the titles as they are at that moment, so a renamed menu is found
 * under its new name only.
 */
#include "platform/qt/menus.h"

#include <QAction>
#include <QMenu>

namespace platform::qt {

namespace {

// Drops every '&', so "Save &As" becomes "Save As".
std::string plainTitle(const QString& title)
{
    QString plain = title;
    plain.remove(QLatin1Char('&'));
    return plain.toStdString();
}

} // namespace

void Menus::setMenus(const std::vector<QMenu*>& menus)
{
    m_menus.clear();
    for (QMenu* menu : menus)
        m_menus.emplace_back(menu);
}

void Menus::forget()
{
    m_menus.clear();
}

QMenu* Menus::find(const std::string& menuTitle) const
{
    // A menu destroyed meanwhile reads as null and is skipped; of two menus with the same title
    // the first one wins.
    for (const auto& menu : m_menus)
        if (menu && plainTitle(menu->title()) == menuTitle)
            return menu.data();
    return nullptr;
}

bool Menus::exists(const std::string& menuTitle) const
{
    return find(menuTitle) != nullptr;
}

std::vector<std::string> Menus::itemTitles(const std::string& menuTitle) const
{
    std::vector<std::string> titles;
    if (QMenu* menu = find(menuTitle))
        for (QAction* action : menu->actions())
            titles.push_back(plainTitle(action->text()));
    return titles;
}

std::vector<std::int64_t> Menus::itemTags(const std::string& menuTitle) const
{
    std::vector<std::int64_t> tags;
    // Separators are actions too and get an entry here as in itemTitles(), so positions in both
    // lists match the index removeItem() takes.
    if (QMenu* menu = find(menuTitle))
        for (QAction* action : menu->actions())
            tags.push_back(action->property("tag").toLongLong());
    return tags;
}

void Menus::removeItem(const std::string& menuTitle, int index)
{
    QMenu* menu = find(menuTitle);
    if (!menu)
        return;
    // removeAction() takes the action off the menu without deleting it; the items after it move up
    // by one.
    const auto actions = menu->actions();
    if (index >= 0 && index < actions.size())
        menu->removeAction(actions[index]);
}

} // namespace platform::qt
