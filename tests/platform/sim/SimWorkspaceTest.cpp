// The simulated workspace: launch and termination notices on the main loop,
// launches from the system (delays, polls, bringing forward), documents
// opened on request, activation and the journal.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ax/AX.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/workspace/Workspace.h"
#include "support/CaseName.h"
#include "support/SimTest.h"

using namespace platform;
using platform::sim::ApplicationSpec;

namespace {

// Drives launches, terminations, document openings and activations, then checks both the state and
// the notices that follow. State changes show up in direct reads, while notices wait until the
// main run loop runs and then land in the vectors kept here. Launch delays pass in virtual time,
// through sleepFor or the run loop, and poll counts are used up by reads. A test that looks at
// changes must therefore call observeChanges before it launches anything, and run the loop before
// it expects an entry.
class SimWorkspaceTest : public qytest::SimTest {
protected:
    // The handlers capture this fixture, so they have to be unregistered before it is destroyed.
    void TearDown() override {
        for (int token : tokens_) workspace::removeRunningApplicationsObserver(token);
    }
    void observeChanges() {
        tokens_.push_back(workspace::addRunningApplicationsObserver([this](const RunningApplicationsChange& c) {
            // Both vectors grow together, so index i in one describes the same notice as index i
            // in the other.
            changes.push_back(c);
            changeOnMainThread.push_back(Thread::isMainThread());
        }));
    }
    static ApplicationSpec editor() {
        ApplicationSpec spec;
        spec.name = "Editor";
        spec.bundleIdentifier = "org.example.editor";
        spec.bundlePath = "/usr/share/applications/org.example.editor.desktop";
        spec.executablePath = "/usr/bin/editor";
        spec.documentTypes.extensions = {"txt"};
        return spec;
    }
    std::vector<RunningApplicationsChange> changes;
    std::vector<bool> changeOnMainThread;

private:
    std::vector<int> tokens_;
};

TEST_F(SimWorkspaceTest, LaunchAndTerminationNoticesArriveOnlyWhileTheMainLoopRuns) {
    observeChanges();
    auto first = desktop().launch(editor());
    auto second = desktop().launch(editor());  // two instances of one identifier
    ApplicationSpec anonymous;
    anonymous.name = "tool";
    auto third = desktop().launch(anonymous);
    EXPECT_FALSE(third->bundleIdentifier());
    EXPECT_NE(first->processIdentifier(), second->processIdentifier());
    // Three launches have happened, but the loop has not run, so the notices are still waiting.
    EXPECT_TRUE(changes.empty());

    auto running = workspace::runningApplications();
    ASSERT_EQ(running.size(), 3u);
    EXPECT_EQ(running[0], first);  // the same object for as long as it runs
    EXPECT_EQ(workspace::runningApplication(second->processIdentifier()), second);

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return changes.size() == 3; }, 1.0));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(changes[i].kind, RunningApplicationsChange::Kind::Insertion);
        ASSERT_EQ(changes[i].newApplications.size(), 1u);
        EXPECT_TRUE(changeOnMainThread[i]);
    }
    EXPECT_EQ(changes[1].newApplications[0], second);

    desktop().terminate(first);
    // Termination takes effect at once, in the object and in the running list. Its notice still
    // needs the loop, as with launches.
    EXPECT_TRUE(first->isTerminated());
    EXPECT_EQ(workspace::runningApplications().size(), 2u);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return changes.size() == 4; }, 1.0));
    EXPECT_EQ(changes[3].kind, RunningApplicationsChange::Kind::Removal);
    EXPECT_EQ(changes[3].oldApplications, (std::vector<RunningApplicationRef>{first}));
    // The index is the place the application held before it was removed: first was launched first,
    // so 0.
    EXPECT_EQ(changes[3].indexes, (std::vector<std::size_t>{0}));
}

// One way for a launch to stay out of sight for a while, by virtual seconds or by reads. A row
// needs hiddenReads equal to polls, and a waitFirst that covers the delay, or the expectations
// will not match the launch it sets up.
struct SystemLaunchCase {
    const char* name;
    Seconds delay;
    int polls;
    int hiddenReads;    // reads of the running list that do not show it yet
    Seconds waitFirst;  // virtual time let pass before the first read
};

class SimSystemLaunchTest : public SimWorkspaceTest, public ::testing::WithParamInterface<SystemLaunchCase> {};

TEST_P(SimSystemLaunchTest, WaitsForItsDelayAndPolls) {
    const SystemLaunchCase& c = GetParam();
    auto spec = editor();
    spec.launchDelay = c.delay;
    spec.launchPolls = c.polls;
    desktop().installApplication(spec);

    RunningApplicationRef launched;
    LaunchError error;
    // The launch is accepted even when the application cannot be seen yet. In that case the call
    // succeeds and launched stays null.
    ASSERT_TRUE(workspace::launchApplication("file:///usr/bin/editor", {}, &launched, &error));
    EXPECT_EQ(launched != nullptr, c.delay == 0 && c.polls == 0);
    if (c.delay > 0) {
        // This read falls before the delay is over. Without the sleep after it, virtual time would
        // not move and the application would stay absent.
        EXPECT_TRUE(workspace::runningApplications().empty());
        sleepFor(c.waitFirst);
    }
    // Reading the list is what uses up the polls. With polls at 3, three reads come back empty and
    // the fourth, below, shows the application.
    for (int i = 0; i < c.hiddenReads; ++i) EXPECT_TRUE(workspace::runningApplications().empty()) << i;
    auto running = workspace::runningApplications();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0]->bundleIdentifier(), spec.bundleIdentifier);
    EXPECT_TRUE(running[0]->isActive());
}

INSTANTIATE_TEST_SUITE_P(Launches, SimSystemLaunchTest,
                         ::testing::Values(SystemLaunchCase{"AtOnce", 0, 0, 0, 0},
                                           SystemLaunchCase{"AfterThreePolls", 0, 3, 3, 0},
                                           SystemLaunchCase{"AfterTwoSeconds", 2.0, 0, 0, 2.0}),
                         qytest::CaseName());

TEST_F(SimWorkspaceTest, SystemLaunchBringsARunningOneForward) {
    desktop().installApplication(editor());
    ASSERT_TRUE(workspace::launchApplication("file:///usr/bin/editor", {}));
    ASSERT_EQ(workspace::runningApplications().size(), 1u);

    // A second launch brings the running one forward instead of starting another.
    desktop().clearJournal();
    auto other = desktop().launch(ApplicationSpec{"Other"});
    // Another application has to be in front first, or the second launch would have nothing to
    // bring the editor ahead of.
    other->setFrontmost();
    RunningApplicationRef again;
    ASSERT_TRUE(workspace::launchApplication("/usr/share/applications/org.example.editor.desktop", {}, &again));
    // The two are the editor and Other. The desktop file path found the instance that was started
    // by its executable path.
    EXPECT_EQ(workspace::runningApplications().size(), 2u);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isActive());
    EXPECT_EQ(workspace::frontmostApplication(), again);

    LaunchError error;
    EXPECT_FALSE(workspace::launchApplication("/usr/bin/missing", {}, nullptr, &error));
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(desktop().journal("launch").size(), 2u);
}

TEST_F(SimWorkspaceTest, ADelayedLaunchIsAnnouncedWhileTheMainLoopRunsAndItsWindowsFollowTheirPolls) {
    observeChanges();
    auto spec = editor();
    spec.launchDelay = 2.0;
    sim::WindowSpec window;
    window.title = "Start";
    spec.windows = {window};
    spec.windowsPolls = 2;
    desktop().installApplication(spec);

    Seconds t0 = Clock::now();
    workspace::openApplication(*spec.bundlePath, {}, nullptr);
    // Nobody polls: the main loop alone carries the launch out at its time.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !changes.empty(); }, 10.0));
    // The loop stops as soon as the notice arrives, so the clock shows exactly the launch delay
    // and not the 10 second limit.
    EXPECT_DOUBLE_EQ(Clock::now() - t0, 2.0);
    ASSERT_EQ(changes[0].newApplications.size(), 1u);
    auto app = changes[0].newApplications[0];

    auto element = ax::createApplication(app->processIdentifier());
    std::vector<std::size_t> counts;
    // Each read of AXWindows uses one of the two windowsPolls: the first two show no window and
    // the third shows "Start".
    for (int i = 0; i < 3; ++i) {
        Value windows;
        ASSERT_EQ(ax::copyAttributeValue(element, "AXWindows", &windows), ax::kAXErrorSuccess);
        counts.push_back(windows.array()->size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 1}));
}

TEST_F(SimWorkspaceTest, OpenFileOpensADocumentWindowLaunchingTheApplicationFirst) {
    auto spec = editor();
    spec.launchDelay = 1.0;
    spec.documentDelay = 0.5;
    desktop().installApplication(spec);

    // The request succeeds although the editor is not running. It launches after 1.0 seconds and
    // the document follows 0.5 later, so the window is due at 1.5.
    ASSERT_TRUE(workspace::openFile("/home/u/My Notes.txt", std::string("org.example.editor")));
    EXPECT_FALSE(workspace::openFile("/home/u/a.txt", std::string("org.example.unknown")));
    sleepFor(1.0);
    auto app = desktop().applicationWithBundleId("org.example.editor");
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->windows().empty());
    sleepFor(0.5);
    desktop().settle();
    ASSERT_EQ(app->windows().size(), 1u);
    auto window = app->windows()[0];
    EXPECT_EQ(window->title(), "My Notes.txt");
    // The title is the plain file name, while the document is a file URL with its space written as
    // %20.
    EXPECT_EQ(window->document(), std::optional<std::string>("file:///home/u/My%20Notes.txt"));

    // Opening it again brings the same window forward; another file opens a second window in front.
    app->addWindow("Scratch");
    workspace::openFile("/home/u/Other.txt", std::string("org.example.editor"));
    workspace::openFile("/home/u/My Notes.txt", std::string("org.example.editor"));
    sleepFor(0.5);
    desktop().settle();
    // Three windows, not four, because My Notes.txt reused its own. Requested last, it stands in
    // front of Other.txt, with Scratch behind both.
    ASSERT_EQ(app->windows().size(), 3u);
    EXPECT_EQ(app->windows()[0], window);
    EXPECT_EQ(app->windows()[1]->title(), "Other.txt");
    // The refused request for the unknown identifier is journaled too, which makes four with the
    // three accepted ones.
    EXPECT_EQ(desktop().journal("openFile").size(), 4u);
}

TEST_F(SimWorkspaceTest, TheJournalKeepsActivationsAndWritesInOrderWithTheirVirtualTimes) {
    auto app = desktop().launch(editor());
    auto w1 = app->addWindow("One");
    auto w2 = app->addWindow("Two");
    desktop().clearJournal();

    Seconds t0 = Clock::now();
    for (const auto& w : {w1, w2}) {
        app->activate(ActivateIgnoringOtherApps);
        ax::setAttributeValue(w->element(), "AXPosition", AXValue::ofPoint({0, 0}));
        sleepFor(0.1);
        ax::setAttributeValue(w->element(), "AXSize", AXValue::ofSize({10, 10}));
    }
    app->hide();
    auto journal = desktop().journal();
    std::vector<std::string> calls;
    // An entry with no detail is shown by its target, which is how hide comes out as
    // "hide:Editor".
    for (const auto& e : journal) calls.push_back(e.call + ":" + (e.detail.empty() ? e.target : e.detail));
    EXPECT_EQ(calls, (std::vector<std::string>{"activate:ignoringOtherApps", "setAttributeValue:AXPosition",
                                               "setAttributeValue:AXSize", "activate:ignoringOtherApps",
                                               "setAttributeValue:AXPosition", "setAttributeValue:AXSize",
                                               "hide:Editor"}));
    // Each pass adds three entries and sleeps 0.1 between its two writes. Entry 1 is the first
    // position at t0, entry 2 the first size at t0 + 0.1, and entry 5 the second size at t0 + 0.2.
    EXPECT_DOUBLE_EQ(journal[1].time, t0);
    EXPECT_DOUBLE_EQ(journal[2].time, t0 + 0.1);
    EXPECT_DOUBLE_EQ(journal[5].time, t0 + 0.2);
    EXPECT_TRUE(app->isHidden());
    // Entry 4 is the position write of the second pass, so its target is the second window, given
    // by title.
    EXPECT_EQ(journal[4].target, "Two");
}

TEST_F(SimWorkspaceTest, BundleLookupsAnswerForInstalledApplications) {
    auto spec = editor();
    desktop().installApplication(spec);
    EXPECT_EQ(workspace::pathForApplication("org.example.editor"), spec.bundlePath);
    // Identifiers are matched with regard to case: a capital E is enough to find nothing.
    EXPECT_FALSE(workspace::pathForApplication("org.example.Editor"));
    EXPECT_EQ(workspace::bundleIdentifierForPath(*spec.bundlePath), spec.bundleIdentifier);
    EXPECT_EQ(workspace::applicationNameForPath(*spec.bundlePath), std::optional<std::string>("Editor"));
    auto types = workspace::documentTypes(*spec.bundlePath);
    ASSERT_TRUE(types);
    EXPECT_EQ(types->extensions, spec.documentTypes.extensions);
    EXPECT_TRUE(workspace::iconForFile("/home/u/whatever.txt"));
    EXPECT_EQ(workspace::wellKnown().fileManager, "com.apple.finder");
    EXPECT_EQ(workspace::wellKnown().terminal, "com.googlecode.iterm2");
    EXPECT_FALSE(workspace::currentApplication()->isTerminated());
    auto running = workspace::runningApplications();
    // The program itself can be asked for and counts as running, yet the simulated list leaves it
    // out.
    EXPECT_TRUE(std::find(running.begin(), running.end(), workspace::currentApplication()) == running.end());
}

}  // namespace
