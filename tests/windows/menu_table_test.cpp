// Menu look-ups, item removal and the tidying of the system's additions in t_InitMemory.
#include "windows_fixture.h"

#include "toolbox/windows/menu_table.h"

using namespace windowstest;
using Items = std::vector<std::string>;

// Titles are compared exactly, including case. A missing item is an ordinary answer of -1 without
// a log line; a missing menu and a position out of range are logged.
TEST_F(WindowsTest, MenuItemLookups)
{
    m_ui->addMenu("Edit", { "Undo", "Copy", "Paste" });
    m_ui->addMenu("Leer", {});
    LogCapture log;
    EXPECT_TRUE(t_FindMenu("Edit"));
    EXPECT_FALSE(t_FindMenu("edit"));
    EXPECT_EQ(t_MenuItemIndex("Edit", "Copy"), 1);
    EXPECT_EQ(t_MenuItemIndex("Edit", "copy"), -1);
    EXPECT_EQ(t_MenuItemIndex("Ablage", "Copy"), -1);
    EXPECT_EQ(t_MenuItemTitle("Edit", 0), "Undo");
    EXPECT_EQ(t_MenuItemTitle("Edit", kLastMenuItem), "Paste");
    EXPECT_EQ(t_MenuItemTitle("Edit", 3), "");
    // -1 is just an invalid position. The last item has its own constant, so the -1 of a failed
    // t_MenuItemIndex does not select it.
    EXPECT_EQ(t_MenuItemTitle("Edit", -1), "");
    // An empty menu has no last item, so kLastMenuItem counts as out of range here too.
    EXPECT_EQ(t_MenuItemTitle("Leer", kLastMenuItem), "");
    EXPECT_EQ(t_MenuItemTitle("Ablage", 0), "");
    EXPECT_EQ(log.lines(), (Items {
                               "t_MenuItemIndex: Menu not found.",
                               "t_MenuItemTitle: Item position out of range",
                               "t_MenuItemTitle: Item position out of range",
                               "t_MenuItemTitle: Item position out of range",
                               "t_MenuItemTitle: Menu not found.",
                           }));
}

TEST_F(WindowsTest, MenuItemDeletion)
{
    m_ui->addMenu("Edit", { "Undo", "Copy", "Paste" });
    m_ui->addMenu("Leer", {});
    LogCapture log;
    t_MenuItemDelete("Edit", kLastMenuItem);
    EXPECT_EQ(m_ui->menuItemTitles("Edit"), (Items { "Undo", "Copy" }));
    t_MenuItemDelete("Edit", 0);
    EXPECT_EQ(m_ui->menuItemTitles("Edit"), (Items { "Copy" }));
    // Positions close up after each removal. "Copy" has moved from 1 to 0, so position 1 no longer
    // exists and the menu stays unchanged.
    t_MenuItemDelete("Edit", 1);
    t_MenuItemDelete("Leer", kLastMenuItem);
    t_MenuItemDelete("Ablage", 0);
    EXPECT_EQ(m_ui->menuItemTitles("Edit"), (Items { "Copy" }));
    EXPECT_EQ(log.lines(), (Items {
                               "t_MenuItemDelete: Item position out of range",
                               "t_MenuItemDelete: Item position out of range",
                               "t_MenuItemDelete: Menu not found.",
                           }));
}

// Unwanted items are found by title in the German and the English menus alike, and a separator is
// an item with an empty title.
TEST_F(WindowsTest, InitMemoryTidiesTheEditAndWindowMenus)
{
    m_ui->addMenu("Bearbeiten", { "Widerrufen", "", "Kopieren", "", "Diktat starten …", "Emoji & Symbole" });
    m_ui->addMenu("Edit", { "Undo", "Special Characters…", "Start Dictation…" });
    m_ui->addMenu("Fenster", { "Minimieren", "Vollbildmodus", "Tile Window to Left of Screen", "Zoomen" });
    LogCapture log;
    t_InitMemory();
    const auto lines = log.lines();

    // The separator left at the end of "Bearbeiten" goes too; "Edit" ends in an item and keeps it.
    EXPECT_EQ(m_ui->menuItemTitles("Bearbeiten"), (Items { "Widerrufen", "", "Kopieren" }));
    EXPECT_EQ(m_ui->menuItemTitles("Edit"), (Items { "Undo" }));
    EXPECT_EQ(m_ui->menuItemTitles("Fenster"), (Items { "Minimieren", "Zoomen" }));

    const auto found = log.lines("*** Found");
    // The order follows the list of titles searched for, not the menu, where "Vollbildmodus" comes
    // first.
    EXPECT_EQ(found, (Items { "*** Found Fenster Menu Item Tile Window to Left of Screen",
                              "*** Found Fenster Menu Item Vollbildmodus" }));
    // The missing "Window" menu is looked up once per item title.
    const auto missing = log.lines("t_MenuItemIndex: Menu not found.");
    EXPECT_EQ(missing.size(), 3u);
    EXPECT_EQ(lines.front(), "t_InitMemory: Start.");
    EXPECT_EQ(lines.back(), "t_InitMemory: End.");
}

// Missing menus must not stop the initialisation. t_MenuItemTitle answers "" for a missing menu,
// the same as for a separator, so a removal is still attempted for each of the two editing menus.
// That explains two title lines matched by two delete lines.
TEST_F(WindowsTest, TidyingWithoutMenusOnlyLogs)
{
    LogCapture log;
    t_InitMemory();
    EXPECT_EQ(log.lines("t_MenuItemIndex: Menu not found.").size(), 16u);
    EXPECT_EQ(log.lines("t_MenuItemTitle: Menu not found.").size(), 2u);
    EXPECT_EQ(log.lines("t_MenuItemDelete: Menu not found.").size(), 2u);
    EXPECT_TRUE(MemoryInitDone);
}
