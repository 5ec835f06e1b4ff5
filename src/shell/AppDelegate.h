#pragma once
// The application delegate: owner of the program's top-level objects (the
// preferences window, both switcher panels, the status item with its menu
// and tooltip, the create-group window made last). It runs the start-up,
// the set-up once accessibility trust is granted (hot keys, key monitors,
// status item, data, first run) and the shutdown, and shows, advances,
// chooses and hides the two switcher panels.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "preferences/QYPreferencesSupport.h"
#include "switcher/QYKeyEventMonitors.h"
#include "switcher/QYSwitchApplicationsWindowController.h"
#include "switcher/QYSwitchGroupsWindowController.h"

class QYCreateGroupWindowController;

// What the delegate needs of the preferences window.
class QYPreferencesWindowPresenting {
public:
    virtual ~QYPreferencesWindowPresenting() = default;
    virtual void setAuthorizationRequired(bool required) = 0;
    // Shows the window as main and key window, in front.
    virtual void showWindow() = 0;
    virtual void close() = 0;
    virtual void showAuthorization() = 0;
    virtual void showGetStarted() = 0;
    virtual void showGroups() = 0;
};

// The root view of the status item's tooltip: a click inside closes it. A
// note, when given, follows the tooltip's text.
class QYStatusItemTooltipView : public QWidget {
public:
    explicit QYStatusItemTooltipView(QWidget* parent = nullptr, const QString& note = {});

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class AppDelegate {
public:
    enum class StatusMenuItem : int {
        showSwitcher = 1,
        createGroup = 2,
        getStarted = 3,
        getHelp = 4,
        preferences = 5,
        quit = 6,
        feedback = 8
    };

    // preferences: the preferences window (none: a window that does nothing).
    explicit AppDelegate(std::unique_ptr<QYPreferencesWindowPresenting> preferences = nullptr);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    const std::string firstLaunchSetupCompletedKey = "firstLaunchSetupCompletedKey";
    std::unique_ptr<QYPreferencesWindowPresenting> windowController;
    QPointer<QMenu> statusBarMenu;
    QYUpdater* updater = nullptr;
    std::unique_ptr<QYSwitchGroupsWindowController> switchController;
    std::unique_ptr<QYSwitchApplicationsWindowController> switchApplicationsController;
    bool switchShown = false;
    bool switchApplicationsShown = false;
    bool applicationWasSelected = false;
    std::unique_ptr<QSystemTrayIcon> statusItem;
    bool groupWasSelected = false;
    QPointer<QYStatusItemTooltipView> statusItemNativePopover;
    std::unique_ptr<QYCreateGroupWindowController> createGroupController;

    // ---- Start-up and shutdown
    void applicationDidFinishLaunching();
    void authorizationCompleted();
    void showAuthorizationRequired();
    void firstRunSetUp();
    // What the first run's hint adds once it has added the login item.
    static QString loginItemAddedNote();
    void applicationWillTerminate();
    // Whether the start-up ended the program (another copy runs).
    bool terminatedAtStart() const { return terminatedAtStart_; }

    // ---- Hot keys and key monitors
    void setUpHotKeys();
    // The three monitors' handlers; true consumes the event.
    bool handleRepeatKeyDown(const platform::KeyEvent& event);
    bool handleFlagsChanged(const platform::KeyEvent& event);
    bool handleCommandKeyDown(const platform::KeyEvent& event);

    // ---- Switcher panels
    void showSwitchWindow(bool advance);
    void showSwitchApplicationWindow();
    void nextSwitchItem();
    void previousSwitchItem();
    void nextApplicationSwitchItem();
    void previousApplicationSwitchItem();
    void hideSwitchWindowWithSelection();
    void hideSwitchWindowWithGroupTermination();
    void hideApplicationSwitchWindowWithSelection();
    void hideSwitchWindowWithHideApp(bool hideApp);
    void hideApplicationSwitchWindowWithHideApp(bool hideApp);
    void switchWindowClosed();
    void switchApplicationWindowClosed();
    void showCreateGroupWindow();

    // ---- Status item
    void setUpStatusItem();
    void showStatusItemPopover();
    void closeStatusItemPopup();
    void menuWillOpen();
    // Labels the switcher item with the group hot key (marked when the
    // desktop refused it); true.
    bool updateItem(QAction* item);
    bool validateMenuItem(QAction*) const { return true; }
    void statusItemMenuAction(QAction* sender);
    void showFeedbackDialog();
    // The status menu's item with a tag.
    QAction* menuItem(StatusMenuItem tag) const;
    static int tagOf(const QAction* item);

    // ---- Refused hot keys
    // A hot key the desktop refused is said on standard error at once and
    // in a message at the status item (once the item is up).
    void hotKeyStatusChanged(const std::string& defaultsKey);
    struct StatusItemMessage {
        QString title, body;
    };
    // The messages shown at the status item, oldest first.
    std::vector<StatusItemMessage> statusItemMessages;

private:
    // The first run added the login item and the hint has not said so yet.
    bool loginItemNotePending_ = false;
    void prepareToShowPanel();
    void observeWindowClose(QYSwitcherWindowController* controller, bool groups);
    // Clears the panel's selection, closes it and lowers its flag (the
    // program hidden when asked); nothing while the flag is down.
    void hidePanel(QYSwitcherWindowController* controller, bool& shown, bool hideApp);
    // The group chosen in the shown group panel; none (the panel closed when
    // nothing is selected) otherwise.
    QYGroupModelRef chosenGroup();
    void buildStatusMenu();
    void showPendingRefusals();

    bool terminatedAtStart_ = false;
    bool monitorsInstalled_ = false;
    std::vector<QYKeyEventMonitors::Token> monitorTokens_;
    std::unique_ptr<QMenu> ownedMenu_;
    std::shared_ptr<platform::Timer> popoverTimer_, popoverCloseTimer_;
    // Refusals said on standard error and waiting for the status item.
    std::vector<std::string> pendingRefusals_;
    int popoverMouseMonitor_ = 0;
};
