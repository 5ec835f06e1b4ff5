/*
 * Holds the process's one installed reporter behind a mutex and passes the shorthand log calls on
 * to it. The recording reporter guards its own event list with a separate mutex in each instance.
 */
#include "platform/foundation/UsageEvents.h"

namespace platform::usage {

void RecordingUsageEventReporter::logCustomEvent(const std::string& name,
                                                 const std::optional<Value::Dictionary>& attributes) {
    std::lock_guard lock(m_);
    events_.push_back(Event{Event::Kind::Custom, name, attributes, {}, {}});
}

void RecordingUsageEventReporter::logContentView(const std::string& name, const std::string& contentType,
                                                 const std::string& contentId) {
    std::lock_guard lock(m_);
    events_.push_back(Event{Event::Kind::ContentView, name, std::nullopt, contentType, contentId});
}

std::vector<RecordingUsageEventReporter::Event> RecordingUsageEventReporter::events() const {
    std::lock_guard lock(m_);
    // The copy is made under the lock, so the caller can walk it while other threads log.
    return events_;
}

void RecordingUsageEventReporter::clear() {
    std::lock_guard lock(m_);
    events_.clear();
}

namespace {
std::mutex& installedMutex() {
    static std::mutex m;
    return m;
}
// Built on first use, so a call during static initialization elsewhere still finds a reporter.
std::shared_ptr<UsageEventReporter>& installed() {
    static std::shared_ptr<UsageEventReporter> r = std::make_shared<SilentUsageEventReporter>();
    return r;
}
}  // namespace

// The returned pointer shares ownership, so a reporter replaced in the middle of a call lives
// until that call ends.
std::shared_ptr<UsageEventReporter> reporter() {
    std::lock_guard lock(installedMutex());
    return installed();
}

void installReporter(std::shared_ptr<UsageEventReporter> r) {
    std::lock_guard lock(installedMutex());
    // Never stores null, which lets the shorthands call through without a check.
    installed() = r ? std::move(r) : std::make_shared<SilentUsageEventReporter>();
}

void logCustomEvent(const std::string& name, const std::optional<Value::Dictionary>& attributes) {
    // The lock is already released when the reporter runs, so it may itself call installReporter
    // without deadlock.
    reporter()->logCustomEvent(name, attributes);
}

void logContentView(const std::string& name, const std::string& contentType, const std::string& contentId) {
    reporter()->logContentView(name, contentType, contentId);
}

}  // namespace platform::usage
