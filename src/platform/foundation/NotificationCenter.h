#pragma once
// Named notifications with an optional object and a user-info dictionary.
// Delivery is synchronous, on the posting thread. Observers register for a
// name (empty: every name) and optionally for one object (matched by
// identity). Removing an observer while a post is under way is safe: a
// registration removed before its turn is not called.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

using ObjectRef = std::shared_ptr<void>;

struct Notification {
    std::string name;
    ObjectRef object;             // may be null
    Value::Dictionary userInfo;   // may be empty
    bool hasUserInfo = false;     // the platform tells "no user info" from an empty one

    template <typename T>
    std::shared_ptr<T> objectAs() const { return std::static_pointer_cast<T>(object); }
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = uint64_t;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();

    // observer: any identity used to remove the registrations later (may be
    // null for a registration removed only by its token). object: only
    // notifications posted with this object (null: any object).
    Token addObserver(const void* observer, const std::string& name, const void* object, Handler handler);
    void removeObserver(Token token);
    // Removes every registration of the observer.
    void removeObserver(const void* observer);
    // Removes the observer's registrations for that name (and object, when given).
    void removeObserver(const void* observer, const std::string& name, const void* object = nullptr);

    void post(const Notification& n);
    void post(const std::string& name, ObjectRef object = nullptr);
    void post(const std::string& name, ObjectRef object, Value::Dictionary userInfo);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
