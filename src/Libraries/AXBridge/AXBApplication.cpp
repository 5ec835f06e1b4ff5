#include "Libraries/AXBridge/AXBApplication.h"
#include "platform/ax/AXNames.h"

#include <iostream>

namespace attribute = platform::ax::attribute;

namespace ax = platform::ax;

AXBApplication::AXBApplication(ax::AXUIElementRef element) : UIElement(std::move(element)) {}

AXBApplicationRef AXBApplication::create(const platform::RunningApplicationRef& runningApplication) {
    if (!runningApplication || runningApplication->isTerminated()) return nullptr;
    pid_t pid = runningApplication->processIdentifier();
    if (pid < 0) return nullptr;
    auto element = ax::createApplication(pid);
    if (!element) return nullptr;
    return std::make_shared<AXBApplication>(std::move(element));
}

AXBApplicationRef AXBApplication::create(pid_t pid) {
    auto runningApplication = platform::workspace::runningApplication(pid);
    if (!runningApplication) return nullptr;
    return create(runningApplication);
}

std::vector<AXBApplicationRef> AXBApplication::runningApplications() {
    std::vector<AXBApplicationRef> result;
    for (const auto& app : platform::workspace::runningApplications()) {
        if (app->activationPolicy() == platform::ActivationPolicy::Prohibited) continue;
        if (auto element = create(app)) result.push_back(std::move(element));
    }
    return result;
}

std::vector<AXBApplicationRef> AXBApplication::runningApplications(const std::string& bundleIdentifier) {
    std::vector<AXBApplicationRef> result;
    for (const auto& app : platform::workspace::runningApplications()) {
        if (app->bundleIdentifier() != bundleIdentifier) continue;
        if (auto element = create(app)) result.push_back(std::move(element));
    }
    return result;
}

std::optional<std::vector<UIElementRef>> AXBApplication::windows() {
    auto elements = attributeAsElementList(attribute::kWindows);
    if (!elements) return std::nullopt;
    std::vector<UIElementRef> result;
    result.reserve(elements->size());
    for (auto& element : *elements) result.push_back(UIElement::create(std::move(element)));
    return result;
}

UIElementRef AXBApplication::mainWindow() { return attributeAsElement(attribute::kMainWindow); }

namespace {

template <typename Make>
std::shared_ptr<AXBObserver> makeObserver(AXBApplication& application, Make make) {
    try {
        return make(application.pid());
    } catch (const AXError& error) {
        if (error.code() != AXError::InvalidUIElement) {
            std::cerr << "Caught unexpected error creating observer: " << error.description() << '\n';
        }
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<AXBObserver> AXBApplication::createObserver(AXBObserver::Callback callback) {
    return makeObserver(*this, [&](pid_t pid) { return AXBObserver::create(pid, std::move(callback)); });
}

std::shared_ptr<AXBObserver> AXBApplication::createObserverWithInfo(AXBObserver::CallbackWithInfo callback) {
    return makeObserver(*this, [&](pid_t pid) { return AXBObserver::createWithInfo(pid, std::move(callback)); });
}

UIElementRef AXBApplication::elementAtPosition(float x, float y) { return UIElement::elementAtPosition(x, y); }
