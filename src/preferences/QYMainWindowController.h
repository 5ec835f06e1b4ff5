#pragma once
// The preferences window: a toolbar of four panes (Groups, General, Get
// Started, About) over a content area that shows one pane at a time and
// takes its size. While the accessibility permission is missing the window
// is in authorization mode: the Authorization pane instead of the others,
// every toolbar item disabled, no close or minimise, floating above normal
// windows. The program is a regular application while the window is in use
// and an accessory one again when it closes, which also saves the data file.

#include <QAction>
#include <QToolBar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "preferences/QYAuthorizationViewController.h"
#include "preferences/QYPreferencesAboutViewController.h"
#include "preferences/QYPreferencesGeneralViewController.h"
#include "preferences/QYPreferencesGetStartedViewController.h"
#include "preferences/QYPreferencesGroupViewController.h"
#include "views/QYWindowController.h"

class QYDataManager;

// The toolbar: selectable items by identifier, and flexible space.
class QYToolbar : public QToolBar {
public:
    static inline const std::string flexibleSpaceIdentifier = "NSToolbarFlexibleSpaceItem";
    explicit QYToolbar(QWidget* parent = nullptr);

    void setItems(const std::vector<std::string>& identifiers, std::function<void(const std::string&)> action);
    QAction* item(const std::string& identifier) const;
    // "" when no item is selected.
    std::string selectedItemIdentifier() const;
    void setSelectedItemIdentifier(const std::string& identifier);
    // Asks the validator of each item whether it is enabled.
    std::function<bool(QAction*)> validator;
    void validateVisibleItems();

private:
    std::map<std::string, QAction*> items_;
};

class QYMainWindowController : public QYWindowController {
public:
    struct ToolbarIdentifiers {
        static const std::string& about();
        static const std::string& groups();
        static const std::string& general();
        static const std::string& getStarted();
    };

    // dataManager: the store (nullptr: the shared one).
    explicit QYMainWindowController(QYDataManager* dataManager = nullptr);
    ~QYMainWindowController() override;

    QYToolbar* toolbar = nullptr;
    QYPreferencesGroupViewController* groupViewController() const { return groupViewController_.get(); }
    QYPreferencesGeneralViewController* generalViewController() const { return generalViewController_.get(); }
    QYPreferencesGetStartedViewController* getStartedViewController() const { return getStartedViewController_.get(); }
    QYPreferencesAboutViewController* aboutViewController() const { return aboutViewController_.get(); }
    QYAuthorizationViewController* authorizationViewController() const { return authorizationViewController_.get(); }
    QYViewController* selectedViewController = nullptr;

    bool authorizationRequired() const { return authorizationRequired_; }
    void setAuthorizationRequired(bool required);

    static std::vector<std::string> toolbarAllowedItemIdentifiers();
    static std::vector<std::string> toolbarDefaultItemIdentifiers();
    static std::vector<std::string> toolbarSelectableItemIdentifiers();
    bool validateToolbarItem(QAction* item) const;
    void toolbarItemAction(const std::string& identifier);

    void switchContentView(QYViewController* viewController);
    void showAuthorization();
    void showGetStarted();
    void showGetHelp();
    void showGroups();
    void showGeneral();
    void authorizationCompleted();
    void showPreferences(const platform::Notification& notification);

    void windowWillClose() override;
    // Escape closes the window, as its close button does; not while the
    // window is in authorization mode (it has no close button then).
    bool cancelOperation() override;
    // The content view inside the window, under the toolbar.
    QWidget* contentView() const { return contentView_; }

protected:
    QYWindow* makeWindow() override;
    void windowDidLoad() override;

private:
    void selectPane(const std::string& identifier, QYViewController* pane);

    QYDataManager* dataManager_;
    std::unique_ptr<QYPreferencesGroupViewController> groupViewController_;
    std::unique_ptr<QYPreferencesGeneralViewController> generalViewController_;
    std::unique_ptr<QYPreferencesGetStartedViewController> getStartedViewController_;
    std::unique_ptr<QYPreferencesAboutViewController> aboutViewController_;
    std::unique_ptr<QYAuthorizationViewController> authorizationViewController_;
    bool authorizationRequired_ = false;
    QWidget* contentView_ = nullptr;
};
