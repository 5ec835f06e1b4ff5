#pragma once
// The usage-event reporter: custom events (a name with an optional
// dictionary of attributes) and content-view events (name, content type,
// content id). The process has one installed reporter; until something else
// is installed it is the silent one, which sends nothing anywhere.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::usage {

class UsageEventReporter {
public:
    virtual ~UsageEventReporter() = default;
    virtual void logCustomEvent(const std::string& name, const std::optional<Value::Dictionary>& attributes) = 0;
    virtual void logContentView(const std::string& name, const std::string& contentType,
                                const std::string& contentId) = 0;
};

// Sends nothing anywhere.
class SilentUsageEventReporter : public UsageEventReporter {
public:
    void logCustomEvent(const std::string&, const std::optional<Value::Dictionary>&) override {}
    void logContentView(const std::string&, const std::string&, const std::string&) override {}
};

// Keeps every event in memory, in order (for tests). Safe from any thread.
class RecordingUsageEventReporter : public UsageEventReporter {
public:
    struct Event {
        enum class Kind { Custom, ContentView };
        Kind kind = Kind::Custom;
        std::string name;
        std::optional<Value::Dictionary> attributes;  // custom events
        std::string contentType;                      // content-view events
        std::string contentId;
        bool operator==(const Event&) const = default;
    };

    void logCustomEvent(const std::string& name, const std::optional<Value::Dictionary>& attributes) override;
    void logContentView(const std::string& name, const std::string& contentType,
                        const std::string& contentId) override;

    std::vector<Event> events() const;
    void clear();

private:
    mutable std::mutex m_;
    std::vector<Event> events_;
};

// The installed reporter (the silent one unless another was installed).
std::shared_ptr<UsageEventReporter> reporter();
// Installs a reporter for the whole process; nullptr restores the silent one.
void installReporter(std::shared_ptr<UsageEventReporter> reporter);

// Shorthands for the installed reporter.
void logCustomEvent(const std::string& name, const std::optional<Value::Dictionary>& attributes = std::nullopt);
void logContentView(const std::string& name, const std::string& contentType, const std::string& contentId);

}  // namespace platform::usage
