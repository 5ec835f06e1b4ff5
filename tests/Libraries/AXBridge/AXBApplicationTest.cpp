/*
 * Exercises AXBApplication and the system-wide element against a simulated desktop. Tests launch
 * simulated applications, wrap them by running application or pid, and compare what the wrapper
 * reports with the simulator's own objects. Scripted answers and observer results then show which
 * platform codes become an empty result and which become an AXError.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Libraries/AXBridge/AXBApplication.h"
#include "Libraries/AXBridge/AXBSystemWideElement.h"
#include "Libraries/AXBridge/SimApps.h"
#include "platform/foundation/Clock.h"
#include "support/SimTest.h"
#include "support/ExactType.h"

namespace ax = platform::ax;
using platform::ActivationPolicy;
using qytest::appSpec;

namespace {

class AXBApplicationTest : public qytest::SimTest {};

// Keeps the input's order and any duplicates, so comparing the result with a vector checks order
// as well as membership.
std::vector<pid_t> pidsOf(const std::vector<AXBApplicationRef>& elements) {
    std::vector<pid_t> pids;
    for (const auto& e : elements) pids.push_back(e->pid());
    return pids;
}

}  // namespace

TEST_F(AXBApplicationTest, MadeFromARunningApplicationOrAPid) {
    auto mail = desktop().launch(appSpec("Mail", "com.example.mail"));
    auto element = AXBApplication::create(platform::RunningApplicationRef(mail));
    // Fatal, because the following lines dereference the element.
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->pid(), mail->processIdentifier());
    EXPECT_EQ(element->messagingTimeout(), 0);
    EXPECT_TRUE(platform::elementsEqual(element->element(), mail->element()));
    auto byPid = AXBApplication::create(mail->processIdentifier());
    ASSERT_NE(byPid, nullptr);
    // Compares values: two separately created wrappers for one application are equal.
    EXPECT_TRUE(*byPid == *element);

    // The simulator handle stays usable after termination, which lets both forms of create be
    // asked about an application that has gone; each gives null.
    desktop().terminate(mail);
    EXPECT_EQ(AXBApplication::create(platform::RunningApplicationRef(mail)), nullptr);
    EXPECT_EQ(AXBApplication::create(mail->processIdentifier()), nullptr);
}

TEST_F(AXBApplicationTest, RunningApplicationLookups) {
    auto regular = desktop().launch(appSpec("Mail", "com.example.mail"));
    auto accessory = desktop().launch(appSpec("Helper", "com.example.helper", ActivationPolicy::Accessory));
    // Launched between the others so that its absence from the full list shows the policy filter,
    // not a cut at either end.
    auto prohibited = desktop().launch(appSpec("Daemon", "com.example.daemon", ActivationPolicy::Prohibited));
    auto second = desktop().launch(appSpec("Mail 2", "com.example.mail"));
    auto anonymous = desktop().launch(appSpec("Tool", std::nullopt));

    auto all = pidsOf(AXBApplication::runningApplications());
    // Four of the five launched applications, in launch order: the accessory one and the one
    // without a bundle identifier count, the prohibited one does not.
    EXPECT_EQ(all, (std::vector<pid_t>{regular->processIdentifier(), accessory->processIdentifier(),
                                       second->processIdentifier(), anonymous->processIdentifier()}));

    // Two processes may share a bundle identifier; the lookup returns both, again in launch order.
    EXPECT_EQ(pidsOf(AXBApplication::runningApplications("com.example.mail")),
              (std::vector<pid_t>{regular->processIdentifier(), second->processIdentifier()}));
    // No activation-policy filter here.
    EXPECT_EQ(AXBApplication::runningApplications("com.example.daemon").size(), 1u);
    // Matching is case-sensitive: "Mail" does not find "mail".
    EXPECT_TRUE(AXBApplication::runningApplications("com.example.Mail").empty());
    EXPECT_TRUE(AXBApplication::runningApplications("com.example.none").empty());
    EXPECT_TRUE(AXBApplication::runningApplications("").empty());
}

TEST_F(AXBApplicationTest, WindowsAndMainWindowArePlainElements) {
    auto app = desktop().launch(appSpec("Mail", "com.example.mail"));
    auto back = app->addWindow("Back");
    auto front = app->addWindow("Front");
    auto element = AXBApplication::create(platform::RunningApplicationRef(app));

    auto windows = element->windows();
    ASSERT_TRUE(windows.has_value());
    ASSERT_EQ(windows->size(), 2u);
    // The list holds elements of the base type exactly, not of a subclass.
    EXPECT_TRUE(qytest::isExactly<UIElement>((*windows)[0]));
    // Order is front to back, so the window added last comes first: Front at index 0, Back at
    // index 1.
    EXPECT_TRUE(platform::elementsEqual((*windows)[0]->element(), front->element()));
    EXPECT_TRUE(platform::elementsEqual((*windows)[1]->element(), back->element()));
    EXPECT_EQ((*windows)[1]->attributeAsString(Attribute::Title), "Back");

    auto main = element->mainWindow();
    ASSERT_NE(main, nullptr);
    // The main window is the frontmost one here, and equality is by value since each call may
    // build its own wrapper.
    EXPECT_TRUE(*main == *(*windows)[0]);

    // Three answers with three outcomes: a no-value error gives an empty optional, an empty array
    // gives an optional holding an empty list, and a value of the wrong type throws. Callers can
    // therefore tell "no answer" from "no windows".
    app->setAnswer("AXWindows", platform::sim::ScriptedAnswer::ofError(ax::kAXErrorNoValue));
    EXPECT_FALSE(element->windows().has_value());
    app->setAnswer("AXWindows", platform::sim::ScriptedAnswer::ofValue(platform::Value(platform::Value::Array{})));
    ASSERT_TRUE(element->windows().has_value());
    EXPECT_TRUE(element->windows()->empty());
    app->setAnswer("AXWindows", platform::sim::ScriptedAnswer::ofValue(platform::Value("not a list")));
    EXPECT_THROW(element->windows(), AXError);
    // A failure to complete is thrown, while an unsupported attribute simply means there is no
    // main window and gives null.
    app->setAnswer("AXMainWindow", platform::sim::ScriptedAnswer::ofError(ax::kAXErrorCannotComplete));
    EXPECT_THROW(element->mainWindow(), AXError);
    app->setAnswer("AXMainWindow", platform::sim::ScriptedAnswer::ofError(ax::kAXErrorAttributeUnsupported));
    EXPECT_EQ(element->mainWindow(), nullptr);
}

TEST_F(AXBApplicationTest, ObserverCreationFailuresGiveNone) {
    auto app = desktop().launch(appSpec("Mail", "com.example.mail"));
    auto element = AXBApplication::create(platform::RunningApplicationRef(app));
    auto ignore = [](AXBObserver&, const UIElementRef&, AXNotification, const platform::Value::Dictionary&) {};

    // An invalid element is an expected failure: creation gives null and writes nothing to stderr.
    desktop().setObserverCreateResult(app->processIdentifier(), ax::kAXErrorInvalidUIElement);
    testing::internal::CaptureStderr();
    EXPECT_EQ(element->createObserverWithInfo(ignore), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Other codes also give null but leave one line on stderr. The text is compared whole, so
    // changing the message or its newline breaks this test.
    desktop().setObserverCreateResult(app->processIdentifier(), ax::kAXErrorCannotComplete);
    testing::internal::CaptureStderr();
    EXPECT_EQ(element->createObserver([](AXBObserver&, const UIElementRef&, AXNotification) {}), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Caught unexpected error creating observer: AXError.CannotComplete\n");
    // Neither failed attempt may leave an observer registered for the process.
    EXPECT_EQ(desktop().observerCount(app->processIdentifier()), 0);

    // The scripted result stays in force until replaced, so success has to be set before the
    // working case.
    desktop().setObserverCreateResult(app->processIdentifier(), ax::kAXErrorSuccess);
    auto observer = element->createObserverWithInfo(ignore);
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(observer->pid(), app->processIdentifier());
}

// Eight threads ask for the shared element at once and record the address they get. A set
// collapses equal addresses, so one entry at the end means all threads received the same object.
TEST_F(AXBApplicationTest, SystemWideElementIsMadeOnceForAllThreads) {
    std::mutex m;
    std::set<const AXBSystemWideElement*> seen;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.push_back(platform::Thread::spawn("systemwide", [&] {
            const AXBSystemWideElement* p = AXBSystemWideElement::systemWideElement().get();
            // Taken after the lookup, so the lock protects the set without serialising the calls
            // under test.
            std::lock_guard<std::mutex> lock(m);
            seen.insert(p);
        }));
    }
    // Once every thread has been joined, the set can be read without the lock.
    for (auto& t : threads) t.join();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(*seen.begin(), AXBSystemWideElement::systemWideElement().get());
    EXPECT_TRUE(qytest::isExactly<AXBSystemWideElement>(AXBSystemWideElement::systemWideElement()));
}
