#pragma once
// What the preferences window needs of the application object and the
// window server beyond the toolkit: the activation policy, activating and
// terminating the program, window levels, the product's web site, and the
// update checker and feedback dialog. Each service is a small interface with
// one installed instance, so that the shell can install its own and tests can
// record what was asked.

#include <QObject>
#include <memory>
#include <string>

#include "platform/workspace/Workspace.h"

class QWidget;

// The application object: activation and termination. The activation
// policy goes through QYActivationPolicyController (views).
class QYApplicationControl {
public:
    virtual ~QYApplicationControl() = default;
    // Activates the program, ignoring other applications.
    virtual void activateIgnoringOtherApps() = 0;
    // The application's ordinary termination (sender: the object asking).
    virtual void terminate(const void* sender) = 0;

    // The installed instance (a default one until another is installed).
    static QYApplicationControl& shared();
    // nullptr restores the default.
    static void install(std::shared_ptr<QYApplicationControl> control);
};

// The default: activates through the platform's UI layer and quits the Qt
// event loop.
class QYDefaultApplicationControl : public QYApplicationControl {
public:
    void activateIgnoringOtherApps() override;
    void terminate(const void* sender) override;
};

// Sets the level of a window (QYWindowLevels numbers); a shown window stays
// shown. The level of a widget that is no QYWindow is kept as a property.
void qySetWindowLevel(QWidget* window, int level);
int qyWindowLevel(const QWidget* window);

// The product's web site: a secure address without a trailing slash.
struct QYWebSite {
    static const std::string& address();
    // The address followed by the suffix, opened in the default browser;
    // false, and an alert that says so with the address, when nothing opens
    // it.
    static bool open(const std::string& suffix);
};

// The feedback component: shows its dialog in a mode. The default opens the
// support page of the web site.
class QYFeedbackComponent {
public:
    virtual ~QYFeedbackComponent() = default;
    virtual void showFeedbackDialog(int mode) = 0;
    static QYFeedbackComponent& shared();
    static void install(std::shared_ptr<QYFeedbackComponent> component);
};

// The update checker. There is no update feed on this desktop: a check
// opens the updates page of the web site; whether beta updates count is
// asked of the delegate.
class QYUpdater;
class QYUpdaterDelegate {
public:
    virtual ~QYUpdaterDelegate() = default;
    virtual bool updaterShouldCheckForBetaUpdates(QYUpdater* updater) = 0;
};

class QYUpdater {
public:
    void setDelegate(QYUpdaterDelegate* delegate) { delegate_ = delegate; }
    QYUpdaterDelegate* delegate() const { return delegate_; }
    bool includesBetaUpdates();
    // Opens "/updates" on the web site.
    void checkForUpdates();

private:
    QYUpdaterDelegate* delegate_ = nullptr;
};
