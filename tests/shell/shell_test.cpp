// The application shell on the offscreen platform: windows and menus from the interface files, the
// launch notifications, the auxiliary window layout and what a close box does.
#include "app/program/entry_progress.h"
#include "app/shell/app_delegate.h"
#include "app/shell/auxiliary_layout.h"
#include "platform/qt/graphic_view.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/window_geometry.h"
#include "tests/support/qt_support.h"
#include "toolbox/events/events.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/windows/memory.h"
#include "toolbox/windows/placement.h"

#include <QAction>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <sstream>
#include <thread>

using platform::qt::QtBackend;

namespace {

// Exercises the application shell without a visible desktop: a fixture wires a real backend to a
// real delegate, then tests drive menus, windows, shortcuts and launch calls and read the outcome
// from widgets, the menu event queue, the clipboard or captured standard output. Toolbox calls go
// through a worker standing for the program thread, while widgets are touched from the test's own
// thread. Several values are global and outlive a test, among them the menu event queue, the title
// bar height and the termination routine, so tests set what they rely on or compare against a
// count taken beforehand. Window numbers 0 to 12 tie the parts together: 0 to 7 are graphic
// windows, 8 to 12 the pasteboard, printer, console, preferences and main window.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

class ShellTest : public ::testing::Test {
protected:
    ShellTest()
    {
        // The application object has to exist before loadInterface() builds widgets, and the
        // backend is registered globally first so that code reaching the platform through the
        // global finds this fixture's one.
        qtApplication();
        platform::setBackend(&backend);
        delegate.loadInterface();
    }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while the backend it names still exists.
    ~ShellTest() override { platform::setBackend(nullptr); }

    // Finds a tagged menu action by its whole text with the mnemonic marks removed, so "Eingabe
    // &abbrechen" compares as "Eingabe abbrechen" and "Systemkonsole" does not match
    // "Systemkonsole leeren". Most callers trigger the result at once, so the text given must
    // match the menu exactly; no match yields null.
    QAction* action(const QString& text) const
    {
        for (QAction* a : delegate.taggedActions())
            if (QString(a->text()).remove(QLatin1Char('&')) == text)
                return a;
        return nullptr;
    }

    // The toolbox's memory start-up fills the menu action table; it runs on the program thread.
    void startMemory() { runOnWorker([] { t_InitMemory(); }); }

    // The delegate holds on to the backend, so the backend is declared first: it is constructed
    // before the delegate and destroyed after it.
    QtBackend backend;
    AppDelegate delegate { backend };
};

TEST_F(ShellTest, EveryOutletIsConnected)
{
    // The printer's and the console's windows are built when first asked for, menus and all.
    EXPECT_EQ(delegate.VirtualPrinterWindow, nullptr);
    EXPECT_EQ(delegate.SystemConsoleTextView, nullptr);
    // Asking for window 10 is what builds the console; the printer must stay unbuilt, which shows
    // that the two are created independently. The assertion stops the test here because the window
    // is dereferenced below.
    ASSERT_NE(backend.window(10), nullptr);
    EXPECT_EQ(delegate.VirtualPrinterWindow, nullptr);
    EXPECT_EQ(backend.window(10), delegate.SystemConsoleWindow);
    EXPECT_EQ(backend.window(10)->menuBar()->actions().size(), backend.window(0)->menuBar()->actions().size());
    EXPECT_EQ(backend.window(10)->pos(), QPoint(120, 120));
    for (int n = 0; n <= 12; ++n)
        EXPECT_TRUE(backend.windowExists(n)) << n;

    // The array copies the pointers as they are now, so it must be filled after the loop over the
    // window numbers: the printer's outlets were still null before that loop.
    const QObject* outlets[] = { delegate.t_View00, delegate.t_View01, delegate.t_View02, delegate.t_View03,
                                 delegate.t_View04, delegate.t_View05, delegate.t_View06, delegate.t_View07,
                                 delegate.VirtualPrinterWindow, delegate.VirtualPrinterScrollView,
                                 delegate.VirtualPrinterTextView, delegate.VirtualPrinterRuler,
                                 delegate.SystemConsoleWindow, delegate.SystemConsoleScrollView,
                                 delegate.SystemConsoleTextView, delegate.SystemConsoleRuler,
                                 delegate.PasteboardWindow, delegate.PasteboardScrollView,
                                 delegate.PasteboardTextView, delegate.MainWindow, delegate.PreferencesWindow };
    for (const QObject* outlet : outlets)
        EXPECT_NE(outlet, nullptr);
    const platform::qt::GraphicView* views[] = { delegate.t_View00, delegate.t_View01, delegate.t_View02,
                                                 delegate.t_View03, delegate.t_View04, delegate.t_View05,
                                                 delegate.t_View06, delegate.t_View07 };
    for (int n = 0; n < 8; ++n) {
        EXPECT_TRUE(backend.viewExists(n)) << n;
        // Each view sits in the window of its own number, and shows that window's image.
        EXPECT_EQ(backend.windowNumberOf(views[n]), n);
        EXPECT_EQ(views[n]->number(), n);
        EXPECT_EQ(views[n]->objectName(), QStringLiteral("t_View0%1").arg(n));
    }
    // The auxiliary windows have no graphic view, so their numbers are checked against the
    // delegate's outlets directly.
    const std::pair<int, const QObject*> auxiliary[] = {
        { 8, delegate.PasteboardWindow },      { 9, delegate.VirtualPrinterWindow },
        { 10, delegate.SystemConsoleWindow },  { 11, delegate.PreferencesWindow },
        { 12, delegate.MainWindow },
    };
    for (const auto& [n, window] : auxiliary)
        EXPECT_EQ(backend.window(n), window) << n;
    const std::pair<int, const QPlainTextEdit*> texts[] = {
        { 8, delegate.PasteboardTextView }, { 9, delegate.VirtualPrinterTextView },
        { 10, delegate.SystemConsoleTextView },
    };
    for (const auto& [n, text] : texts) {
        EXPECT_TRUE(backend.textViewExists(n)) << n;
        // A text view reports the number of the window it sits in, so 9 leads to the printer's
        // window and its text alike.
        EXPECT_EQ(backend.windowNumberOf(text), n);
    }
    EXPECT_EQ(delegate.VirtualPrinterWindow->windowTitle(), QStringLiteral("Virtueller Drucker"));
}

TEST_F(ShellTest, MenuItemsCarryTheTagsOfTheBuiltInActions)
{
    // A multiset keeps duplicates, so two items with the same tag make the comparison fail, where
    // a plain set would hide them. An action without a tag would read as 0 and show up as an extra
    // entry.
    std::multiset<std::int64_t> tags;
    for (QAction* a : delegate.taggedActions())
        tags.insert(a->property("tag").toLongLong());
    // Seven single tags and the run 205 to 230, which is 26 more, give 33 expected entries.
    std::multiset<std::int64_t> expected { 110, 111, 112, 113, 114, 200, 201 };
    for (std::int64_t tag = 205; tag <= 230; ++tag)
        expected.insert(tag);
    EXPECT_EQ(tags, expected); // each exactly once

    EXPECT_TRUE(backend.menuExists("Ablage"));
    EXPECT_TRUE(backend.menuExists("Bearbeiten"));
    EXPECT_TRUE(backend.menuExists("Fenster"));
    EXPECT_FALSE(backend.menuExists("Edit"));
    // The separator counts as an item: it appears as an empty title here and as tag 0 in the list
    // of tags, so both lists have four entries and their positions agree.
    EXPECT_EQ(backend.menuItemTitles("Bearbeiten"),
              (std::vector<std::string> { "Text kopieren", "Bild kopieren", "", "Grafikfenster-Aktion" }));
    EXPECT_EQ(backend.menuItemTags("Bearbeiten"), (std::vector<std::int64_t> { 111, 110, 0, 113 }));
}

TEST_F(ShellTest, EingabeAbbrechenIsOfferedOnlyDuringAnEntry)
{
    QMenu* ablage = delegate.menus()[0];
    ASSERT_EQ(ablage->title(), QStringLiteral("&Ablage"));
    QAction* abandon = ablage->actions()[0];
    EXPECT_EQ(abandon->text(), QStringLiteral("Eingabe &abbrechen"));
    // The item's state is brought up to date when the menu is about to open. Emitting the signal
    // stands in for opening it, without a popup on the screen.
    emit ablage->aboutToShow();
    EXPECT_FALSE(abandon->isEnabled());
    {
        // The entry lasts as long as this object, so the closing brace ends it. The menu must be
        // announced again afterwards before the item reflects that.
        EntryProgress entry;
        emit ablage->aboutToShow();
        EXPECT_TRUE(abandon->isEnabled());
    }
    emit ablage->aboutToShow();
    EXPECT_FALSE(abandon->isEnabled());
}

TEST_F(ShellTest, EveryWindowShowsTheSameMenus)
{
    for (int n = 0; n <= 12; ++n) {
        QList<QAction*> bar = backend.window(n)->menuBar()->actions();
        ASSERT_EQ(bar.size(), 3) << n;
        EXPECT_EQ(bar[0]->text(), QStringLiteral("&Ablage"));
        // Comparing the menu pointers, not the titles, proves that the bars share one menu object
        // rather than holding equal copies.
        EXPECT_EQ(bar[2]->menu(), delegate.menus()[2]) << n;
    }
    // One menu behind every bar: removing an item removes it everywhere.
    backend.removeMenuItem("Bearbeiten", 3);
    // Positions count from 0 and include the separator: index 3 is "Grafikfenster-Aktion", the
    // last of four, so three items remain.
    EXPECT_EQ(backend.menuItemTitles("Bearbeiten").size(), 3u);
    EXPECT_EQ(backend.window(0)->menuBar()->actions()[1]->menu()->actions().size(), 3);
    backend.removeMenuItem("Bearbeiten", 7); // out of range: nothing happens
    EXPECT_EQ(backend.menuItemTitles("Bearbeiten").size(), 3u);
}

TEST_F(ShellTest, ShortcutsLeaveTheProgramsControlKeysAlone)
{
    // Counts the shortcuts seen in both loops. Without it the test would pass even if no action
    // were found.
    int withShortcut = 0;
    for (QMenu* menu : delegate.menus())
        for (QAction* a : menu->findChildren<QAction*>()) {
            if (a->shortcut().isEmpty())
                continue;
            ++withShortcut;
            // Indexing the first key combination is valid because empty shortcuts were skipped
            // above.
            const QKeyCombination key = a->shortcut()[0];
            EXPECT_EQ(key.keyboardModifiers(), Qt::ControlModifier | Qt::ShiftModifier)
                << a->text().toStdString();
            // An application-wide shortcut works whichever of the program's windows is active,
            // which a menu shared by several windows needs.
            EXPECT_EQ(a->shortcutContext(), Qt::ApplicationShortcut) << a->text().toStdString();
        }
    // The zoom keys are the views' own (the menu only shows them): Control with +, - and 0, which the
    // program reads as nothing but those characters, and F11.
    const std::set<QKeySequence> zoomKeys { QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+-")),
                                            QKeySequence(QStringLiteral("Ctrl+0")), QKeySequence(Qt::Key_F11) };
    int zoomItems = 0;
    for (QAction* a : backend.window(12)->findChildren<QAction*>()) {
        if (a->shortcut().isEmpty())
            continue;
        ++withShortcut;
        if (zoomKeys.count(a->shortcut())) {
            ++zoomItems;
            // A widget shortcut fires only while its own widget has the focus, so the menu can
            // display the key without taking it from the view.
            EXPECT_EQ(a->shortcutContext(), Qt::WidgetShortcut) << a->text().toStdString();
            EXPECT_FALSE(a->property("tag").isValid()) << a->text().toStdString();
        } else {
            EXPECT_EQ(a->shortcut()[0].keyboardModifiers(), Qt::ControlModifier | Qt::ShiftModifier)
                << a->text().toStdString();
        }
    }
    EXPECT_EQ(zoomItems, 4);
    // The four zoom items alone are not enough; at least one ordinary menu shortcut must have been
    // found as well.
    EXPECT_GE(withShortcut, 5);
}

// Typed keys go to the view without Qt's search of its shortcut map: the view takes every key that
// no shortcut can be, and every shortcut of the windows (menu items, zoom keys, the menu bar's
// mnemonics) is one that still reaches the map.
TEST_F(ShellTest, KeysThatNoShortcutCanBeSkipTheShortcutMap)
{
    int shortcuts = 0;
    for (int n = 0; n <= 12; ++n)
        for (QAction* a : backend.window(n)->findChildren<QAction*>())
            for (const QKeySequence& sequence : a->shortcuts()) {
                ++shortcuts;
                // Qt sends a ShortcutOverride event before it looks for a shortcut. If the
                // receiver accepts it, the key is delivered as an ordinary key press instead. The
                // first combination of the sequence stands for the key typed.
                const QKeyEvent key(QEvent::ShortcutOverride, sequence[0].key(), sequence[0].keyboardModifiers());
                EXPECT_TRUE(platform::qt::canBeShortcut(key)) << a->text().toStdString();
            }
    EXPECT_GE(shortcuts, 9);
    auto* view = backend.window(0)->findChild<platform::qt::GraphicView*>();
    ASSERT_NE(view, nullptr);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        // True when the view accepts the override and so keeps the key for the program; false when
        // the key goes on to the shortcut search.
        bool taken;
    };
    // Plain, shifted, AltGr and keypad characters are taken, as are Backspace and Return.
    // Combinations with Control or Alt, and the function key, are left, because a menu item, a
    // mnemonic or a zoom key may use them.
    for (const Case& c : {
             Case { Qt::Key_A, Qt::NoModifier, "a", true },
             Case { Qt::Key_A, Qt::ShiftModifier, "A", true },
             Case { Qt::Key_Adiaeresis, Qt::NoModifier, "\u00e4", true },
             Case { Qt::Key_At, Qt::GroupSwitchModifier, "@", true }, // AltGr+Q on a German keyboard
             Case { Qt::Key_Backspace, Qt::NoModifier, "\b", true },
             Case { Qt::Key_Return, Qt::NoModifier, "\r", true },
             Case { Qt::Key_7, Qt::KeypadModifier, "7", true },
             Case { Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, "", false },
             Case { Qt::Key_A, Qt::AltModifier, "a", false },
             Case { Qt::Key_0, Qt::ControlModifier, "0", false },
             Case { Qt::Key_F11, Qt::NoModifier, "", false },
         }) {
        QKeyEvent override(QEvent::ShortcutOverride, c.key, c.modifiers, QString::fromUtf8(c.text));
        // A new event starts out accepted. It is set to ignored first, so that an accepted result
        // can only come from the view's handling and not from the initial state.
        override.ignore();
        QCoreApplication::sendEvent(view, &override);
        EXPECT_EQ(override.isAccepted(), c.taken) << c.key << " " << c.modifiers.toInt();
    }
}

TEST_F(ShellTest, MenusAndTheirItemsHaveMnemonicsButTheToolboxSeesPlainTitles)
{
    // Alt and a letter opens a menu (Alt+A "Ablage"); within the menu the letter alone chooses.
    const auto mnemonic = [](const QString& text) {
        // Returns the letter after the first '&' in lower case, so "&Ablage" gives 'a'. A text
        // without the mark, or with it as the last character, gives a null character.
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        return amp >= 0 && amp + 1 < text.size() ? text[amp + 1].toLower() : QChar();
    };
    std::set<QChar> menuKeys;
    for (QMenu* menu : delegate.menus()) {
        const QChar key = mnemonic(menu->title());
        EXPECT_FALSE(key.isNull()) << menu->title().toStdString();
        // Inserting into the set fails when the letter is already there, which is how two menus
        // claiming the same letter are caught. Lower case matters here, since Alt+A and Alt+a are
        // the same choice.
        EXPECT_TRUE(menuKeys.insert(key).second) << menu->title().toStdString();
    }
    EXPECT_EQ(mnemonic(delegate.menus()[0]->title()), QLatin1Char('a'));
    // Letters need to be unique only within one menu, so the set starts afresh for each of the two
    // menus examined.
    for (QMenu* menu : { delegate.menus()[0], delegate.menus()[1] }) {
        std::set<QChar> itemKeys;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                EXPECT_FALSE(mnemonic(a->text()).isNull()) << a->text().toStdString();
                EXPECT_TRUE(itemKeys.insert(mnemonic(a->text())).second) << a->text().toStdString();
            }
    }
    // What the toolbox finds and is told has no '&'.
    EXPECT_TRUE(backend.menuExists("Ablage"));
    EXPECT_FALSE(backend.menuExists("&Ablage"));
    for (const char* menu : { "Ablage", "Bearbeiten", "Fenster" })
        for (const std::string& title : backend.menuItemTitles(menu))
            EXPECT_EQ(title.find('&'), std::string::npos) << title;
    EXPECT_EQ(backend.menuItemTitles("Ablage").back(), "Beenden");
}

TEST_F(ShellTest, ExportAndPrintHaveShortcutsAndNoTwoItemsShareOne)
{
    // Maps each shortcut to the first item found with it. A later item with the same shortcut
    // leaves the entry alone, so the failure message can name both.
    std::map<QKeySequence, QString> taken;
    for (QAction* a : backend.window(12)->findChildren<QAction*>()) {
        if (a->shortcut().isEmpty())
            continue;
        // Qt runs neither of two items with the same shortcut.
        const auto [at, fresh] = taken.emplace(a->shortcut(), a->text());
        EXPECT_TRUE(fresh) << a->shortcut().toString().toStdString() << ": " << a->text().toStdString() << " and "
                           << at->second.toStdString();
    }
    // Looks a shortcut up in the map filled above, so it is usable only after the loop. An unknown
    // title gives an empty sequence, which matches no expected shortcut.
    const auto shortcutOf = [&](const QString& text) {
        for (const auto& [key, item] : taken)
            if (QString(item).remove(QLatin1Char('&')) == text)
                return key;
        return QKeySequence();
    };
    EXPECT_EQ(shortcutOf(QStringLiteral("Auswertung exportieren…")), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    EXPECT_EQ(shortcutOf(QStringLiteral("Drucken…")), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
}

TEST_F(ShellTest, MenuItemDescribesMenuShortcutAndTag)
{
    struct Case {
        QString text;
        platform::MenuItem item;
    };
    // The key letter is reported in lower case with its modifiers apart, as in "c" for
    // Control+Shift+C. An item without a shortcut has an empty key and no modifier bits. The menu
    // title is that of the menu holding the item, such as "Ausblenden" for tag 220.
    const Case cases[] = {
        { QStringLiteral("Text kopieren"),
          { true, "Bearbeiten", "Text kopieren", "c", (1u << 17) | (1u << 18), 111 } },
        { QStringLiteral("Systemkonsole leeren"), { true, "Ablage", "Systemkonsole leeren", "", 0, 114 } },
        { QStringLiteral("Grafikfenster 3 ausblenden"),
          { true, "Ausblenden", "Grafikfenster 3 ausblenden", "", 0, 220 } },
    };
    for (const auto& c : cases) {
        QAction* a = action(c.text);
        ASSERT_NE(a, nullptr) << c.text.toStdString();
        const platform::MenuItem item = menuItemOf(*a);
        EXPECT_EQ(item.inMenu, c.item.inMenu);
        EXPECT_EQ(item.menuTitle, c.item.menuTitle);
        EXPECT_EQ(item.title, c.item.title);
        EXPECT_EQ(item.keyEquivalent, c.item.keyEquivalent);
        EXPECT_EQ(item.keyModifiers, c.item.keyModifiers);
        EXPECT_EQ(item.tag, c.item.tag);
    }
    // An action in no menu is described by an empty record: even the tag 5 set on it comes back as
    // 0.
    QAction loose(QStringLiteral("lose"));
    loose.setProperty("tag", 5);
    const platform::MenuItem item = menuItemOf(loose);
    EXPECT_FALSE(item.inMenu);
    EXPECT_EQ(item.tag, 0);
    EXPECT_EQ(item.title, "");
}

TEST_F(ShellTest, ChoosingAMenuItemRunsTheToolboxMenuHandler)
{
    // The handler works from the action table that the memory start-up fills, so this must come
    // before an item is chosen.
    startMemory();
    backend.window(10); // the console's window, built at its first use
    delegate.SystemConsoleTextView->setPlainText(QStringLiteral("alt"));
    // The queue is global and may hold events from earlier tests, so growth by one is checked, not
    // an absolute size.
    const auto queued = MenuEventQueue.size();
    // Triggering runs the connected handler before it returns, so the emptied text and the queued
    // event can be checked at once.
    action(QStringLiteral("Systemkonsole leeren"))->trigger();
    EXPECT_EQ(delegate.SystemConsoleTextView->toPlainText(), QString());
    ASSERT_EQ(MenuEventQueue.size(), queued + 1);
    EXPECT_EQ(MenuEventQueue.newest()->ItemAction, 114);
    EXPECT_EQ(MenuEventQueue.newest()->MenuTitle, "Ablage");

    action(QStringLiteral("Systemkonsole"))->trigger();
    EXPECT_TRUE(delegate.SystemConsoleWindow->isVisible());
}

TEST_F(ShellTest, CopyMenusCopyFromTheWindowInFront)
{
    runOnWorker([] {
        t_InitMemory();
        t_InitWindow(0, 24, false, 1280, 800, 16, 16, t_Font {}, true);
        t_WindowFront(0);
    });
    // The copy items act on the window in front, so the rest means nothing unless window 0 really
    // is that window.
    ASSERT_EQ(backend.mainWindowNumber(), 0);
    // Cleared first, so that the picture read below can only come from this copy.
    QGuiApplication::clipboard()->clear();
    action(QStringLiteral("Bild kopieren"))->trigger();
    const QImage picture = QGuiApplication::clipboard()->image();
    EXPECT_EQ(picture.size(), QSize(1280, 800)); // the image alone, without border and menu strip
    // Opaque black: the window has been initialised but nothing has been drawn in it.
    EXPECT_EQ(picture.pixel(0, 0), 0xFF000000u);

    // The printer's window is built when the program thread first writes to it.
    ASSERT_EQ(delegate.VirtualPrinterWindow, nullptr);
    runOnWorker([this] { backend.setTextViewText(9, "Seite 1\nSeite ä"); });
    ASSERT_NE(delegate.VirtualPrinterTextView, nullptr);
    // Filling the printer's text does not bring it forward. This call makes it the front window,
    // and the copy item then takes from it instead of window 0.
    runOnWorker([] { t_WindowFront(9); });
    EXPECT_TRUE(delegate.VirtualPrinterWindow->isVisible());
    ASSERT_EQ(backend.mainWindowNumber(), 9);
    action(QStringLiteral("Text kopieren"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Seite 1\nSeite ä"));
}

TEST_F(ShellTest, PasteboardWindowShowsTheClipboardsTextWhenShown)
{
    startMemory();
    struct Case {
        QString clipboard;
        QString shown;
    };
    // The order matters: the second case starts with the first one's text still in the view, so it
    // proves that an empty clipboard empties the window. A null string stands for clearing the
    // clipboard.
    const Case cases[] = {
        { QStringLiteral("Anna Muster  12,5\rBernd Beispiel  7,0"),
          QStringLiteral("Anna Muster  12,5\nBernd Beispiel  7,0") }, // lines ended by carriage returns
        { QString(), QString() },
    };
    for (const auto& c : cases) {
        if (c.clipboard.isNull())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(c.clipboard);
        // The text is fetched when the window is shown, so it is hidden first to make the next
        // item a fresh showing in both rounds.
        action(QStringLiteral("Zwischenablage ausblenden"))->trigger();
        action(QStringLiteral("Zwischenablage"))->trigger();
        EXPECT_TRUE(delegate.PasteboardWindow->isVisible());
        EXPECT_EQ(delegate.PasteboardTextView->toPlainText(), c.shown);
    }
}

TEST_F(ShellTest, ShortcutsWorkAlsoInAGraphicWindowWithoutItsTitle)
{
    startMemory();
    for (bool titled : { true, false }) {
        backend.setWindowTitleVisible(0, titled);
        backend.setWindowVisible(0, true);
        QMainWindow* window = backend.window(0);
        QApplication::setActiveWindow(window);
        // Activation may arrive only after events are processed, and an application shortcut needs
        // an active window, so the key is held back until then.
        ASSERT_TRUE(serveUntil([&] { return QApplication::activeWindow() == window; }));
        const auto queued = MenuEventQueue.size();
        // The key goes to the view and not to the menu, so it must pass through the view's
        // override handling and still reach the menu's shortcut.
        QTest::keyClick(delegate.t_View00, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(MenuEventQueue.size(), queued + 1) << "titled " << titled;
        EXPECT_EQ(MenuEventQueue.newest()->ItemAction, 111);
        EXPECT_EQ(MenuEventQueue.newest()->ItemKeyChar, "c");
    }
}

TEST(AuxiliaryLayout, MarginsPerWindow)
{
    struct Case {
        int window;
        double w, h;
        std::int64_t t;
        platform::Rect scroll;
        double rulerWidth; // 0: no ruler
    };
    // The printer and console lose 40 in width, and 55 plus the title height in height: 400 - 28 -
    // 55 = 317 and 300 - 0 - 55 = 245. Their ruler is 8 narrower than the scroll view, 560 - 8 =
    // 552. The pasteboard loses 20 each way, 420 - 24 - 20 = 376, and has no ruler.
    const Case cases[] = {
        { 9, 600, 400, 28, { 20, 20, 560, 317 }, 552 },
        { 10, 500, 300, 0, { 20, 20, 460, 245 }, 452 },
        { 8, 520, 420, 24, { 10, 10, 500, 376 }, 0 },
    };
    for (const auto& c : cases) {
        const auto layout = auxiliaryLayout(c.window, c.w, c.h, c.t);
        ASSERT_TRUE(layout) << c.window;
        EXPECT_EQ(layout->scrollView.x, c.scroll.x);
        EXPECT_EQ(layout->scrollView.y, c.scroll.y);
        EXPECT_EQ(layout->scrollView.width, c.scroll.width);
        EXPECT_EQ(layout->scrollView.height, c.scroll.height);
        EXPECT_EQ(layout->ruler.has_value(), c.rulerWidth > 0);
        if (layout->ruler) {
            EXPECT_EQ(layout->ruler->width, c.rulerWidth);
            EXPECT_EQ(layout->ruler->height, 19);
        }
    }
    // Graphic, preferences and main windows get no layout, nor does a number that belongs to no
    // window.
    for (int other : { 0, 7, 11, 12, 255 })
        EXPECT_FALSE(auxiliaryLayout(other, 600, 400, 28)) << other;
}

TEST_F(ShellTest, ResizedPrinterLaysOutScrollViewAndRuler)
{
    TitleBarHeight = 28;
    backend.setWindowFrame(9, { 50, 50, 600, 400 });
    // Taken after the frame change and before the layout, so that the final comparison shows the
    // layout changing the ruler's size but not its place.
    const QPoint rulerOrigin = delegate.VirtualPrinterRuler->pos();
    // Called directly, because a resize by itself lays out only the main window and the printer
    // was not made that here.
    delegate.layoutAuxiliaryWindow(9);
    const platform::Rect scroll = backend.scrollViewFrame(9);
    EXPECT_EQ(scroll.x, 20);
    EXPECT_EQ(scroll.y, 20);
    EXPECT_EQ(scroll.width, 560);
    EXPECT_EQ(scroll.height, 317);
    EXPECT_EQ(delegate.VirtualPrinterRuler->size(), QSize(552, 19));
    EXPECT_EQ(delegate.VirtualPrinterRuler->pos(), rulerOrigin);
}

TEST_F(ShellTest, ResizeLaysOutOnlyTheMainWindow)
{
    TitleBarHeight = 0;
    // The console is made the main window first, since that decides which of the two resizes below
    // leads to a layout.
    backend.setWindowVisible(10, true);
    backend.makeKeyWindow(10);
    ASSERT_EQ(backend.mainWindowNumber(), 10);
    backend.setWindowFrame(9, { 0, 0, 700, 500 });
    backend.setWindowFrame(10, { 0, 0, 500, 300 });
    EXPECT_EQ(backend.scrollViewFrame(10).width, 460);
    EXPECT_EQ(backend.scrollViewFrame(10).height, 245);
    // Laid out, the printer's scroll view would be 700 - 40 = 660 wide; any other width shows that
    // it was skipped.
    EXPECT_NE(backend.scrollViewFrame(9).width, 660); // not the main window: left as it was
}

TEST_F(ShellTest, TitleBarMeasurementMatchesThePasteboardLayout)
{
    const std::int64_t measured = delegate.measureTitleBarHeight();
    EXPECT_EQ(measured, platform::qt::titleHeightOf(*delegate.PasteboardWindow));
    EXPECT_GT(measured, 0);
    // Laid out again with the measured height, the scroll view stays exactly where it is.
    const platform::Rect before = backend.scrollViewFrame(8);
    // The measured height replaces whatever an earlier test left in the global, so the layout
    // below works with the real title bar.
    TitleBarHeight = measured;
    delegate.layoutAuxiliaryWindow(8);
    const platform::Rect after = backend.scrollViewFrame(8);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
}

TEST_F(ShellTest, CloseBoxHidesTheWindowAndKeepsItsText)
{
    startMemory();
    backend.setWindowVisible(9, true);
    delegate.VirtualPrinterTextView->setPlainText(QStringLiteral("Druck"));
    testing::internal::CaptureStdout();
    // Closing reports false because the window refuses to be closed and is merely hidden, which is
    // why its text survives and the menu can show it again.
    EXPECT_FALSE(delegate.VirtualPrinterWindow->close());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("t_MouseEventPostCloseBoxClick: Window = 9\n"), std::string::npos) << out;
    ASSERT_TRUE(delegate.VirtualPrinterWindow);
    EXPECT_FALSE(delegate.VirtualPrinterWindow->isVisible());
    EXPECT_EQ(delegate.VirtualPrinterTextView->toPlainText(), QStringLiteral("Druck"));
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());

    // Shown again from the menu.
    action(QStringLiteral("Virtueller Drucker"))->trigger();
    EXPECT_TRUE(delegate.VirtualPrinterWindow->isVisible());
}

TEST_F(ShellTest, PuttingAwayTheLastWindowBringsBackTheMenuBar)
{
    startMemory();
    backend.setWindowVisible(0, true);
    backend.setWindowVisible(9, true);
    delegate.VirtualPrinterWindow->close();
    // Something that must not happen cannot be waited for, so events are served for a while to
    // give a wrongly shown main window time to appear.
    serveFor(50);
    EXPECT_FALSE(delegate.MainWindow->isVisible()); // another window still shows the menus

    action(QStringLiteral("Alle Fenster ausblenden"))->trigger();
    EXPECT_FALSE(backend.window(0)->isVisible());
    // The main window appears some time after the last window is hidden, not within the menu
    // action, so the test serves events until it does.
    EXPECT_TRUE(serveUntil([&] { return delegate.MainWindow->isVisible(); }));
    EXPECT_FALSE(backend.window(0)->isVisible());
    EXPECT_FALSE(delegate.VirtualPrinterWindow->isVisible());
}

TEST_F(ShellTest, LaunchNotificationsLogInOrderAndStartTheProgramThread)
{
    std::atomic<bool> ran { false };
    // Starts as true, the failing value, so the later check passes only if the callback really ran
    // and found itself off the interface thread.
    std::atomic<bool> ranOnUi { true };
    testing::internal::CaptureStdout();
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching([&] {
        // Stored before the flag the test waits for, so once that flag is seen this answer is
        // already in place.
        ranOnUi = backend.onUiThread();
        ran = true;
    });
    ASSERT_TRUE(serveUntil([&] { return ran.load(); }));
    const auto out = lines(testing::internal::GetCapturedStdout());
    const std::vector<std::string> expected { "applicationWillFinishLaunching: Called.",
                                              "applicationDidFinishLaunching: Start.",
                                              "initmxtools: Start.",
                                              "initmxtools: End.",
                                              "Program: Start.",
                                              "applicationDidFinishLaunching: End." };
    // Guards the range of six lines taken next. Further output after them is allowed; only the
    // beginning and its order are fixed.
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 6), expected);
    EXPECT_EQ(platform::threadName(), "AppDelegate");
    EXPECT_FALSE(ranOnUi);
    EXPECT_TRUE(ApplicationLaunched);
    EXPECT_TRUE(ToolboxStarted);
    // Launching measures the title bar and stores the height, so later layouts can use it.
    EXPECT_EQ(TitleBarHeight, delegate.measureTitleBarHeight());
}

TEST_F(ShellTest, WillTerminateLogsAndRunsTheTerminationRoutine)
{
    int calls = 0;
    // The routine is global but refers to a local counter, so it has to be replaced by an empty
    // one before the test ends; a later call would otherwise reach a variable that is gone.
    TerminationRoutine = [&] { ++calls; };
    testing::internal::CaptureStdout();
    delegate.applicationWillTerminate();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "applicationWillTerminate: Called.\n");
    EXPECT_EQ(calls, 1);
    TerminationRoutine = [] { };
}

} // namespace
