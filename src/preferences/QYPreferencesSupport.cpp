/*
 * Gives the preferences window its outside services. Application control and feedback sit in
 * replaceable slots behind one mutex, each filled with a default at first use and again when null
 * is installed. Window levels go to a QYWindow directly and to other widgets as a property. The
 * default feedback and the update check both end in QYWebSite::open().
 */
#include "preferences/QYPreferencesSupport.h"

#include <QCoreApplication>
#include <QWidget>
#include <mutex>

#include "platform/ui/UI.h"
#include "views/QYUserInterfaceServices.h"
#include "views/QYWindowController.h"

namespace {

// Guards the slots, not the calls made through them. The reference from shared() stays good until
// the next install(), or longer if someone else still holds a pointer to that instance.
std::mutex servicesMutex;

std::shared_ptr<QYApplicationControl>& controlSlot() {
    static std::shared_ptr<QYApplicationControl> slot = std::make_shared<QYDefaultApplicationControl>();
    return slot;
}

class WebFeedback : public QYFeedbackComponent {
public:
    void showFeedbackDialog(int) override { QYWebSite::open("/support"); }
};

std::shared_ptr<QYFeedbackComponent>& feedbackSlot() {
    static std::shared_ptr<QYFeedbackComponent> slot = std::make_shared<WebFeedback>();
    return slot;
}

const char* const kLevelProperty = "qyWindowLevel";

}  // namespace

QYApplicationControl& QYApplicationControl::shared() {
    std::lock_guard lock(servicesMutex);
    return *controlSlot();
}

void QYApplicationControl::install(std::shared_ptr<QYApplicationControl> control) {
    std::lock_guard lock(servicesMutex);
    controlSlot() = control ? std::move(control) : std::make_shared<QYDefaultApplicationControl>();
}

void QYDefaultApplicationControl::activateIgnoringOtherApps() { platform::ui::activateIgnoringOtherApps(); }

void QYDefaultApplicationControl::terminate(const void*) { QCoreApplication::quit(); }

void qySetWindowLevel(QWidget* window, int level) {
    if (!window) return;
    // Changing a window flag hides a Qt widget, so the visibility is noted first and a shown
    // window is shown again at the end.
    bool visible = window->isVisible();
    if (auto* w = dynamic_cast<QYWindow*>(window)) {
        w->setLevel(level);
    } else {
        window->setProperty(kLevelProperty, level);
        window->setWindowFlag(Qt::WindowStaysOnTopHint, level > QYWindowLevels::normal);
    }
    if (visible && !window->isVisible()) window->show();
}

int qyWindowLevel(const QWidget* window) {
    if (!window) return QYWindowLevels::normal;
    if (auto* w = dynamic_cast<const QYWindow*>(window)) return w->level();
    // A widget that was never given a level has no such property and reads as 0.
    return window->property(kLevelProperty).toInt();
}

const std::string& QYWebSite::address() {
    static const std::string site = "https://quillary.app";
    return site;
}

bool QYWebSite::open(const std::string& suffix) {
    // The two parts are joined as they are, so the suffix brings its own slash, as in "/updates".
    const std::string page = address() + suffix;
    if (platform::workspace::openURL(page)) return true;
    // Nothing on the desktop opens web pages: the user hears of it, with
    // the address to take elsewhere.
    QYAlertPresenter::shared().runModal(
        "Quillary could not open " + page + ": no web browser on this desktop opens it. Open the address in a "
        "browser of your own.",
        "OK");
    return false;
}

QYFeedbackComponent& QYFeedbackComponent::shared() {
    std::lock_guard lock(servicesMutex);
    return *feedbackSlot();
}

void QYFeedbackComponent::install(std::shared_ptr<QYFeedbackComponent> component) {
    std::lock_guard lock(servicesMutex);
    feedbackSlot() = component ? std::move(component) : std::make_shared<WebFeedback>();
}

// Without a delegate the answer is false.
bool QYUpdater::includesBetaUpdates() { return delegate_ && delegate_->updaterShouldCheckForBetaUpdates(this); }

void QYUpdater::checkForUpdates() { QYWebSite::open("/updates"); }
