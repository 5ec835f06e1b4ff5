// The simulated desktop from several sides at once: the code it calls back
// (test hosts, handlers, adjusters) runs with its lock let go, reads on
// worker threads while documents open, and workspace notices that reach only
// the handlers registered when the change happened.

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ax/AX.h"
#include "platform/foundation/RunLoop.h"
#include "platform/script/Script.h"
#include "platform/sim/SimInternal.h"
#include "platform/workspace/Workspace.h"
#include "support/CaseName.h"
#include "support/SimTest.h"

using namespace platform;
using platform::sim::ApplicationSpec;
using platform::sim::ScriptedAnswer;

namespace {

const std::string kEditor = "org.example.editor";

ApplicationSpec editorSpec() {
    ApplicationSpec spec;
    spec.name = "Editor";
    spec.bundleIdentifier = kEditor;
    spec.executablePath = "/usr/bin/editor";
    return spec;
}

// Whether another thread finds the desktop's lock taken (by the caller).
bool lockHeld() {
    bool held = false;
    std::thread probe([&] {
        auto& mutex = sim::SimDesktop::shared().impl().mutex;
        if (mutex.try_lock())
            mutex.unlock();
        else
            held = true;
    });
    probe.join();
    return held;
}

// Runs a test's callback body: notes whether the lock was held, then calls
// the desktop back as the reported host did.
struct CallbackProbe {
    int calls = 0;
    int underLock = 0;
    void operator()(const std::string& path) {
        ++calls;
        if (lockHeld()) ++underLock;
        sim::SimDesktop::shared().openDocument(path, kEditor);
    }
};

// Calls the probe when it is destroyed (a host's captured state let go).
struct OnRelease {
    CallbackProbe* probe;
    ~OnRelease() { (*probe)("/docs/released.txt"); }
};

class SimCallbacksTest : public qytest::SimTest {};

struct CallbackCase {
    const char* name;
    std::function<void(CallbackProbe&)> run;  // installs a callback on the probe and makes it run
    bool opens = true;                        // false: the desktop it called was emptied meanwhile
};

const CallbackCase kCallbackCases[] = {
    {"ScriptHost",
     [](CallbackProbe& p) {
         sim::SimDesktop::shared().setScriptHost([&p](const std::string&) {
             p("/docs/script.txt");
             return ScriptResult{AppleEventDescriptor::descriptorWithBoolean(true), std::nullopt};
         });
         AppleScript("open it").executeAndReturnError();
         std::thread worker([] { AppleScript("open it").executeAndReturnError(); });
         worker.join();
     }},
    {"ScriptHostReplaced",
     [](CallbackProbe& p) {
         auto release = std::make_shared<OnRelease>(OnRelease{&p});
         sim::SimDesktop::shared().setScriptHost([release](const std::string&) { return ScriptResult{}; });
         release.reset();
         sim::SimDesktop::shared().setScriptHost(nullptr);
     }},
    {"ScriptHostDroppedByReset",
     [](CallbackProbe& p) {
         auto release = std::make_shared<OnRelease>(OnRelease{&p});
         sim::SimDesktop::shared().setScriptHost([release](const std::string&) { return ScriptResult{}; });
         release.reset();
         sim::SimDesktop::shared().reset();
     },
     false},
    {"OpenHandler",
     [](CallbackProbe& p) {
         sim::SimDesktop::shared().setOpenHandler([&p](const std::string&, const std::optional<std::string>&) {
             p("/docs/handler.txt");
             return true;
         });
         workspace::openFile("/docs/any.txt", kEditor);
         sim::SimDesktop::shared().setOpenHandler(nullptr);
     }},
    {"WriteAdjuster",
     [](CallbackProbe& p) {
         auto app = sim::SimDesktop::shared().launch(editorSpec());
         auto window = app->addWindow("Main");
         window->setWriteAdjuster("AXPosition", [&p](const Value& v) {
             p("/docs/adjuster.txt");
             return v;
         });
         EXPECT_EQ(ax::setAttributeValue(window->element(), "AXPosition", Value(AXValue::ofPoint({5, 6}))),
                   ax::kAXErrorSuccess);
         EXPECT_EQ(window->position(), (Point{5, 6}));
     }},
    {"ParameterizedAnswer",
     [](CallbackProbe& p) {
         auto app = sim::SimDesktop::shared().launch(editorSpec());
         app->addWindow("Main");
         sim::SimDesktop::shared().setParameterizedAnswer(app->element(), "AXThing", [&p](const Value&) {
             p("/docs/answer.txt");
             return ScriptedAnswer::ofValue(Value(true));
         });
         Value v;
         ax::copyParameterizedAttributeValue(app->element(), "AXThing", Value(int64_t(1)), &v);
     }},
    {"WorkspaceChangeHandler",
     [](CallbackProbe& p) {
         int token = workspace::addRunningApplicationsObserver(
             [&p](const RunningApplicationsChange&) { p("/docs/change.txt"); });
         sim::SimDesktop::shared().launch(editorSpec());
         RunLoop::main().runUntil([&] { return p.calls > 0; }, 1.0);
         workspace::removeRunningApplicationsObserver(token);
     }},
    {"LaunchCompletion",
     [](CallbackProbe& p) {
         workspace::openApplication(
             "/usr/bin/editor", LaunchConfiguration{}, [&p](RunningApplicationRef, std::optional<LaunchError>) {
                 p("/docs/launched.txt");
             });
         RunLoop::main().runUntil([&] { return p.calls > 0; }, 1.0);
     }},
};

class SimCallbacksOfOthersTest : public SimCallbacksTest, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(SimCallbacksOfOthersTest, CodeOfOthersRunsWithTheLockLetGo) {
    const CallbackCase& c = GetParam();
    desktop().installApplication(editorSpec());
    CallbackProbe probe;
    c.run(probe);
    EXPECT_GT(probe.calls, 0) << "the callback never ran";
    EXPECT_EQ(probe.underLock, 0) << "ran while the desktop held its lock";
    if (!c.opens) return;
    // What the callback asked for was carried out.
    auto app = desktop().applicationWithBundleId(kEditor);
    ASSERT_TRUE(app);
    bool opened = false;
    for (const auto& w : app->windows()) opened |= w->document().has_value();
    EXPECT_TRUE(opened) << "the document opened from the callback is missing";
}

INSTANTIATE_TEST_SUITE_P(Callbacks, SimCallbacksOfOthersTest, ::testing::ValuesIn(kCallbackCases), qytest::CaseName());

// Reopening a document that is open brings its window forward; it must not
// lose, duplicate or corrupt windows while other threads read them.
TEST_F(SimCallbacksTest, TitlesReadOnWorkersWhileDocumentsOpen) {
    auto app = desktop().launch(editorSpec());
    const std::vector<std::string> names{"a.txt", "b.txt", "c.txt", "d.txt"};
    const int rounds = 400;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> strange{0};
    std::atomic<int> readersStarted{0};
    // The first document is open before the readers start, so every pass reads.
    desktop().openDocument("/docs/" + names[0], kEditor);
    auto reader = [&] {
        const std::set<std::string> known(names.begin(), names.end());
        ++readersStarted;
        while (!done.load()) {
            Value windows;
            if (ax::copyAttributeValue(app->element(), "AXWindows", &windows) != ax::kAXErrorSuccess) continue;
            for (const auto& w : *windows.array()) {
                Value title;
                auto code = ax::copyAttributeValue(w.element(), "AXTitle", &title);
                if (code == ax::kAXErrorInvalidUIElement) continue;  // closed meanwhile
                if (code != ax::kAXErrorSuccess || !title.string() || !known.count(*title.string())) ++strange;
                ++reads;
            }
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
    std::thread opener([&] {
        // Begin only once every reader is reading, so that the two overlap.
        while (readersStarted.load() < 3) std::this_thread::yield();
        for (int round = 0; round < rounds; ++round) {
            const std::string& name = names[std::size_t(round * 7 % 4)];
            desktop().openDocument("/docs/" + name, kEditor);
            if (round % 5 == 0) {
                auto front = app->mainWindow();
                if (front) front->setMinimized(true);  // reopened later: brought back
            }
            if (round % 11 == 0) {
                auto windows = app->windows();
                if (windows.size() > 1) windows.back()->close();  // opened anew later
            }
        }
        done = true;
    });
    opener.join();
    for (auto& r : readers) r.join();

    EXPECT_EQ(strange.load(), 0);
    EXPECT_GT(reads.load(), 0);
    // Each document once at most, every window open, and the last one opened in front.
    std::set<std::string> seen;
    for (const auto& w : app->windows()) {
        EXPECT_TRUE(w->isOpen());
        EXPECT_TRUE(seen.insert(w->title()).second) << "two windows for " << w->title();
    }
    const std::string& last = names[std::size_t((rounds - 1) * 7 % 4)];
    ASSERT_FALSE(app->windows().empty());
    EXPECT_EQ(app->windows().front()->title(), last);
    EXPECT_FALSE(app->windows().front()->isMinimized());
}

TEST_F(SimCallbacksTest, WorkspaceNoticesReachOnlyHandlersRegisteredBeforeTheChange) {
    std::vector<std::string> early, late, removed;
    auto namesOf = [](std::vector<std::string>* into) {
        return [into](const RunningApplicationsChange& c) {
            for (const auto& a : c.newApplications) into->push_back("+" + a->localizedName().value_or(""));
            for (const auto& a : c.oldApplications) into->push_back("-" + a->localizedName().value_or(""));
        };
    };
    int earlyToken = workspace::addRunningApplicationsObserver(namesOf(&early));
    int removedToken = workspace::addRunningApplicationsObserver(namesOf(&removed));
    ApplicationSpec first = editorSpec();
    first.name = "First";
    auto firstApp = desktop().launch(first);  // queued before `late` registers
    int lateToken = workspace::addRunningApplicationsObserver(namesOf(&late));
    workspace::removeRunningApplicationsObserver(removedToken);  // before delivery: gets nothing
    ApplicationSpec second = editorSpec();
    second.name = "Second";
    desktop().launch(second);
    desktop().terminate(firstApp);
    RunLoop::main().runUntil([&] { return early.size() == 3; }, 1.0);
    RunLoop::main().runFor(0.5);

    EXPECT_EQ(early, (std::vector<std::string>{"+First", "+Second", "-First"}));
    EXPECT_EQ(late, (std::vector<std::string>{"+Second", "-First"}));
    EXPECT_TRUE(removed.empty());
    workspace::removeRunningApplicationsObserver(earlyToken);
    workspace::removeRunningApplicationsObserver(lateToken);
}

}  // namespace
