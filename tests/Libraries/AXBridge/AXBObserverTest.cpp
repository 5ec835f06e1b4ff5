/*
 * Checks when and on which thread an AXBObserver delivers notifications. The fixture launches one
 * simulated application and records each callback under a mutex; tests fire events, run a run loop
 * for a short time, then count the records. An event is only queued when fired, so a count taken
 * before the right loop has run says nothing about later delivery. Stopping, destroying and
 * refused creation are covered along the same path.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "Libraries/AXBridge/AXBApplication.h"
#include "Libraries/AXBridge/AXBObserver.h"
#include "Libraries/AXBridge/SimApps.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "support/SimTest.h"
#include "support/ExactType.h"

namespace ax = platform::ax;
using platform::RunLoop;
using platform::Value;

namespace {

// One callback's arguments together with the thread it ran on, kept so that tests can examine them
// after the loop returns.
struct Delivery {
    std::thread::id thread;
    UIElementRef element;
    AXNotification notification;
    Value::Dictionary info;
};

class AXBObserverTest : public qytest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        app = desktop().launch(qytest::appSpec("Mail", "com.example.mail"));
        element = AXBApplication::create(platform::RunningApplicationRef(app));
    }
    // The callback captures the fixture, so an observer must not outlive it; the tests hold theirs
    // in local variables. It locks because some observers deliver on a worker thread.
    std::shared_ptr<AXBObserver> makeObserver() {
        return AXBObserver::createWithInfo(app->processIdentifier(),
                                           [this](AXBObserver&, const UIElementRef& e, AXNotification n,
                                                  const Value::Dictionary& info) {
                                               std::lock_guard<std::mutex> lock(mutex);
                                               deliveries.push_back({std::this_thread::get_id(), e, n, info});
                                           });
    }
    // For counts taken while another thread may still be delivering; tests index deliveries
    // directly only after that is over.
    std::size_t delivered() {
        std::lock_guard<std::mutex> lock(mutex);
        return deliveries.size();
    }
    // Runs the loop for a bounded time, so a test expecting no delivery ends as well.
    void runMainLoop() { RunLoop::main().runFor(0.1); }

    platform::sim::SimApplicationRef app;
    AXBApplicationRef element;
    std::mutex mutex;
    std::vector<Delivery> deliveries;
};

}  // namespace

TEST_F(AXBObserverTest, CallbacksArriveOnTheCreatingThreadOnlyWhileItsLoopRuns) {
    auto observer = makeObserver();
    observer->addNotification(AXNotification::ApplicationHidden, *element);
    // The return value counts registrations reached, not callbacks run: it is 1 here while the
    // delivered count is still 0.
    EXPECT_EQ(desktop().fireNotification(app, "AXApplicationHidden", {{"reason", Value("test")}}), 1);
    EXPECT_EQ(delivered(), 0u);  // the loop has not run yet
    runMainLoop();
    ASSERT_EQ(delivered(), 1u);
    EXPECT_EQ(deliveries[0].thread, std::this_thread::get_id());
    EXPECT_EQ(deliveries[0].notification, AXNotification::ApplicationHidden);
    EXPECT_EQ(deliveries[0].info.at("reason"), Value("test"));
    // Registration used an application element, but the callback receives a plain UIElement that
    // compares equal to it.
    EXPECT_TRUE(qytest::isExactly<UIElement>(deliveries[0].element));
    EXPECT_TRUE(*deliveries[0].element == *element);
}

// The two threads take turns through flags guarded by one mutex. The worker registers and waits;
// the main thread fires the event, runs its own loop and sees nothing; only then does it let the
// worker run its loop and collect the delivery.
TEST_F(AXBObserverTest, AnObserverMadeOnAnotherThreadDeliversThere) {
    std::mutex m;
    platform::ConditionVariable cv;
    bool registered = false, fired = false, done = false;
    std::thread::id workerId;
    auto worker = platform::Thread::spawn("observer-thread", [&] {
        auto observer = makeObserver();
        observer->addNotification(AXNotification::WindowCreated, *element);
        {
            std::unique_lock<std::mutex> lock(m);
            workerId = std::this_thread::get_id();
            registered = true;
            cv.notifyAll();
            // Waiting releases the lock and keeps the worker's loop idle, so the zero count on the
            // main thread cannot be upset by an early delivery.
            cv.wait(lock, [&] { return fired; });
        }
        RunLoop::current().runFor(1.0);
        // Called on the worker because stop acts on the calling thread's loop.
        observer->stop();
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notifyAll();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers a worker that signals before this wait begins: the flag is already
        // true and the wait returns at once.
        cv.wait(lock, [&] { return registered; });
    }
    app->addWindow("New");  // fires "AXWindowCreated"
    runMainLoop();          // the main loop does not carry the worker's source
    EXPECT_EQ(delivered(), 0u);
    {
        std::unique_lock<std::mutex> lock(m);
        fired = true;
        cv.notifyAll();
        cv.wait(lock, [&] { return done; });
    }
    worker.join();
    // The worker has been joined, so the records can be read without the lock.
    ASSERT_EQ(delivered(), 1u);
    EXPECT_EQ(deliveries[0].thread, workerId);
    EXPECT_EQ(deliveries[0].notification, AXNotification::WindowCreated);
    EXPECT_TRUE(deliveries[0].info.empty());
}

TEST_F(AXBObserverTest, RegistrationCodesThatCountAsSuccess) {
    auto observer = makeObserver();
    observer->addNotification(AXNotification::ApplicationActivated, *element);
    // Adding the same pair again is accepted but does not double the registration: the one
    // activation below yields one delivery, not two.
    EXPECT_NO_THROW(observer->addNotification(AXNotification::ApplicationActivated, *element));
    app->setFrontmost();
    runMainLoop();
    EXPECT_EQ(delivered(), 1u);

    // Never registered, yet removing it raises nothing.
    EXPECT_NO_THROW(observer->removeNotification(AXNotification::WindowMoved, *element));
    observer->removeNotification(AXNotification::ApplicationActivated, *element);
    app->setFrontmost();
    runMainLoop();
    // Still the single delivery from before the removal.
    EXPECT_EQ(delivered(), 1u);

    desktop().addNotificationFailure({"AXWindowCreated", ax::kAXErrorNotificationUnsupported, {}, 0});
    try {
        observer->addNotification(AXNotification::WindowCreated, *element);
        // Reached only when nothing was thrown; without it a missing error would let the test
        // pass.
        ADD_FAILURE() << "no error";
    } catch (const AXError& error) {
        // A real refusal, unlike the repeated add above, reaches the caller with its platform code
        // unchanged.
        EXPECT_EQ(error.code(), ax::kAXErrorNotificationUnsupported);
    }
}

TEST_F(AXBObserverTest, StopAndStartActOnTheCallingThreadsLoop) {
    auto observer = makeObserver();
    observer->addNotification(AXNotification::ApplicationHidden, *element);

    // Stopping from another thread leaves the source where it is.
    auto other = platform::Thread::spawn("stopper", [&] { observer->stop(); });
    // Joined first, so the foreign stop has finished before the event is fired.
    other.join();
    app->setHidden(true);
    runMainLoop();
    EXPECT_EQ(delivered(), 1u);

    // Now called on the thread whose loop carries the source, so the next event produces no
    // callback and the count stays at 1.
    observer->stop();
    // Shown and hidden again, because the application is already hidden and a fresh hide event is
    // wanted.
    app->setHidden(false);
    app->setHidden(true);
    runMainLoop();
    EXPECT_EQ(delivered(), 1u);

    observer->start();
    app->setHidden(false);
    app->setHidden(true);
    runMainLoop();
    // A lower bound, because an event fired while stopped may or may not arrive after the restart:
    // the count is 2 with the new event alone and 3 with both.
    EXPECT_GE(delivered(), 2u);
    EXPECT_EQ(deliveries.back().notification, AXNotification::ApplicationHidden);
}

TEST_F(AXBObserverTest, RefusedCreationRaisesThePlatformCode) {
    desktop().setObserverCreateResult(app->processIdentifier(), ax::kAXErrorAPIDisabled);
    try {
        // The result is discarded; only the exception matters.
        makeObserver();
        ADD_FAILURE() << "no error";
    } catch (const AXError& error) {
        EXPECT_EQ(error.code(), ax::kAXErrorAPIDisabled);
    }
    EXPECT_EQ(desktop().observerCount(app->processIdentifier()), 0);
}

TEST_F(AXBObserverTest, NoCallbackReachesADestroyedObserver) {
    auto observer = makeObserver();
    observer->addNotification(AXNotification::ApplicationHidden, *element);
    // The test holds the source itself, so its attachment can still be checked once the observer
    // is gone.
    auto source = ax::observerGetRunLoopSource(observer->axObserver());
    ASSERT_TRUE(source->isAttached());
    app->setHidden(true);  // queued, not yet delivered
    // Destruction has to detach the source at once, before the loop runs; the event already queued
    // is then dropped instead of calling a dead object.
    observer.reset();
    EXPECT_FALSE(source->isAttached());
    runMainLoop();
    EXPECT_EQ(delivered(), 0u);
}

TEST_F(AXBObserverTest, DroppedOnAnotherThreadItsSourceLeavesTheMainLoop) {
    auto observer = makeObserver();
    auto source = ax::observerGetRunLoopSource(observer->axObserver());
    // The observer is moved into the thread's closure, leaving this variable empty, so the reset
    // drops it away from the thread that created it. The closure is mutable because reset changes
    // the captured pointer.
    auto dropper = platform::Thread::spawn("dropper", [o = std::move(observer)]() mutable { o.reset(); });
    dropper.join();
    // Running the loop before the check allows for a removal that takes effect only on the loop's
    // next turn.
    runMainLoop();
    EXPECT_FALSE(source->isAttached());
}

TEST_F(AXBObserverTest, UnknownNotificationNamesAreDropped) {
    auto observer = makeObserver();
    // Registers through the platform call with the observer as context, since addNotification
    // takes only values of the enumeration. This is how a name without a matching AXNotification
    // can reach the observer.
    ASSERT_EQ(ax::observerAddNotification(observer->axObserver(), element->element(), "AXMenuOpened", observer.get()),
              ax::kAXErrorSuccess);
    // One registration was reached, so the zero count below shows that the observer discarded the
    // name, not that the event was lost.
    EXPECT_EQ(desktop().fireNotification(app, "AXMenuOpened"), 1);
    runMainLoop();
    EXPECT_EQ(delivered(), 0u);
}

TEST_F(AXBObserverTest, PlainFormAndApplicationElement) {
    // Needs no lock: the callback runs on this thread, inside runMainLoop.
    int calls = 0;
    AXBObserver* self = nullptr;
    auto observer = AXBObserver::create(app->processIdentifier(),
                                        [&](AXBObserver& o, const UIElementRef& e, AXNotification n) {
                                            ++calls;
                                            EXPECT_EQ(n, AXNotification::ApplicationHidden);
                                            self = &o;
                                        });
    observer->addNotification(AXNotification::ApplicationHidden, *element);
    app->setHidden(true);
    runMainLoop();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(self, observer.get());

    auto first = observer->application();
    ASSERT_NE(first, nullptr);
    // Pointer equality: repeated calls return the same object, whereas the comparison with the
    // fixture's element is by value.
    EXPECT_EQ(first, observer->application());
    EXPECT_TRUE(*first == *element);
}
