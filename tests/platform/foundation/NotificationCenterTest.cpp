// The notification centre: matching by name and object, synchronous delivery
// on the posting thread, removal (also in the middle of a post).

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

using platform::Notification;
using platform::NotificationCenter;
using platform::ObjectRef;
using platform::Thread;

TEST(NotificationCenter, DeliversByNameAndObject) {
    NotificationCenter center;
    // Registrations hold the bare address of an object, so two separate objects are needed to tell
    // a match from a mismatch.
    ObjectRef first = std::make_shared<int>(1);
    ObjectRef second = std::make_shared<int>(2);
    // An empty name and a null object act as wildcards that match whatever is posted.
    struct Registration {
        std::string who, name;
        const void* object;
    };
    const Registration registrations[] = {
        {"any name, any object", "", nullptr},
        {"Change, any object", "Change", nullptr},
        {"Change, first", "Change", first.get()},
        {"Other, second", "Other", second.get()},
    };
    // Counts calls for each label, so a notification delivered twice shows as 2 and fails, not
    // only one that went astray.
    std::map<std::string, int> heard;
    // All four registrations share this identity, so adding one must not replace another of the
    // same observer.
    int observerIdentity = 0;
    for (auto& r : registrations) {
        center.addObserver(&observerIdentity, r.name, r.object, [&heard, who = r.who](const Notification&) { ++heard[who]; });
    }
    struct Post {
        std::string name;
        ObjectRef object;
        std::vector<std::string> reaches;
    };
    // A post without an object does not reach an observer bound to one: the first row leaves out
    // "Change, first". In the third row the name matches but the object is second, so that
    // observer stays silent again.
    const Post posts[] = {
        {"Change", nullptr, {"any name, any object", "Change, any object"}},
        {"Change", first, {"any name, any object", "Change, any object", "Change, first"}},
        {"Change", second, {"any name, any object", "Change, any object"}},
        {"Other", second, {"any name, any object", "Other, second"}},
        {"Other", first, {"any name, any object"}},
        {"Unknown", nullptr, {"any name, any object"}},
    };
    for (auto& p : posts) {
        heard.clear();
        center.post(p.name, p.object);
        // The maps are compared whole, so an observer that heard something unexpected adds a key
        // and fails the row.
        std::map<std::string, int> expected;
        for (auto& who : p.reaches) expected[who] = 1;
        EXPECT_EQ(heard, expected) << p.name;
    }
}

TEST(NotificationCenter, CarriesObjectAndUserInfoOnThePostingThread) {
    NotificationCenter center;
    auto object = std::make_shared<std::string>("sender");
    // Written by the observer without a lock. That works because the second post comes only after
    // the first thread has been joined.
    std::vector<Notification> received;
    std::thread::id deliveredOn;
    // A null observer is accepted; the registration is then reachable only by its token.
    center.addObserver(nullptr, "Info", nullptr, [&](const Notification& n) {
        received.push_back(n);
        deliveredOn = std::this_thread::get_id();
    });
    platform::Value::Dictionary info;
    info["key"] = platform::Value(std::string("value"));
    std::thread::id postedOn;
    bool deliveredBeforePostReturned = false;
    std::thread t = Thread::spawn("poster", [&] {
        postedOn = std::this_thread::get_id();
        center.post("Info", object, info);
        // Read on the posting thread straight after post returns, so a delivery put off or handed
        // to another thread would leave this false.
        deliveredBeforePostReturned = received.size() == 1;
    });
    Thread::join(t);
    center.post("Info");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(deliveredBeforePostReturned);
    EXPECT_EQ(received[0].objectAs<std::string>(), object);
    EXPECT_TRUE(received[0].hasUserInfo);
    EXPECT_EQ(received[0].userInfo, info);
    // The second post has overwritten deliveredOn by now, so this compares the thread of that
    // post, which is the test's own.
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_NE(postedOn, std::this_thread::get_id());
    EXPECT_FALSE(received[1].hasUserInfo);
    EXPECT_EQ(received[1].object, nullptr);
}

TEST(NotificationCenter, RemovesRegistrationsByTokenObserverAndName) {
    NotificationCenter center;
    // Only the addresses of a and b matter; they identify the observers.
    int a = 0, b = 0;
    std::vector<std::string> heard;
    // Makes an observer that records who it is and what it heard. who is copied into the inner
    // lambda because the parameter ends with the call.
    auto note = [&heard](std::string who) { return [&heard, who](const Notification& n) { heard.push_back(who + ":" + n.name); }; };
    auto tokenA1 = center.addObserver(&a, "One", nullptr, note("a"));
    center.addObserver(&a, "Two", nullptr, note("a"));
    center.addObserver(&b, "One", nullptr, note("b"));
    center.addObserver(&b, "Two", nullptr, note("b"));

    // The token ends a single registration, so a still hears "Two". The next line ends b's "Two"
    // but leaves its "One", so each of the posts below reaches exactly one observer.
    center.removeObserver(tokenA1);
    center.removeObserver(&b, "Two");
    center.post("One");
    center.post("Two");
    EXPECT_EQ(heard, (std::vector<std::string>{"b:One", "a:Two"}));

    heard.clear();
    center.removeObserver(&a);
    center.removeObserver(&b);
    center.post("One");
    center.post("Two");
    EXPECT_TRUE(heard.empty());
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersDuringAPost) {
    NotificationCenter center;
    int first = 0, second = 0, third = 0;
    std::vector<std::string> heard;
    center.addObserver(&first, "Ping", nullptr, [&](const Notification&) {
        heard.push_back("first");
        center.removeObserver(&first);   // itself
        center.removeObserver(&second);  // one whose turn has not come yet
    });
    center.addObserver(&second, "Ping", nullptr, [&](const Notification&) { heard.push_back("second"); });
    center.addObserver(&third, "Ping", nullptr, [&](const Notification&) {
        heard.push_back("third");
        // A registration added during a post waits for the next post.
        center.addObserver(&third, "Ping", nullptr, [&](const Notification&) { heard.push_back("added"); });
        // Ends both registrations under this identity and name, the running one and the one added
        // just above. That is why the second post finds nobody.
        center.removeObserver(&third, "Ping");
    });
    center.post("Ping");
    // Observers are called in the order they were added, and second was removed before its turn,
    // so it is skipped although the post had already begun.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
    heard.clear();
    center.post("Ping");
    EXPECT_TRUE(heard.empty());
}

TEST(NotificationCenter, PostsFromManyThreadsWhileObserversComeAndGo) {
    NotificationCenter center;
    // Atomic because an observer runs on the posting thread, so up to four threads may be in it at
    // once.
    std::atomic<int> delivered{0};
    int stable = 0;
    center.addObserver(&stable, "Tick", nullptr, [&](const Notification&) { ++delivered; });
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i) {
        posters.push_back(Thread::spawn("poster", [&] {
            for (int k = 0; k < 200; ++k) center.post("Tick");
        }));
    }
    std::thread churn = Thread::spawn("churn", [&] {
        for (int k = 0; k < 200; ++k) {
            // The centre is given only this address, so the registration has to end before the
            // variable does, within the same pass.
            int transient = 0;
            center.addObserver(&transient, "Tick", nullptr, [](const Notification&) {});
            center.removeObserver(&transient);
        }
    });
    for (auto& t : posters) Thread::join(t);
    Thread::join(churn);
    // An exact count: the coming and going of the other observer must neither lose a delivery to
    // the stable one nor repeat it.
    EXPECT_EQ(delivered.load(), 4 * 200);
}

}  // namespace
