/*
 * Keeps a list of registrations under one mutex and calls the matching handlers on the thread that
 * posts. A post copies the matches under the lock and calls them after letting it go, so a handler
 * may post, register or remove without a deadlock. Removal takes registrations off the list and
 * also flags them, which is how it reaches copies that a running post already holds.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace platform {

namespace {

// Owned jointly by the list and by posts under way. Only the flag changes after registration, and
// it is atomic because post reads it without the lock.
struct Registration {
    NotificationCenter::Token token = 0;
    const void* observer = nullptr;
    std::string name;  // empty: every name
    const void* object = nullptr;  // null: any object
    NotificationCenter::Handler handler;
    std::atomic<bool> removed{false};
};

}  // namespace

struct NotificationCenter::Impl {
    std::mutex m;
    Token nextToken = 1;
    std::vector<std::shared_ptr<Registration>> registrations;  // in order of registration

    // The partition is stable because the list's order is the order of delivery. The match runs
    // under the lock, so it must not call back into the center.
    template <typename Match>
    void removeWhere(Match match) {
        std::vector<std::shared_ptr<Registration>> gone;
        {
            std::lock_guard<std::mutex> lock(m);
            auto keep = std::stable_partition(registrations.begin(), registrations.end(),
                                              [&](auto& r) { return !match(*r); });
            gone.assign(std::make_move_iterator(keep), std::make_move_iterator(registrations.end()));
            registrations.erase(keep, registrations.end());
            // A post under way holds its own list: the flag keeps it from
            // calling what is gone.
            for (auto& r : gone) r->removed.store(true);
        }
        // Handlers are released here, outside the lock.
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static auto* center = new NotificationCenter();  // lives as long as the process
    return *center;
}

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(const void* observer, const std::string& name,
                                                          const void* object, Handler handler) {
    auto r = std::make_shared<Registration>();
    r->observer = observer;
    r->name = name;
    r->object = object;
    r->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(impl_->m);
    r->token = impl_->nextToken++;
    impl_->registrations.push_back(std::move(r));
    // r has been moved from; the lock is still held, so the last element is this registration.
    return impl_->registrations.back()->token;
}

void NotificationCenter::removeObserver(Token token) {
    impl_->removeWhere([&](const Registration& r) { return r.token == token; });
}

void NotificationCenter::removeObserver(const void* observer) {
    // Null marks registrations that go by token alone; without this return, a null here would
    // remove all of those at once.
    if (!observer) return;
    impl_->removeWhere([&](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const void* object) {
    if (!observer) return;
    impl_->removeWhere([&](const Registration& r) {
        return r.observer == observer && (name.empty() || r.name == name) && (!object || r.object == object);
    });
}

// Handlers registered during the post are not in the copy and wait for the next one. If the first
// handler removes the second, the second is skipped.
void NotificationCenter::post(const Notification& n) {
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        for (auto& r : impl_->registrations) {
            if (!r->name.empty() && r->name != n.name) continue;
            // A post without an object therefore reaches only registrations that accept any
            // object.
            if (r->object && r->object != n.object.get()) continue;
            matching.push_back(r);
        }
    }
    for (auto& r : matching) {
        if (r->removed.load()) continue;
        if (r->handler) r->handler(n);
    }
}

void NotificationCenter::post(const std::string& name, ObjectRef object) {
    Notification n;
    n.name = name;
    n.object = std::move(object);
    post(n);
}

void NotificationCenter::post(const std::string& name, ObjectRef object, Value::Dictionary userInfo) {
    Notification n;
    n.name = name;
    n.object = std::move(object);
    n.userInfo = std::move(userInfo);
    // Set even for an empty dictionary, which is how a receiver tells this overload from the one
    // without user info.
    n.hasUserInfo = true;
    post(n);
}

}  // namespace platform
