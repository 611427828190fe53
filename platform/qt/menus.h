// The menus of the menu bar as the toolbox asks about them: found by title (without the '&' of the
// mnemonic), their items by index, each item's title and tag. The backend owns them and calls them on
// the UI thread.
#pragma once

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class QMenu;

namespace platform::qt {

class Menus {
public:
    // The menus the shell built; those it destroys later are absent from then on.
    void setMenus(const std::vector<QMenu*>& menus);
    void forget();

    bool exists(const std::string& menuTitle) const;
    // Nothing for a menu that does not exist.
    std::vector<std::string> itemTitles(const std::string& menuTitle) const;
    // Each item's "tag" property; 0 for an item without one.
    std::vector<std::int64_t> itemTags(const std::string& menuTitle) const;
    // An index outside the menu removes nothing.
    void removeItem(const std::string& menuTitle, int index);

private:
    QMenu* find(const std::string& menuTitle) const;

    std::vector<QPointer<QMenu>> m_menus;
};

} // namespace platform::qt
