// The platform calls that both desktops answer, run against the simulated
// desktop and against X11, so that the simulated one stays true to a real
// one. Where the two must differ the case says why.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "E2E.h"
#include "ManagerEnd.h"
#include "platform/Platform.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScriptable.h"
#include "platform/script/Script.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"

using namespace platform;
using namespace platform::ax;

namespace {

// Runs one set of checks against two implementations of the platform interface, so a difference
// between the simulated and the X11 desktop shows as a failure under one of the two names. The
// test body speaks to the platform calls directly and leaves what differs by desktop, such as
// starting, closing and ending applications, to a desk object chosen from the test's parameter.
// Set-up picks the desk, installs its backend and opens one subject window, in that order, since
// the elements come from the installed backend. What the desk opens is handed over as a process id
// with its application and window elements, and the checks compare later answers with these.
// Changes that may arrive late are polled for, while attribute writes are read back at once.
struct Subject {
    // Tells two instances of one application apart, which the bundle identifier cannot: two xterms
    // share theirs but not this.
    pid_t pid = 0;
    AXUIElementRef app;
    // Stays null when the desktop gave no window. The desk does not stop for that, so a test has
    // to check it before use.
    AXUIElementRef window;
    std::string title;
};

// The operations a test needs that the platform interface does not offer in the same way on both
// desktops. A desk also answers what its desktop can do, so a test can expect a refusal or leave a
// step out without asking which desktop it is on.
class Desk {
public:
    virtual ~Desk() = default;
    // Asked before install(). When it is false the case is skipped and no other call is made on
    // the desk.
    virtual bool available() = 0;
    virtual void install() = 0;
    // A running application with one standard window of that title.
    virtual Subject open(const std::string& title) = 0;
    // Another application (not an instance of the subject's) with one window.
    virtual Subject openOther() = 0;
    // Closes the subject's window, as its user would.
    virtual void close(const Subject& s) = 0;
    // Ends the subject's application.
    virtual void quit(const Subject& s) = 0;
    // How far a size read back may be from the size written: xterm sizes
    // itself in character cells; the simulated desktop takes any size.
    virtual double sizeStep(const Subject& s) = 0;
    // The bundle identifiers of an installed application that opens text
    // files and of the file manager; "" when there is none.
    virtual std::string documentEditor() = 0;
    virtual std::string fileManager() = 0;
    // Ends every running instance of an application.
    virtual void quitAll(const std::string& bundleId) = 0;
    // A program that no desktop entry describes ("xcalc", "xeyes"), run
    // from /usr/bin, with one window.
    virtual Subject openProgram(const std::string& program) = 0;
    // The path of an application that is there but cannot start.
    virtual std::string brokenApplication() = 0;
    // Another copy of this program, running on this desktop with the same
    // data folder; its pid, 0 when none could be started.
    virtual pid_t startCopy() = 0;
    // Why the desktop cannot do that by its nature (its window manager's), or empty.
    virtual std::string cannot(e2e::Ability) { return {}; }
    // Ends the window manager for good (the simulated desktop withdraws its
    // trust); false when there was none to end.
    virtual bool endWindowManager() = 0;
    // The path of an installed program that does not run, as a launch takes it.
    virtual std::string notRunningProgram() = 0;
};

// Plays the user and the installed system by changing the shared simulated desktop directly. The
// names, identifiers and paths it fills in are those the tests look for on X11 too, so one
// expectation serves both.
class SimDesk final : public Desk {
public:
    bool available() override { return true; }
    // The simulated desktop is one shared object, so it is emptied before it is installed. Without
    // the reset, applications launched by an earlier case would show up in the lists and counts of
    // the next one.
    void install() override {
        sim::SimDesktop::shared().reset();
        sim::SimDesktop::shared().install();
    }
    // Each call launches a new instance, even for the same identifier, so opening "conformance"
    // and then "second" gives two processes of one application.
    Subject open(const std::string& title) override {
        sim::ApplicationSpec spec;
        spec.name = "Terminal";
        // The workspace test expects exactly this identifier for a terminal on either desktop, and
        // the launch test asks for the application's path by it.
        spec.bundleIdentifier = "debian-xterm";
        spec.bundlePath = "/usr/share/applications/debian-xterm.desktop";
        auto app = sim::SimDesktop::shared().launch(spec);
        auto window = app->addWindow(title, Rect{40, 40, 500, 300});
        apps_.push_back(app);
        windows_.push_back(window);
        return Subject{app->processIdentifier(), app->element(), window->element(), title};
    }
    // The identifier differs from the terminal's, so activating one of the two is a change of
    // application and not just of window.
    Subject openOther() override {
        sim::ApplicationSpec spec;
        spec.name = "Other";
        spec.bundleIdentifier = "quillary-e2e-other";
        auto app = sim::SimDesktop::shared().launch(spec);
        // Starts at x 700, while the subject's window spans 40 to 540, so the two do not overlap.
        auto window = app->addWindow("other", Rect{700, 40, 200, 200});
        apps_.push_back(app);
        windows_.push_back(window);
        return Subject{app->processIdentifier(), app->element(), window->element(), "other"};
    }
    // Finds the window by element equality and closes that window alone. The application is not
    // terminated here.
    void close(const Subject& s) override {
        for (auto& w : windows_)
            if (elementsEqual(w->element(), s.window)) w->close();
    }
    // Matched by process id because several instances can carry the same identifier, and the
    // others have to run on.
    void quit(const Subject& s) override {
        for (auto& a : apps_)
            if (a->processIdentifier() == s.pid) sim::SimDesktop::shared().terminate(a);
    }
    // Zero makes the size comparison exact: a width written as 640 has to read back as 640.
    double sizeStep(const Subject&) override { return 0; }
    // Asking also installs the application on the simulated desktop without launching it, so the
    // first document opened with it has to start it.
    std::string documentEditor() override {
        sim::ApplicationSpec spec;
        spec.name = "Mousepad";
        spec.bundleIdentifier = "org.xfce.mousepad";
        spec.bundlePath = "/usr/share/applications/org.xfce.mousepad.desktop";
        sim::SimDesktop::shared().installApplication(spec);
        return *spec.bundleIdentifier;
    }
    std::string fileManager() override {
        sim::ApplicationSpec spec;
        spec.name = "Thunar";
        spec.bundleIdentifier = "thunar";
        spec.bundlePath = "/usr/share/applications/thunar.desktop";
        sim::SimDesktop::shared().installApplication(spec);
        return *spec.bundleIdentifier;
    }
    void quitAll(const std::string& bundleId) override {
        // The identifier in a specification is optional, and an empty one compares unequal to a
        // string, so applications without one are left running.
        for (const auto& a : sim::SimDesktop::shared().applications())
            if (a->spec().bundleIdentifier == bundleId) sim::SimDesktop::shared().terminate(a);
    }
    // Leaves bundlePath unset, which is how the simulated desktop stands for a program without a
    // desktop entry. Such a program is known by its executable path alone.
    Subject openProgram(const std::string& program) override {
        sim::ApplicationSpec spec;
        spec.name = program;
        spec.executablePath = "/usr/bin/" + program;
        // Derived by the same function the identifier test compares with, so the value depends on
        // the path and is equal for two runs of xcalc.
        spec.bundleIdentifier = workspace::programIdentifier(*spec.executablePath);
        auto app = sim::SimDesktop::shared().launch(spec);
        // Covers 300 to 500 across and 300 to 500 down, so it overlaps the subject's window, which
        // reaches to 540 and 340.
        auto window = app->addWindow(program, Rect{300, 300, 200, 200});
        apps_.push_back(app);
        windows_.push_back(window);
        return Subject{app->processIdentifier(), app->element(), window->element(), program};
    }
    std::string brokenApplication() override {
        sim::ApplicationSpec spec;
        spec.name = "Broken";
        spec.executablePath = "/opt/broken/broken";
        // The application is installed, so a lookup of its path can find it, but a launch of it is
        // to fail. That separates this case from a path where nothing is installed.
        spec.launchFails = true;
        sim::SimDesktop::shared().installApplication(spec);
        return *spec.executablePath;
    }
    // Stands in for a second process by launching an application under the program's own bundle
    // identifier. It has no window, and it is never 0, so the test that uses it does not skip on
    // this desktop.
    pid_t startCopy() override {
        sim::ApplicationSpec spec;
        spec.name = "Quillary";
        spec.bundleIdentifier = kBundleIdentifier;
        spec.executablePath = "/usr/bin/quillary";
        spec.policy = ActivationPolicy::Accessory;
        auto app = sim::SimDesktop::shared().launch(spec);
        apps_.push_back(app);
        return app->processIdentifier();
    }
    bool endWindowManager() override {
        // Losing trust is what the tests watch for through isProcessTrusted(), so this has the
        // visible effect that the end of a window manager has on X11.
        sim::SimDesktop::shared().setTrusted(false);
        return true;
    }
    // Installs without launching, so a later launch has to start a new process and cannot reach a
    // running one.
    std::string notRunningProgram() override {
        sim::ApplicationSpec spec;
        spec.name = "xlogo";
        spec.executablePath = "/usr/bin/xlogo";
        spec.bundleIdentifier = workspace::programIdentifier(*spec.executablePath);
        sim::SimDesktop::shared().installApplication(spec);
        return *spec.executablePath;
    }

private:
    // Kept so that close() and quit() can find the object behind a subject, which itself carries
    // only a process id and elements.
    std::vector<sim::SimApplicationRef> apps_;
    std::vector<sim::SimWindowRef> windows_;
};

// Works with real client processes on an X display. What it does takes effect in other processes,
// so it waits where a later step needs the result and otherwise leaves the waiting to the test.
class X11Desk final : public Desk {
public:
    bool available() override { return e2e::x11Backend() != nullptr; }
    void install() override { e2e::installX11(); }
    // Waits for the window before asking for the window list, because the process id exists well
    // before xterm has mapped anything. A missing window is recorded as a failure here, and the
    // null element then ends the case in SetUp.
    Subject open(const std::string& title) override {
        auto client = std::make_unique<e2e::Client>(e2e::xtermArgs(title));
        uint32_t window = client->waitForWindow();
        EXPECT_NE(window, 0u) << "xterm showed no window";
        Subject s{client->pid(), createApplication(client->pid()), nullptr, title};
        Value windows;
        // All three conditions guard the front() call: the read may fail, answer with something
        // that is no array, or answer with an empty array.
        if (copyAttributeValue(s.app, "AXWindows", &windows) == kAXErrorSuccess && windows.array() &&
            !windows.array()->empty())
            s.window = windows.array()->front().element();
        // Moved only after the process id has been read, since the local pointer is empty from
        // here on. The desk keeps the client so that close() and quit() can end it later.
        clients_.push_back(std::move(client));
        return s;
    }
    Subject openOther() override {
        // An xterm of a class no entry names: an application of its own, and
        // one that takes the focus (xclock does not).
        auto args = e2e::xtermArgs("other");
        // Goes in behind the first argument, which is the program itself, and ahead of the
        // remaining ones.
        args.insert(args.begin() + 1, {"-class", "QuillaryOther"});
        auto client = std::make_unique<e2e::Client>(args);
        EXPECT_NE(client->waitForWindow(), 0u) << "xterm showed no window";
        Subject s{client->pid(), createApplication(client->pid()), nullptr, "other"};
        Value main;
        // The window is taken from the main window attribute. If the read fails the element stays
        // null, and the tests that use this window assert on it.
        if (copyAttributeValue(s.app, "AXMainWindow", &main) == kAXErrorSuccess) s.window = main.element();
        clients_.push_back(std::move(client));
        return s;
    }
    // Ends the whole client, since an xterm and its single window go together. Afterwards it waits
    // until the old element answers as invalid, so a caller does not read a window that is still
    // on its way out.
    void close(const Subject& s) override {
        for (auto& c : clients_)
            if (c->pid() == s.pid) c->kill();
        e2e::eventually([&] {
            Value v;
            return copyAttributeValue(s.window, "AXTitle", &v) == kAXErrorInvalidUIElement;
        });
    }
    // Does not wait for the application to leave the running list. The test that uses it polls for
    // the removal itself.
    void quit(const Subject& s) override {
        for (auto& c : clients_)
            if (c->pid() == s.pid) c->kill();
    }
    // Width and height have different cell sizes, and the larger serves as the tolerance for both:
    // with increments of 6 and 13 a read size may be up to 13 off in either direction.
    double sizeStep(const Subject& s) override {
        // xterm keeps its size a whole number of character cells.
        pid_t pid = s.pid;
        // Returns from the first window it meets, as a subject has one. The 0 after the loop is
        // reached when the process has no window.
        for (const auto& w : x11::applicationWindows(x11::Connection::shared(), pid, x11::kSizeHints))
            return std::max(w.widthInc, w.heightInc);
        return 0;
    }
    // Gives the identifier only if the desktop can resolve it to a path. An empty answer makes the
    // document test record a failure and go on with its next case.
    std::string documentEditor() override {
        return workspace::pathForApplication("org.xfce.mousepad") ? "org.xfce.mousepad" : "";
    }
    std::string fileManager() override { return workspace::wellKnown().fileManager; }
    // Asks each matching process to end with SIGTERM and returns without waiting for it. Instances
    // are found through the running list, so this also reaches processes the desk did not start
    // itself.
    void quitAll(const std::string& bundleId) override {
        for (const auto& app : workspace::runningApplications())
            if (app->bundleIdentifier() == bundleId) ::kill(app->processIdentifier(), SIGTERM);
    }
    // Started with no arguments, so the command holds nothing but the path, which is what the
    // identifier of such a program is derived from.
    Subject openProgram(const std::string& program) override {
        auto client = std::make_unique<e2e::Client>(std::vector<std::string>{"/usr/bin/" + program});
        EXPECT_NE(client->waitForWindow(), 0u) << program << " showed no window";
        Subject s{client->pid(), createApplication(client->pid()), nullptr, program};
        Value main;
        if (copyAttributeValue(s.app, "AXMainWindow", &main) == kAXErrorSuccess) s.window = main.element();
        clients_.push_back(std::move(client));
        return s;
    }
    std::string brokenApplication() override {
        // A file that is no program: there, but it cannot be run.
        const char* data = std::getenv("XDG_DATA_HOME");
        std::string path = std::string(data ? data : "/tmp") + "/quillary-e2e-broken";
        // A file created by fopen has no execute permission, so the system refuses to run it
        // although the path exists.
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fputs("not a program\n", f);
            std::fclose(f);
        }
        return path;
    }
    // Answers 0 in three situations. An unbuilt program is silent and lets the test skip; a
    // missing private home or a copy that does not come up also records a failure, which keeps
    // them from passing as a skip.
    pid_t startCopy() override {
        if (e2e::Program::path().empty()) return 0;
        if (!home_.made()) {
            ADD_FAILURE() << "no private home for the other copy";
            return 0;
        }
        // The data folder is this process's own; only the defaults are its.
        copy_ = std::make_unique<e2e::Program>(std::vector<std::string>{"XDG_CONFIG_HOME=" + home_.configHome});
        // The lock on the data folder can be tested only once the other process is up, so the
        // process id is not handed out before that.
        if (!copy_->waitUntilRunning()) {
            ADD_FAILURE() << "the other copy did not start:\n" << copy_->output();
            return 0;
        }
        return copy_->pid();
    }

    std::string cannot(e2e::Ability ability) override { return e2e::cannot(ability); }
    bool endWindowManager() override { return e2e::endWindowManager(); }
    std::string notRunningProgram() override { return "/usr/bin/xlogo"; }

private:
    std::vector<std::unique_ptr<e2e::Client>> clients_;
    // Declared ahead of copy_ because members are destroyed in reverse order: the other copy goes
    // first and its home directory after it.
    e2e::ProgramHome home_;
    std::unique_ptr<e2e::Program> copy_;
};

// Any name other than "sim" gives the X11 desk, so a further desktop needs a branch of its own
// here as well as a value in the instantiation.
std::shared_ptr<Desk> deskNamed(const std::string& name) {
    if (name == "sim") return std::make_shared<SimDesk>();
    return std::make_shared<X11Desk>();
}

// The parameter is the desktop's name. A new desk and a new subject are made for each case, so a
// test may close, minimise or end what it was given.
class Conformance : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        desk_ = deskNamed(GetParam());
        // The skip returns from SetUp, so the test body does not run and nothing has been
        // installed or opened. TearDown still runs.
        if (!desk_->available()) GTEST_SKIP() << "no X11 display";
        desk_->install();
        subject_ = desk_->open("conformance");
        ASSERT_TRUE(subject_.window) << "no window element";
    }
    // Puts the X11 backend back whichever desktop the case ran on, so a simulated one does not
    // stay installed after its case.
    void TearDown() override { e2e::installX11(); }

    // A wrong code is recorded with the attribute's name, but the test goes on with an empty
    // value. Callers that follow a pointer from the result therefore assert on it first.
    Value read(const AXUIElementRef& e, const std::string& attribute, AXErrorCode expected = kAXErrorSuccess) {
        Value v;
        EXPECT_EQ(copyAttributeValue(e, attribute, &v), expected) << attribute;
        return v;
    }

    std::shared_ptr<Desk> desk_;
    Subject subject_;
};

// Checks that the ways to reach the window agree: the window list, the main window attribute and
// the element from the desk must be equal, and the window must lead back to the process that owns
// it.
TEST_P(Conformance, RolesTitleAndWindowListOfAnApplication) {
    struct Case {
        AXUIElementRef element;
        const char* attribute;
        Value expected;
    } cases[] = {
        {subject_.app, "AXRole", "AXApplication"},
        {subject_.window, "AXRole", "AXWindow"},
        {subject_.window, "AXSubrole", "AXStandardWindow"},
        {subject_.window, "AXTitle", "conformance"},
        {subject_.window, "AXMinimized", false},
        {subject_.window, "AXFullScreen", false},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.element, c.attribute), c.expected) << c.attribute;

    Value windows = read(subject_.app, "AXWindows");
    ASSERT_TRUE(windows.array());
    // Exactly one, so a helper or hidden window of the client that slipped into the list would be
    // noticed.
    ASSERT_EQ(windows.array()->size(), 1u);
    EXPECT_TRUE(elementsEqual(windows.array()->front().element(), subject_.window));
    EXPECT_TRUE(elementsEqual(read(subject_.app, "AXMainWindow").element(), subject_.window));
    pid_t pid = 0;
    EXPECT_EQ(getPid(subject_.window, &pid), kAXErrorSuccess);
    EXPECT_EQ(pid, subject_.pid);
    Value close = read(subject_.window, "AXCloseButton");
    ASSERT_TRUE(close.element());
    EXPECT_EQ(read(close.element(), "AXSubrole"), Value("AXCloseButton"));
}

// Branches on what the window manager can do. One that does not place windows has to refuse both
// writes; otherwise position is compared exactly and size within the desk's step.
TEST_P(Conformance, FrameWritesReadBack) {
    const Point position{210, 130};
    const Size size{640, 420};
    if (auto why = desk_->cannot(e2e::Ability::Place); !why.empty()) {
        // A write the manager does not carry out is an error, not a success.
        EXPECT_EQ(setAttributeValue(subject_.window, "AXPosition", AXValue::ofPoint(position)), kAXErrorCannotComplete)
            << why;
        EXPECT_EQ(setAttributeValue(subject_.window, "AXSize", AXValue::ofSize(size)), kAXErrorCannotComplete) << why;
        return;
    }
    ASSERT_EQ(setAttributeValue(subject_.window, "AXPosition", AXValue::ofPoint(position)), kAXErrorSuccess);
    ASSERT_EQ(setAttributeValue(subject_.window, "AXSize", AXValue::ofSize(size)), kAXErrorSuccess);
    // The two values are kept in variables because p and s are pointers got from them and are used
    // to the end of the test.
    Value pv = read(subject_.window, "AXPosition"), sv = read(subject_.window, "AXSize");
    const AXValue* p = pv.axValue();
    const AXValue* s = sv.axValue();
    ASSERT_TRUE(p && s);
    EXPECT_EQ(p->point, position);
    double step = desk_->sizeStep(subject_);
    // Each dimension is held to the step by itself. With a step of 13, a width of 640 may read
    // back as anything from 627 to 653.
    EXPECT_LE(std::fabs(s->size.width - size.width), step);
    EXPECT_LE(std::fabs(s->size.height - size.height), step);
    if (step == 0) {
        EXPECT_EQ(s->size, size);
    }
}

// Reads directly after each write without polling, so a write must not report success before the
// new state can be read.
TEST_P(Conformance, BooleanStatesWriteAndReadBack) {
    for (const char* attribute : {"AXMinimized", "AXFullScreen"}) {
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses, not text.
        if (auto why = desk_->cannot(e2e::Ability::Minimise); !why.empty() && attribute == std::string("AXMinimized")) {
            e2e::leaveOut("AXMinimized", why);
            continue;
        }
        // True comes first, so that there is a change to see, and false last, so that the window
        // is back to normal before the next attribute is tried.
        for (bool state : {true, false}) {
            ASSERT_EQ(setAttributeValue(subject_.window, attribute, state), kAXErrorSuccess) << attribute;
            EXPECT_EQ(read(subject_.window, attribute), Value(state)) << attribute << " " << state;
        }
    }
}

// Separates a value of the wrong kind, which is an illegal argument, from a name the window does
// not know, which is unsupported. A caller can tell from the code which of the two it got wrong.
TEST_P(Conformance, ErrorCodesOfBadRequests) {
    struct Case {
        const char* attribute;
        Value value;
        AXErrorCode expected;
    } writes[] = {
        {"AXPosition", "not a point", kAXErrorIllegalArgument},
        {"AXSize", AXValue::ofPoint({1, 2}), kAXErrorIllegalArgument},
    };
    for (const auto& w : writes)
        EXPECT_EQ(setAttributeValue(subject_.window, w.attribute, w.value), w.expected) << w.attribute;
    read(subject_.window, "AXNoSuchAttribute", kAXErrorAttributeUnsupported);
    bool settable = false;
    EXPECT_EQ(isAttributeSettable(subject_.window, "AXPosition", &settable), kAXErrorSuccess);
    EXPECT_TRUE(settable);
}

// Covers both ways to learn that a window is gone: the notice to an observer and the error from a
// kept element. The element itself stays usable as a handle and answers with the invalid code.
TEST_P(Conformance, AVanishedWindowAnswersInvalidElement) {
    // Shared with the callback by value, so the counter lives for as long as the observer holds
    // the callback.
    auto observerFired = std::make_shared<int>(0);
    AXObserverRef observer;
    ASSERT_EQ(observerCreate(subject_.pid,
                             [observerFired](const AXObserverRef&, const AXUIElementRef&, const std::string& n, void*) {
                                 if (n == "AXUIElementDestroyed") ++*observerFired;
                             },
                             &observer),
              kAXErrorSuccess);
    // An observer delivers through its run loop source, so the source has to be on this loop
    // before the window closes for the count to change.
    RunLoop::current().addSource(observerGetRunLoopSource(observer));
    ASSERT_EQ(observerAddNotification(observer, subject_.window, "AXUIElementDestroyed", nullptr), kAXErrorSuccess);
    // The refusal also means the window is registered once, which the count of exactly one notice
    // after closing depends on.
    EXPECT_EQ(observerAddNotification(observer, subject_.window, "AXUIElementDestroyed", nullptr),
              kAXErrorNotificationAlreadyRegistered);

    desk_->close(subject_);
    EXPECT_TRUE(e2e::eventually([&] { return *observerFired > 0; }));
    EXPECT_EQ(*observerFired, 1);
    for (const char* attribute : {"AXTitle", "AXPosition", "AXMinimized"}) read(subject_.window, attribute, kAXErrorInvalidUIElement);
    // Writing is tried as well, because a write that reported success on a vanished window would
    // let a caller believe it had moved it.
    EXPECT_EQ(setAttributeValue(subject_.window, "AXPosition", AXValue::ofPoint({1, 1})), kAXErrorInvalidUIElement);
    RunLoop::current().removeSource(observerGetRunLoopSource(observer));
}

// Holds back one observer's source while a second one proves that the notice was sent. Then the
// first is attached and has to deliver what it missed, on the thread whose loop it was added to.
TEST_P(Conformance, ObserverDeliversMinimiseRestoreAndActivationOnItsOwnThread) {
    if (auto why = desk_->cannot(e2e::Ability::Minimise); !why.empty()) GTEST_SKIP() << why;
    struct Notice {
        std::string name;
        AXUIElementRef element;
        std::thread::id thread;
    };
    // Collects notices in the order they arrive, each with the thread it arrived on, so the thread
    // check can be made over all of them at the end.
    auto seen = std::make_shared<std::vector<Notice>>();
    AXObserverRef observer;
    ASSERT_EQ(observerCreate(subject_.pid,
                             [seen](const AXObserverRef&, const AXUIElementRef& e, const std::string& n, void*) {
                                 seen->push_back({n, e, std::this_thread::get_id()});
                             },
                             &observer),
              kAXErrorSuccess);
    // Registered on the application element, not on the window. The notice still names the window
    // as its element, which is checked further down.
    for (const char* n : {"AXWindowMiniaturized", "AXWindowDeminiaturized", "AXApplicationActivated"})
        ASSERT_EQ(observerAddNotification(observer, subject_.app, n, nullptr), kAXErrorSuccess) << n;
    // Counts by name because other notices, such as an activation, may be mixed in and the total
    // would say nothing.
    auto count = [&](const std::string& name) {
        return std::count_if(seen->begin(), seen->end(), [&](const Notice& x) { return x.name == name; });
    };

    // Another application in front first, so that activating the subject is a change.
    Subject other = desk_->openOther();
    ASSERT_TRUE(other.window);
    RunningApplicationRef otherApp;
    // The lambda keeps the object it finds, so the wait yields the application as well. A window
    // can be up before its application is listed, hence the polling.
    ASSERT_TRUE(e2e::eventually([&] { return (otherApp = workspace::runningApplication(other.pid)) != nullptr; }));
    ASSERT_TRUE(otherApp->activate(ActivateIgnoringOtherApps));
    ASSERT_TRUE(e2e::eventually([&] {
        auto front = workspace::frontmostApplication();
        return front && front->processIdentifier() == other.pid;
    }));

    // Nothing reaches the callback while the source is on no loop: a witness
    // observer on this loop hears the same notice meanwhile.
    auto witnessed = std::make_shared<int>(0);
    AXObserverRef witness;
    ASSERT_EQ(observerCreate(subject_.pid,
                             [witnessed](const AXObserverRef&, const AXUIElementRef&, const std::string&, void*) {
                                 ++*witnessed;
                             },
                             &witness),
              kAXErrorSuccess);
    ASSERT_EQ(observerAddNotification(witness, subject_.app, "AXWindowMiniaturized", nullptr), kAXErrorSuccess);
    RunLoop::current().addSource(observerGetRunLoopSource(witness));
    ASSERT_EQ(setAttributeValue(subject_.window, "AXMinimized", true), kAXErrorSuccess);
    // The wait ends when the witness has heard the notice. Checking the other list without it
    // would prove nothing, since it could be empty simply because the notice had not been sent
    // yet.
    ASSERT_TRUE(e2e::eventually([&] { return *witnessed == 1; }));
    EXPECT_TRUE(seen->empty());
    RunLoop::current().removeSource(observerGetRunLoopSource(witness));
    // Attached after the window was minimised, so the notice counted next is one that was held for
    // the observer in the meantime and not a new one.
    RunLoop::current().addSource(observerGetRunLoopSource(observer));
    ASSERT_TRUE(e2e::eventually([&] { return count("AXWindowMiniaturized") == 1; }));
    // (An activation of the subject from before may come first.)
    for (const auto& n : *seen) {
        if (n.name == "AXWindowMiniaturized") {
            EXPECT_TRUE(elementsEqual(n.element, subject_.window));
        }
    }

    ASSERT_EQ(setAttributeValue(subject_.window, "AXMinimized", false), kAXErrorSuccess);
    ASSERT_TRUE(e2e::eventually([&] { return count("AXWindowDeminiaturized") == 1; }));
    // X11 restores a window by activating it; the simulated desktop raises it
    // in its application only, as the desktop the system was written for does.
    ASSERT_EQ(setAttributeValue(subject_.app, "AXFrontmost", true), kAXErrorSuccess);
    // At least one, not exactly one, since restoring the window may already have activated the
    // application before this write.
    ASSERT_TRUE(e2e::eventually([&] { return count("AXApplicationActivated") >= 1; }));
    // Counted again after the restore and the activation, to catch a minimise notice delivered
    // twice.
    EXPECT_EQ(count("AXWindowMiniaturized"), 1);
    const std::thread::id me = std::this_thread::get_id();
    for (const auto& n : *seen) EXPECT_EQ(n.thread, me) << n.name;
    RunLoop::current().removeSource(observerGetRunLoopSource(observer));
}

// The engine takes a window as shown once raising it succeeded. A window
// that never takes the keyboard focus (xclock: WM_HINTS input False) is
// raised all the same, on both desktops.
TEST_P(Conformance, RaisingAWindowThatTakesNoInputSucceeds) {
    // Opened as a separate application, so raising its window has to work across applications.
    Subject clock = desk_->openProgram("xclock");
    ASSERT_TRUE(clock.window);
    // A window can be brought up by an action or by writing an attribute, and both routes have to
    // report success.
    for (const char* step : {"AXRaise", "AXMain"}) {
        SCOPED_TRACE(step);
        // Done before each route, so the second one does not find the clock already raised by the
        // first.
        ASSERT_EQ(setAttributeValue(subject_.window, "AXMain", true), kAXErrorSuccess);
        const AXErrorCode code = std::string(step) == "AXRaise" ? performAction(clock.window, "AXRaise")
                                                                 : setAttributeValue(clock.window, "AXMain", true);
        EXPECT_EQ(code, kAXErrorSuccess);
        EXPECT_EQ(read(clock.window, "AXMinimized"), Value(false));
    }
}

// Finds the window by its owner's process id, since the on-screen list covers every application
// and the title alone might not be unique.
TEST_P(Conformance, WindowListAndScreens) {
    auto list = windows::copyWindowInfo(WindowListOption::OnScreenOnly);
    ASSERT_TRUE(list);
    // Points at data got from the list, so the list has to stay in scope until the last check on
    // it. Null after the loop means no entry belonged to the subject.
    const Value::Dictionary* entry = nullptr;
    for (const auto& v : *list)
        if (v.find(kCGWindowOwnerPID) && v.find(kCGWindowOwnerPID)->numberAsInteger() == subject_.pid)
            entry = v.dictionary();
    ASSERT_TRUE(entry) << "the window is not in the on-screen list";
    EXPECT_EQ(entry->at(kCGWindowLayer).numberAsInteger(), 0);
    EXPECT_EQ(entry->at(kCGWindowIsOnscreen), Value(true));
    EXPECT_EQ(entry->at(kCGWindowName), Value("conformance"));

    auto screens = windows::screens();
    ASSERT_FALSE(screens.empty());
    // The first screen is taken as the origin of the coordinate space, and the main screen has to
    // be that same one.
    EXPECT_EQ(screens.front().frame.origin, (Point{0, 0}));
    auto main = windows::mainScreen();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->frame, screens.front().frame);
}

// Uses a second instance of the subject's application, so that insertion, removal and lookup have
// to go by process and not by bundle identifier.
TEST_P(Conformance, WorkspaceReportsANewApplicationAndItsEnd) {
    std::vector<pid_t> inserted, removed;
    // An insertion carries its applications in newApplications and a removal in oldApplications,
    // so the kind decides which list is read.
    int token = workspace::addRunningApplicationsObserver([&](const RunningApplicationsChange& change) {
        if (change.kind == RunningApplicationsChange::Kind::Insertion)
            for (const auto& app : change.newApplications) inserted.push_back(app->processIdentifier());
        if (change.kind == RunningApplicationsChange::Kind::Removal)
            for (const auto& app : change.oldApplications) removed.push_back(app->processIdentifier());
    });
    Subject second = desk_->open("second");
    EXPECT_TRUE(e2e::eventually([&] {
        return std::find(inserted.begin(), inserted.end(), second.pid) != inserted.end();
    }));
    auto app = workspace::runningApplication(second.pid);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleIdentifier(), std::optional<std::string>("debian-xterm"));
    // Compares addresses, not contents: looking up the same process twice has to give the same
    // object, which lets a holder see later changes in it.
    EXPECT_TRUE(app.get() == workspace::runningApplication(second.pid).get()) << "one object per application";
    EXPECT_TRUE(removed.empty());

    desk_->quit(second);
    // Compared as a whole list, so a second removal notice or one for the subject would fail as
    // well as a missing one.
    EXPECT_TRUE(e2e::eventually([&] { return removed == std::vector<pid_t>{second.pid}; }));
    // The object held from before outlives the process and reports its end, while a fresh lookup
    // of the same process id finds nothing.
    EXPECT_TRUE(app->isTerminated());
    EXPECT_FALSE(workspace::runningApplication(second.pid));
    EXPECT_TRUE(workspace::runningApplication(subject_.pid)) << "the other instance runs on";
    workspace::removeRunningApplicationsObserver(token);
}

// Puts another application in front and minimises the subject, so both effects of the launch can
// be seen: the window comes back and the application comes to the front.
TEST_P(Conformance, LaunchingAnApplicationWhoseWindowsAreAllMinimisedRestoresItsFrontWindow) {
    if (auto why = desk_->cannot(e2e::Ability::Minimise); !why.empty()) GTEST_SKIP() << why;
    // Polls, because activation is a request and the frontmost application may change some time
    // after it was accepted.
    auto frontmostIs = [](pid_t pid) {
        return e2e::eventually([pid] {
            auto front = workspace::frontmostApplication();
            return front && front->processIdentifier() == pid;
        });
    };
    Subject other = desk_->openOther();
    ASSERT_TRUE(other.window);
    RunningApplicationRef otherApp;
    ASSERT_TRUE(e2e::eventually([&] { return (otherApp = workspace::runningApplication(other.pid)) != nullptr; }));
    ASSERT_TRUE(otherApp->activate(ActivateIgnoringOtherApps));
    ASSERT_TRUE(frontmostIs(other.pid));
    ASSERT_EQ(setAttributeValue(subject_.window, "AXMinimized", true), kAXErrorSuccess);
    auto path = workspace::pathForApplication("debian-xterm");
    ASSERT_TRUE(path);

    RunningApplicationRef launched;
    std::optional<LaunchError> error;
    // The call's own result does not tell whether the launch worked. That is read from the two
    // values it fills in.
    ASSERT_TRUE(e2e::openApplication(*path, &launched, &error));
    EXPECT_FALSE(error) << (error ? error->message : "");
    ASSERT_TRUE(launched);
    // The same process id shows that the launch reached the running terminal; a newly started one
    // would have another.
    EXPECT_EQ(launched->processIdentifier(), subject_.pid) << "a running instance is brought forward";
    EXPECT_TRUE(e2e::eventually([&] {
        Value v;
        return copyAttributeValue(subject_.window, "AXMinimized", &v) == kAXErrorSuccess && v == Value(false);
    })) << "the front window is restored";
    EXPECT_TRUE(frontmostIs(subject_.pid));
    EXPECT_EQ(read(other.window, "AXMinimized"), Value(false));
}

// Opens a document, puts its window out of sight, opens it again and counts the windows titled
// with its name. One after the second request means the existing window was reused.
TEST_P(Conformance, ReopeningAnOpenDocumentLeavesOneWindow) {
    char folder[] = "/tmp/quillary-reopen.XXXXXX";
    // mkdtemp overwrites the six X characters in place, so the array has to be writable and holds
    // the real folder name afterwards.
    ASSERT_TRUE(mkdtemp(folder));
    // The space in both names also checks that a path reaches the application whole and is not
    // split into two arguments.
    const std::string notes = std::string(folder) + "/reopen notes.txt";
    const std::string shelf = std::string(folder) + "/reopen shelf";
    ASSERT_TRUE(std::ofstream(notes) << "notes\n");
    std::filesystem::create_directory(shelf);
    struct Case {
        const char* what;
        std::string application;
        std::string path;
    } cases[] = {{"a text file in its editor", desk_->documentEditor(), notes},
                 {"a folder in the file manager", desk_->fileManager(), shelf}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.application.empty()) {
            ADD_FAILURE() << "no application for " << c.what;
            continue;
        }
        const std::string name = std::filesystem::path(c.path).filename().string();
        // The application's windows that show the document: a document's
        // window reads as the name of its file.
        pid_t owner = 0;
        auto documentWindows = [&] {
            std::vector<AXUIElementRef> out;
            for (const auto& app : workspace::runningApplications()) {
                // An application that has ended may still be listed for a moment, so it is passed
                // over before its windows are asked for.
                if (app->isTerminated() || app->bundleIdentifier() != c.application) continue;
                owner = app->processIdentifier();
                Value windows;
                if (copyAttributeValue(createApplication(owner), "AXWindows", &windows) != kAXErrorSuccess ||
                    !windows.array())
                    continue;
                for (const auto& w : *windows.array()) {
                    Value title;
                    // The title has to equal the file name exactly. Any other window of the
                    // application, or one still loading under another title, is not counted.
                    if (copyAttributeValue(w.element(), "AXTitle", &title) == kAXErrorSuccess && title == Value(name))
                        out.push_back(w.element());
                }
            }
            return out;
        };
        ASSERT_TRUE(workspace::openFile(c.path, c.application));
        ASSERT_TRUE(e2e::eventually([&] { return documentWindows().size() == 1; }, 20)) << "it did not open";
        AXUIElementRef window = documentWindows().front();

        // Minimised (where the manager has such a state), with another
        // application in front: re-opening brings that window back instead
        // of opening a second one.
        const std::string cannotMinimise = desk_->cannot(e2e::Ability::Minimise);
        if (cannotMinimise.empty()) {
            ASSERT_EQ(setAttributeValue(window, "AXMinimized", true), kAXErrorSuccess);
        } else {
            e2e::leaveOut("minimising the document's window", cannotMinimise);
        }
        auto subject = workspace::runningApplication(subject_.pid);
        ASSERT_TRUE(subject);
        // Brings the subject forward even where minimising was left out, so the second request
        // still has something to change.
        ASSERT_TRUE(subject->activate(ActivateIgnoringOtherApps));
        ASSERT_TRUE(workspace::openFile(c.path, c.application));
        EXPECT_TRUE(e2e::eventually([&] {
            Value minimized;
            // Minimised state and front application are read in one attempt, so both have to hold
            // together and not one after the other.
            auto front = workspace::frontmostApplication();
            return copyAttributeValue(window, "AXMinimized", &minimized) == kAXErrorSuccess &&
                   minimized == Value(false) && front && front->processIdentifier() == owner;
        })) << "the document's window is not back in front";
        // A second window, had one been asked for, would be up by now.
        e2e::eventually([] { return false; }, 2.0);
        EXPECT_EQ(documentWindows().size(), 1u);
        // Ends the application after its case, so it does not run on into the next one.
        desk_->quitAll(c.application);
    }
    std::filesystem::remove_all(folder);
}

// The program opens documents by their POSIX path; a text that is no
// absolute path (one that an application would take for an option, one cut
// short at a NUL) never reaches an application on either desktop.
TEST_P(Conformance, TheFileManagerOpensOnlyAbsolutePaths) {
    // The simulated desktop starts empty, so it needs its script support and an application to
    // answer to the name in the script. On X11 the script is run without this preparation.
    if (GetParam() == "sim") {
        sim::SimScriptableWorld::install();
        sim::ApplicationSpec finder;
        finder.name = "Finder";
        finder.bundleIdentifier = "com.apple.finder";
        sim::SimDesktop::shared().launch(finder);
    }
    // The length 8 is given because the last text holds a NUL: six characters, the NUL and a b.
    // Built without it, the string would end at "/tmp/a" and be a valid absolute path.
    const std::string paths[] = {"relative/notes.txt", "-e", "--help", std::string("/tmp/a\0b", 8)};
    for (const std::string& path : paths) {
        ScriptError error;
        // Escaped first, so that the text stays inside the quotes of the script and it is the path
        // that is refused, not the script's syntax.
        EXPECT_FALSE(AppleScript("tell application \"Finder\" to open POSIX file \"" + scriptEscaped(path) + "\"")
                         .executeAndReturnError(&error))
            << path;
        // Expects file not found in particular, so a failure for another reason, such as an
        // application that does not answer, does not count as a refusal.
        EXPECT_EQ(error.number, script::errFileNotFound) << path << ": " << error.message;
    }
}

// The other copy has to be running before this process claims the folder. The claim then fails,
// and writing the data file is refused along with it.
TEST_P(Conformance, AnotherCopyOfTheProgramIsListedAndHoldsTheDataFolder) {
    const pid_t copy = desk_->startCopy();
    // Skips only if there is no program to start. A 0 with a program present goes on to the
    // assertion below and fails there.
    if (copy == 0 && e2e::Program::path().empty()) GTEST_SKIP() << "the program was not built";
    ASSERT_GT(copy, 0);
    EXPECT_FALSE(instance::claim()) << "the other copy holds the lock";
    EXPECT_FALSE(instance::mayWriteDataFile());
    EXPECT_FALSE(instance::claim()) << "a claim is made once";

    std::vector<pid_t> copies;
    for (const auto& app : workspace::runningApplications())
        if (app->bundleIdentifier() == std::optional<std::string>(kBundleIdentifier))
            copies.push_back(app->processIdentifier());
    // An exact list: the copy appears once, and this test process does not appear under the
    // program's identifier.
    EXPECT_EQ(copies, std::vector<pid_t>{copy});
    auto listed = workspace::runningApplication(copy);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->localizedName(), std::optional<std::string>("Quillary"));
    EXPECT_NE(workspace::currentApplication()->processIdentifier(), copy);
}

// Two runs of one program and one of another are enough to show both halves of the rule: equal
// identifiers for the same program, different ones for different programs.
TEST_P(Conformance, EveryApplicationHasAnIdentifierOfItsOwn) {
    Subject calc = desk_->openProgram("xcalc");
    Subject calcAgain = desk_->openProgram("xcalc");
    Subject eyes = desk_->openProgram("xeyes");
    // Gives null when the process is not listed in time. The three results are asserted together
    // afterwards.
    auto runningApp = [](pid_t pid) {
        RunningApplicationRef app;
        e2e::eventually([&] { return (app = workspace::runningApplication(pid)) != nullptr; });
        return app;
    };
    RunningApplicationRef calcApp = runningApp(calc.pid), againApp = runningApp(calcAgain.pid),
                          eyesApp = runningApp(eyes.pid);
    ASSERT_TRUE(calcApp && againApp && eyesApp);
    const std::optional<std::string> calcId = calcApp->bundleIdentifier();
    ASSERT_TRUE(calcId) << "a program without a desktop entry has an identifier";
    EXPECT_EQ(calcId, workspace::programIdentifier("/usr/bin/xcalc")) << "the same in every run";
    EXPECT_EQ(againApp->bundleIdentifier(), calcId) << "two instances of one program agree";
    ASSERT_TRUE(eyesApp->bundleIdentifier());
    EXPECT_NE(eyesApp->bundleIdentifier(), calcId) << "distinct programs differ";
    EXPECT_NE(calcId, workspace::runningApplication(subject_.pid)->bundleIdentifier());
    for (const auto& app : workspace::runningApplications())
        EXPECT_TRUE(app->bundleIdentifier()) << app->processIdentifier() << " has no identifier";
    // With no desktop entry there is no path to find by identifier, so the executable URL is what
    // such a program has to be launched by.
    EXPECT_FALSE(workspace::pathForApplication(*calcId)) << "no bundle path";
    ASSERT_TRUE(calcApp->executableURL());
    EXPECT_EQ(*calcApp->executableURL(), "file:///usr/bin/xcalc");

    // Launching the program reaches a running instance instead of a third one.
    RunningApplicationRef reached;
    LaunchError error;
    ASSERT_TRUE(workspace::launchApplication(*calcApp->executableURL(), {}, &reached, &error)) << error.message;
    ASSERT_TRUE(reached);
    EXPECT_EQ(reached->bundleIdentifier(), calcId);
    auto all = workspace::runningApplications();
    // Two are the instances started above. A launch that began a new process would make it three.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& a) { return a->bundleIdentifier() == calcId; }), 2);
}

// Tries every bad path through both launch calls, the direct one and the one with a completion.
// Either has to name an error, give no application and leave nothing behind in the running list.
TEST_P(Conformance, AFailedLaunchIsReportedAtOnce) {
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"not installed", "/nonexistent/quillary-no-such-application"},
        {"not installed, as a URL", "file:///nonexistent/quillary-no-such-application"},
        {"there but cannot start", desk_->brokenApplication()},
    };
    // The count is taken once the subject is among the running applications:
    // the desktop may list a window some time after it shows.
    ASSERT_TRUE(e2e::eventually([&] {
        const auto running = workspace::runningApplications();
        return std::any_of(running.begin(), running.end(),
                           [&](const RunningApplicationRef& a) { return a->processIdentifier() == subject_.pid; });
    })) << "the subject is not listed as running";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each path, so the comparison at the end covers both attempts on this path
        // and no others.
        const auto before = workspace::runningApplications().size();
        RunningApplicationRef app;
        LaunchError error;
        EXPECT_FALSE(workspace::launchApplication(c.path, {}, &app, &error));
        EXPECT_FALSE(app);
        EXPECT_FALSE(error.message.empty());
        std::optional<LaunchError> completed;
        // True although the launch fails: the call has run to its completion, and the failure is
        // told by the error it passed on.
        ASSERT_TRUE(e2e::openApplication(c.path, &app, &completed));
        EXPECT_FALSE(app);
        EXPECT_TRUE(completed) << "the completion hears it too";
        EXPECT_EQ(workspace::runningApplications().size(), before);
    }
}

// The window manager ends (and none comes back): window control is refused,
// and an application is still launched. A switch relies on both to go on
// launching what a group holds.
TEST_P(Conformance, WithoutAWindowManagerControlIsRefusedAndLaunchesStillWork) {
    // Fetched while the window manager still runs, since on the simulated desktop this call also
    // installs the program.
    const std::string program = desk_->notRunningProgram();
    // Trust has to be there beforehand, or the wait for its loss would succeed without the window
    // manager having mattered.
    ASSERT_TRUE(isProcessTrusted());
    ASSERT_TRUE(desk_->endWindowManager()) << "the window manager could not be ended";
    EXPECT_TRUE(e2e::eventually([] { return !isProcessTrusted(); }, 15));
    RunningApplicationRef app;
    LaunchError error;
    ASSERT_TRUE(workspace::launchApplication(program, {}, &app, &error)) << error.message;
    ASSERT_TRUE(app);
    const pid_t pid = app->processIdentifier();
    EXPECT_GT(pid, 0);
    // Looks for the new process by its id, which shows that the application is still tracked with
    // no window manager present.
    EXPECT_TRUE(e2e::eventually([&] {
        const auto running = workspace::runningApplications();
        return std::any_of(running.begin(), running.end(),
                           [&](const RunningApplicationRef& a) { return a->processIdentifier() == pid; });
    })) << program << " is not among the running applications";
}

// The values are what deskNamed() receives, and the last argument uses them as test name suffixes,
// so a failure ends in "/sim" or "/x11". Such a suffix may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Desktops, Conformance, ::testing::Values("sim", "x11"),
                         [](const auto& row) { return row.param; });

}  // namespace
