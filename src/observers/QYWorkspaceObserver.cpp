#include "observers/QYWorkspaceObserver.h"

#include <algorithm>

#include "Libraries/AXBridge/AXBApplication.h"
#include "Libraries/AXBridge/AXBObserver.h"
#include "platform/ax/AXNames.h"

namespace attribute = platform::ax::attribute;

using platform::RunningApplicationRef;

QYWorkspaceObserver::QYWorkspaceObserver(Passkey) {}

std::shared_ptr<QYWorkspaceObserver> QYWorkspaceObserver::create() {
    auto observer = std::make_shared<QYWorkspaceObserver>(Passkey{});
    observer->startObservingWorkspace();
    return observer;
}

std::shared_ptr<QYWorkspaceObserver> QYWorkspaceObserver::create(
    std::optional<std::vector<std::string>> observableBundleIds) {
    auto observer = create();
    observer->setBundleIdentifiers(std::move(observableBundleIds));
    return observer;
}

QYWorkspaceObserver::~QYWorkspaceObserver() {
    if (observingWorkspace_) platform::workspace::removeRunningApplicationsObserver(workspaceToken_);
    if (timer_) timer_->invalidate();
}

void QYWorkspaceObserver::startObservingWorkspace() {
    std::weak_ptr<QYWorkspaceObserver> weak = weak_from_this();
    const void* context = observationContext();
    workspaceToken_ = platform::workspace::addRunningApplicationsObserver(
        [weak, context](const platform::RunningApplicationsChange& change) {
            auto self = weak.lock();
            if (!self) return;
            KeyValueChange kvc;
            if (change.kind == platform::RunningApplicationsChange::Kind::Removal) {
                kvc.indexes = change.indexes;
            } else {
                kvc.newValue = change.newApplications;
                if (change.kind == platform::RunningApplicationsChange::Kind::Replacement) kvc.indexes = change.indexes;
            }
            self->observeValue("runningApplications", nullptr, kvc, context);
        });
    observingWorkspace_ = true;
}

std::optional<std::vector<std::string>> QYWorkspaceObserver::bundleIdentifiers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bundleIdentifiers_;
}

void QYWorkspaceObserver::setBundleIdentifiers(std::optional<std::vector<std::string>> bundleIdentifiers) {
    std::lock_guard<std::mutex> lock(mutex_);
    bundleIdentifiers_ = std::move(bundleIdentifiers);
}

QYWorkspaceObserver::ObservationHandler QYWorkspaceObserver::observationHandler() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return observationHandler_;
}

void QYWorkspaceObserver::setObservationHandler(ObservationHandler handler) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        observationHandler_ = std::move(handler);
    }
    observeAlreadyRunningApplications();
    tryStart();
}

std::vector<QYWorkspaceObserver::MainWindowLaunchObserver> QYWorkspaceObserver::checkingWindows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<MainWindowLaunchObserver> copy;
    for (const auto& probe : checkingWindows_) copy.push_back(*probe);
    return copy;
}

std::shared_ptr<platform::Timer> QYWorkspaceObserver::timer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timer_;
}

bool QYWorkspaceObserver::filterContains(const RunningApplicationRef& application) const {
    auto bundleIds = bundleIdentifiers();
    if (!bundleIds) return false;
    auto bundleId = application->bundleIdentifier();
    return bundleId && std::find(bundleIds->begin(), bundleIds->end(), *bundleId) != bundleIds->end();
}

void QYWorkspaceObserver::observeAlreadyRunningApplications() {
    ApplicationList taken;
    if (bundleIdentifiers()) {
        for (const auto& application : platform::workspace::runningApplications()) {
            if (filterContains(application)) taken.push_back(application);
        }
    }
    addApplicationsForWindowObserve(taken);
}

void QYWorkspaceObserver::addApplicationsForWindowObserve(const ApplicationList& applications) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& application : applications) {
        auto bundleId = application ? application->bundleIdentifier() : std::nullopt;
        if (!bundleId) continue;
        bool probed = std::any_of(checkingWindows_.begin(), checkingWindows_.end(), [&](const auto& probe) {
            return probe->application->bundleIdentifier() == bundleId;
        });
        if (!probed) checkingWindows_.push_back(std::make_shared<MainWindowLaunchObserver>(application));
    }
    if (!timer_) {
        // The timer refers to the observer without owning it: dropping the
        // observer stops the probes.
        std::weak_ptr<QYWorkspaceObserver> weak = weak_from_this();
        timer_ = platform::Timer::scheduled(probeInterval, true, [weak](platform::Timer&) {
            if (auto self = weak.lock()) self->tryStart();
        });
    }
}

void QYWorkspaceObserver::tryStart() {
    std::vector<std::shared_ptr<MainWindowLaunchObserver>> probes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(checkingWindows_, [](const auto& probe) {
            return probe->timerAttempts > maximumTimerAttempts || probe->launched;
        });
        if (checkingWindows_.empty()) {
            if (timer_) timer_->invalidate();
            timer_.reset();
            return;
        }
        probes = checkingWindows_;
    }

    for (const auto& probe : probes) {
        bool responds = checkWindowCreated(probe->application->bundleIdentifier().value_or(""));
        std::lock_guard<std::mutex> lock(mutex_);
        if (responds) {
            probe->launched = true;
        } else {
            ++probe->timerAttempts;
        }
    }

    ApplicationList launched;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!observationHandler_) return;
        for (const auto& probe : probes) {
            if (probe->launched) launched.push_back(probe->application);
        }
    }
    if (!launched.empty()) report(launched);
}

bool QYWorkspaceObserver::checkWindowCreated(const std::string& bundleId) {
    auto applications = AXBApplication::runningApplications(bundleId);
    if (applications.empty()) return true;
    const auto& application = applications.front();

    auto observer = application->createObserverWithInfo(
        [](AXBObserver&, const UIElementRef&, AXNotification, const platform::Value::Dictionary&) {});
    bool responds = true;
    try {
        application->attributeAsAXUIElement(attribute::kMainWindow);
    } catch (const AXError&) {
        responds = false;
    }
    if (responds && !observer) responds = false;
    if (responds) {
        try {
            observer->addNotification(AXNotification::WindowCreated, *application);
        } catch (const AXError&) {
            responds = false;
        }
    }
    // The throw-away observer leaves the run loop on every path, so that no
    // source outlives it.
    if (observer) observer->stop();
    return responds;
}

void QYWorkspaceObserver::observeValue(const std::string& keyPath, const void* object, const KeyValueChange& change,
                                       const void* context) {
    if (context != observationContext()) return;
    if (change.newValue) {
        if (bundleIdentifiers()) {
            ApplicationList taken;
            for (const auto& application : *change.newValue) {
                if (application && filterContains(application)) taken.push_back(application);
            }
            if (!taken.empty()) addApplicationsForWindowObserve(taken);
            return;
        }
        report(*change.newValue);
    } else if (change.indexes) {
        report(std::nullopt);
    }
}

void QYWorkspaceObserver::report(const std::optional<ApplicationList>& applications) {
    auto handler = observationHandler();
    if (!handler) return;
    // Held for the length of the call, which may drop the last other reference.
    auto self = shared_from_this();
    handler(self, applications);
}
