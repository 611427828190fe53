#include "app/shell/app_delegate.h"

#include "app/program/entry_progress.h"
#include "app/shell/auxiliary_layout.h"
#include "app/shell/event_dialogs.h"
#include "app/shell/participants_dialog.h"
#include "app/shell/quit_guard.h"
#include "app/shell/result_export.h"
#include "platform/qt/graphic_view.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/window_geometry.h"
#include "toolbox/input/menu_events.h"
#include "toolbox/input/mouse.h"
#include "toolbox/input/view_client.h"
#include "toolbox/runtime/log.h"
#include "toolbox/runtime/startup.h"
#include "toolbox/runtime/threads.h"
#include "toolbox/windows/placement.h"

#include "ui_graphic_window.h"
#include "ui_main_window.h"
#include "ui_pasteboard_window.h"
#include "ui_preferences_window.h"
#include "ui_text_window.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <memory>

using platform::qt::GraphicView;

// Starts as a lambda that does nothing, so applicationWillTerminate() can call it even if nobody
// assigned a routine. An empty std::function in its place would make that call throw.
std::function<void()> TerminationRoutine = [] { };

namespace {

// A menu closed with Esc leaves its menu bar holding the keyboard (the bar's own keyboard navigation),
// and the keys typed next are lost there. However the menu closes, the widget that had the keyboard
// when it opened gets it back.
void giveKeyboardBackAfter(QMenu* menu)
{
    // Both handlers share this one pointer, so what is stored on opening is found on closing. The
    // QPointer turns null if the widget is destroyed while the menu is open.
    auto owner = std::make_shared<QPointer<QWidget>>();
    QObject::connect(menu, &QMenu::aboutToShow, menu, [owner] {
        QWidget* focus = QApplication::focusWidget();
        // When a menu bar or a menu has the focus, the earlier owner is kept; moving from one menu
        // to the next would otherwise replace the real owner with the bar.
        if (focus && !qobject_cast<QMenuBar*>(focus) && !qobject_cast<QMenu*>(focus))
            *owner = focus;
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, owner] {
        // Once the menu is gone and the bar has taken the keyboard; not while another menu is open.
        QTimer::singleShot(0, menu, [owner] {
            QWidget* had = *owner;
            if (!had || !had->isVisible() || QApplication::activePopupWidget())
                return;
            QWidget* focus = QApplication::focusWidget();
            // The keyboard is handed back only if no widget has it or the bar of the same window
            // does. A widget that received the focus through the chosen menu item, such as one in
            // another window, keeps it.
            if (!focus || (qobject_cast<QMenuBar*>(focus) && focus->window() == had->window()))
                had->setFocus(Qt::OtherFocusReason);
        });
    });
}

} // namespace

platform::MenuItem menuItemOf(const QAction& action)
{
    platform::MenuItem item;
    QMenu* menu = nullptr;
    // An action is associated with the windows it was added to by addActions() as well as with its
    // menu, so the first owner that is a QMenu is looked for. Without one, the item is returned
    // with its defaults.
    for (QObject* owner : action.associatedObjects())
        if ((menu = qobject_cast<QMenu*>(owner)))
            break;
    if (!menu)
        return item;
    item.inMenu = true;
    // The ampersand marks the mnemonic letter and isn't part of the title: "&Datei" becomes
    // "Datei".
    item.menuTitle = menu->title().remove(QLatin1Char('&')).toStdString();
    item.title = action.text().remove(QLatin1Char('&')).toStdString();
    // An action without a tag gives 0, since an invalid QVariant converts to 0.
    item.tag = action.property("tag").toLongLong();
    const QKeySequence shortcut = action.shortcut();
    if (!shortcut.isEmpty()) {
        // Only the first combination of a shortcut is passed on, with key and modifiers apart:
        // Ctrl+S gives "s" and the flags for Ctrl.
        const QKeyCombination combination = shortcut[0];
        item.keyEquivalent = QKeySequence(combination.key()).toString().toLower().toStdString();
        item.keyModifiers = platform::qt::modifierFlagsFrom(combination.keyboardModifiers());
    }
    return item;
}

AppDelegate::AppDelegate(platform::qt::QtBackend& backend, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
{
}

AppDelegate::~AppDelegate()
{
    // The handlers capture this object, so they are taken out while it still exists. The body of
    // the destructor runs before the members are destroyed, so m_windows is still there when the
    // backend forgets the interface.
    m_backend.setCloseHandler({});
    m_backend.setResizeHandler({});
    m_backend.setHideHandler({});
    m_backend.forgetInterface();
}

void AppDelegate::loadInterface()
{
    auto adopt = [this](QMainWindow* window) {
        m_windows.emplace_back(window);
        return window;
    };

    // The main window carries the menu bar of the interface file; every other window shows the same menus.
    auto* main = adopt(new QMainWindow);
    Ui::MainWindow mainUi;
    mainUi.setupUi(main);
    MainWindow = main;
    for (QAction* action : mainUi.menubar->actions())
        if (QMenu* menu = action->menu())
            m_menus.push_back(menu);
    for (QMenu* menu : main->findChildren<QMenu*>())
        giveKeyboardBackAfter(menu);
    m_quit = mainUi.actionQuit;
    connect(m_quit, &QAction::triggered, this, &AppDelegate::quitRequested);
    // The exports are the shell's own, beside the toolbox's tagged items.
    QAction* abandon = mainUi.actionAbandonEntry;
    connect(abandon, &QAction::triggered, this, [] { abandonEntryWithDialog(QApplication::activeWindow()); });
    // Only while a participant is being entered is there anything to abandon.
    connect(mainUi.menuAblage, &QMenu::aboutToShow, this, [abandon] { abandon->setEnabled(entryInProgress() != 0); });
    // The organiser's participants.
    connect(mainUi.actionManageParticipants, &QAction::triggered, this,
            [] { manageParticipantsWithDialog(QApplication::activeWindow()); });
    // The program started afresh on the other event, this one ends: it has saved everything.
    connect(mainUi.actionNewEvent, &QAction::triggered, this, [] {
        if (newEventWithDialog(QApplication::activeWindow()))
            QCoreApplication::exit(0);
    });
    connect(mainUi.actionOpenEvent, &QAction::triggered, this, [] {
        if (openEventWithDialog(QApplication::activeWindow()))
            QCoreApplication::exit(0);
    });
    // Erased, the event is over: the program ends without saving anything of it again.
    connect(mainUi.actionEraseEvent, &QAction::triggered, this, [] {
        if (eraseEventWithDialog(QApplication::activeWindow()))
            QCoreApplication::exit(0);
    });
    connect(mainUi.actionExportEvaluation, &QAction::triggered, this,
            [] { exportEvaluationWithDialog(QApplication::activeWindow()); });
    connect(mainUi.actionPrintCards, &QAction::triggered, this,
            [] { printMatchCardsWithDialog(QApplication::activeWindow()); });
    for (QAction* action : taggedActions())
        connect(action, &QAction::triggered, this, &AppDelegate::MenuHandler);
    // The zoom items act on the graphic window in front; their check marks are read when the menu opens.
    using Zoom = platform::qt::QtBackend::ZoomCommand;
    const std::pair<QAction*, Zoom> zoomItems[] = {
        { mainUi.actionZoomIn, Zoom::In },
        { mainUi.actionZoomOut, Zoom::Out },
        { mainUi.actionZoomReset, Zoom::Reset },
        { mainUi.actionFullScreen, Zoom::FullScreen },
    };
    for (const auto& [action, command] : zoomItems)
        connect(action, &QAction::triggered, this,
                [this, command = command] { m_backend.zoomWindow(m_backend.zoomTarget(), command); });
    QAction* fullScreen = mainUi.actionFullScreen;
    QAction* integerZoom = mainUi.actionIntegerZoom;
    connect(integerZoom, &QAction::triggered, this, [this](bool on) { m_backend.setIntegerZoom(on); });
    connect(mainUi.menuFenster, &QMenu::aboutToShow, this, [this, fullScreen, integerZoom] {
        fullScreen->setChecked(m_backend.windowFullScreen(m_backend.zoomTarget()));
        integerZoom->setChecked(m_backend.integerZoom());
    });
    // The shortcuts belong to every window too, so that they work where the menu bar is hidden
    // (a graphic window without its title).
    QList<QAction*> shortcuts;
    for (QAction* action : main->findChildren<QAction*>())
        if (!action->shortcut().isEmpty())
            shortcuts << action;
    auto shareMenus = [this, shortcuts](QMainWindow* window) {
        for (QMenu* menu : m_menus)
            window->menuBar()->addMenu(menu);
        window->addActions(shortcuts);
    };
    main->addActions(shortcuts);

    QPointer<GraphicView>* views[] = { &t_View00, &t_View01, &t_View02, &t_View03,
                                       &t_View04, &t_View05, &t_View06, &t_View07 };
    for (int n = 0; n < 8; ++n) {
        auto* window = adopt(new QMainWindow);
        Ui::GraphicWindow ui;
        ui.setupUi(window);
        ui.view->setObjectName(QStringLiteral("t_View0%1").arg(n));
        shareMenus(window);
        *views[n] = ui.view;
        m_backend.registerWindow(n, window);
        m_backend.registerView(n, ui.view);
    }

    auto* pasteboard = adopt(new QMainWindow);
    Ui::PasteboardWindow pasteboardUi;
    pasteboardUi.setupUi(pasteboard);
    shareMenus(pasteboard);
    PasteboardWindow = pasteboard;
    PasteboardScrollView = pasteboardUi.PasteboardScrollView;
    PasteboardTextView = pasteboardUi.PasteboardTextView;

    // The printer's and the console's windows are built when first asked for: few starts show them.
    auto textWindow = [this, adopt, shareMenus](int number, const QString& title, QPoint place,
                                               QPointer<QMainWindow>& window, QPointer<QWidget>& scroll,
                                               QPointer<QPlainTextEdit>& text, QPointer<QLineEdit>& rulerField) {
        m_backend.registerWindowBuilder(number, [=, this, &window, &scroll, &text, &rulerField] {
            auto* created = adopt(new QMainWindow);
            Ui::TextWindow ui;
            ui.setupUi(created);
            created->setWindowTitle(title);
            shareMenus(created);
            window = created;
            scroll = ui.ScrollView;
            text = ui.TextView;
            rulerField = ui.Ruler;
            m_backend.registerWindow(number, created);
            m_backend.registerTextView(number, ui.TextView, ui.ScrollView);
            // Staggered with the others, below the pasteboard.
            created->move(place);
        });
    };
    textWindow(9, QStringLiteral("Virtueller Drucker"), { 80, 80 }, VirtualPrinterWindow, VirtualPrinterScrollView,
               VirtualPrinterTextView, VirtualPrinterRuler);
    textWindow(10, QStringLiteral("Systemkonsole"), { 120, 120 }, SystemConsoleWindow, SystemConsoleScrollView,
               SystemConsoleTextView, SystemConsoleRuler);

    auto* preferences = adopt(new QMainWindow);
    Ui::PreferencesWindow preferencesUi;
    preferencesUi.setupUi(preferences);
    shareMenus(preferences);
    PreferencesWindow = preferences;
    connect(preferencesUi.okButton, &QPushButton::clicked, this, &AppDelegate::ButtonHandler);
    // The only button of the preferences window puts it away, as its close box does.
    connect(preferencesUi.okButton, &QPushButton::clicked, this, [] { t_WindowVisible(11, false); });

    m_backend.registerWindow(8, PasteboardWindow);
    m_backend.registerTextView(8, PasteboardTextView, PasteboardScrollView);
    m_backend.registerWindow(11, PreferencesWindow);
    m_backend.registerWindow(12, MainWindow);
    m_backend.registerMenus(m_menus);

    // The interface file keeps the pasteboard's scroll view 10 points inside the content; make that
    // hold for the content height the menu bar leaves, which the launch measurement relies on.
    const double contentHeight = pasteboard->height() - platform::qt::titleHeightOf(*pasteboard);
    PasteboardScrollView->setGeometry(platform::qt::contentGeometry(
        *pasteboard, { 10, 10, double(pasteboard->width()) - 20, contentHeight - 20 }));

    // Staggered from the top left, so that windows shown together do not hide each other.
    const std::pair<QMainWindow*, QPoint> places[] = {
        { pasteboard, { 40, 40 } },
        { PreferencesWindow, { 160, 160 } },
        { MainWindow, { 200, 200 } },
    };
    for (const auto& [window, place] : places)
        window->move(place);

    m_backend.setCloseHandler([this](int window) { return windowShouldClose(window); });
    m_backend.setResizeHandler([this](int window) { windowDidResize(window); });
    m_backend.setHideHandler([this](int window) { windowDidHide(window); });
}

std::vector<QAction*> AppDelegate::taggedActions() const
{
    std::vector<QAction*> actions;
    // Held in a std::function so that it can call itself for submenus. An item that opens a
    // submenu is descended into and never returned itself; the rest are collected in menu order if
    // they have a tag.
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu())
                collect(action->menu());
            else if (action->property("tag").isValid())
                actions.push_back(action);
        }
    };
    for (QMenu* menu : m_menus)
        collect(menu);
    return actions;
}

void AppDelegate::applicationWillFinishLaunching()
{
    t_Log("applicationWillFinishLaunching", "Called.");
    // The name is given only when this runs on the toolbox's thread number 1.
    if (t_ThreadNumber() == 1)
        platform::setThreadName("AppDelegate");
}

std::int64_t AppDelegate::measureTitleBarHeight() const
{
    if (!PasteboardWindow || !PasteboardScrollView)
        return 0;
    // What remains of the window's height without the scroll view and its two margins of 10: a
    // frame of 352 with a scroll view of 300 gives 32. Fractions are cut off and a negative result
    // becomes 0.
    const double height = m_backend.windowFrame(8).height - m_backend.scrollViewFrame(8).height - 20;
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::trunc(height)));
}

void AppDelegate::applicationDidFinishLaunching(std::function<void()> routine)
{
    // The client is set before the launch sequence, which receives the routine to run, so the
    // views have it by the time that routine gets going.
    m_backend.setViewClient(t_ViewClient());
    t_LaunchSequence(std::move(routine), measureTitleBarHeight());
}

void AppDelegate::applicationWillTerminate()
{
    t_Log("applicationWillTerminate", "Called.");
    TerminationRoutine();
}

bool AppDelegate::windowShouldClose(int window)
{
    // The click is only reported, under the toolbox's own number for the window. The answer is
    // false for every window, so nothing here closes one.
    t_MouseEventPostCloseBoxClick(t_WindowNumber(window));
    return false;
}

void AppDelegate::windowDidResize(int)
{
    // The number of the resized window isn't used; the layout goes to the window
    // t_MainWindowNumber() names, and has no effect unless that is 8, 9 or 10.
    layoutAuxiliaryWindow(t_MainWindowNumber());
}

void AppDelegate::windowDidHide(int)
{
    // Looked at once the current turn is over, so that hiding all windows in a row counts as one.
    QTimer::singleShot(0, this, [this] {
        for (const auto& window : m_windows)
            if (window->isVisible())
                return;
        // Reached only when no window is visible. The main window carries the menu bar, so showing
        // it keeps the menus, Quit among them, within reach.
        if (MainWindow) {
            MainWindow->show();
            MainWindow->raise();
        }
    });
}

QMainWindow* AppDelegate::auxiliaryWindow(int window) const
{
    // Only these three windows have a scroll view to lay out; for other numbers the null result
    // makes layoutAuxiliaryWindow() return at once.
    switch (window) {
    case 8: return PasteboardWindow;
    case 9: return VirtualPrinterWindow;
    case 10: return SystemConsoleWindow;
    default: return nullptr;
    }
}

QLineEdit* AppDelegate::ruler(int window) const
{
    // The pasteboard, number 8, has no ruler and gives null like any other number.
    return window == 9 ? VirtualPrinterRuler.data() : window == 10 ? SystemConsoleRuler.data() : nullptr;
}

void AppDelegate::layoutAuxiliaryWindow(int window)
{
    QMainWindow* frameWindow = auxiliaryWindow(window);
    if (!frameWindow)
        return;
    const platform::Rect frame = m_backend.windowFrame(window);
    // The layout is computed from the current frame and the title bar height, and may be empty, in
    // which case the window stays as it is.
    const auto layout = auxiliaryLayout(window, frame.width, frame.height, TitleBarHeight.load());
    if (!layout)
        return;
    m_backend.setScrollViewFrame(window, layout->scrollView);
    // The ruler is only resized and keeps its position; fractions of a point are cut off.
    if (QLineEdit* field = ruler(window); field && layout->ruler)
        field->resize(static_cast<int>(layout->ruler->width), static_cast<int>(layout->ruler->height));
}

void AppDelegate::MenuHandler()
{
    // sender() is set only while a signal is being delivered, so a direct call to this slot does
    // nothing.
    if (auto* action = qobject_cast<QAction*>(sender()))
        t_MenuEventHandler(menuItemOf(*action));
}

void AppDelegate::ButtonHandler()
{
}
