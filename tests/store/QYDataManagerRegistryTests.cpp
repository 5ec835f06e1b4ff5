// The running-application registry: which applications count, on-screen
// owners, one window observer per running application, records that come
// and go with their windows, the links of group elements, the sort, the
// termination passes and every "QYDataManager:dataRefreshed".

#include <gtest/gtest.h>

#include <functional>

#include "observers/QYApplicationWindowsObserver.h"
#include "platform/windows/Windows.h"
#include "store/StoreTest.h"
#include "support/CaseName.h"

using platform::Value;
using platform::sim::ApplicationSpec;
using platform::sim::SimApplicationRef;
using qytest::NotificationLog;
using qytest::TestStore;

namespace {

ApplicationSpec spec(const std::string& name, std::optional<std::string> bundleId,
                     std::optional<std::string> executable = std::string("/usr/bin/app")) {
    ApplicationSpec s;
    s.name = name;
    s.bundleIdentifier = std::move(bundleId);
    s.executablePath = std::move(executable);
    return s;
}

std::vector<std::string> recordNames(const TestStore& store) {
    std::vector<std::string> out;
    for (const auto& r : store.applications()) out.push_back(r->name());
    return out;
}

Value entry(std::optional<Value> layer, std::optional<Value> onScreen, std::optional<Value> pid) {
    Value::Dictionary d;
    if (layer) d[platform::kCGWindowLayer] = *layer;
    if (onScreen) d[platform::kCGWindowIsOnscreen] = *onScreen;
    if (pid) d[platform::kCGWindowOwnerPID] = *pid;
    return Value(d);
}

}  // namespace

class RegistryTest : public qytest::StoreTest {
protected:
    // Window observers of the store per running application.
    int observersOf(const TestStore& store, const SimApplicationRef& app) {
        int n = 0;
        for (const auto& o : store.applicationObservers()) n += o->runningApplication() == app;
        return n;
    }
};

namespace {

struct UserApplicationCase {
    const char* name;
    ApplicationSpec spec;
    bool user;
};

class RegistryUserApplicationTest : public RegistryTest, public ::testing::WithParamInterface<UserApplicationCase> {};

TEST_P(RegistryUserApplicationTest, UserApplicationRule) {
    TestStore store;
    EXPECT_EQ(store.isUserApplication(desktop().launch(GetParam().spec)), GetParam().user);
}

INSTANTIATE_TEST_SUITE_P(
    Applications, RegistryUserApplicationTest,
    ::testing::Values(
        UserApplicationCase{"AnOrdinaryProgram", spec("Editor", "org.editor", "/usr/bin/editor"), true},
        UserApplicationCase{"ASystemProgram", spec("Daemon", "org.daemon", "/System/Library/daemon"), false},
        UserApplicationCase{"TheRootFolderSystemItself", spec("Odd", "org.odd", "/System"), false},
        UserApplicationCase{"TheFileManagerUnderSystem", spec("Finder", "com.apple.finder", "/System/Library/Finder"),
                            true},
        UserApplicationCase{"AFolderOnlyBeginningWithSystem", spec("Near", "org.near", "/Systems/near"), true},
        UserApplicationCase{"SystemFurtherDown", spec("Deep", "org.deep", "/opt/System/deep"), true},
        UserApplicationCase{"NoExecutable", spec("Ghost", "org.ghost", std::nullopt), true},
        UserApplicationCase{"NoBundleIdentifier", spec("Plain", std::nullopt, "/usr/bin/plain"), true},
        UserApplicationCase{"NoBundleIdentifierUnderSystem", spec("Sys", std::nullopt, "/System/sys"), false},
        UserApplicationCase{"ASecondCopyOfThisProgram",
                            spec("Quillary", platform::kBundleIdentifier, "/usr/bin/quillary"), false}),
    qytest::CaseName());

struct WindowOwnerCase {
    const char* name;
    Value entry;
    std::optional<pid_t> onScreen;  // onscreenWindowOwnerPID
    std::optional<pid_t> any;       // windowOwnerPID
};

class RegistryWindowOwner : public ::testing::TestWithParam<WindowOwnerCase> {};

TEST_P(RegistryWindowOwner, Table) {
    EXPECT_EQ(QYDataManager::onscreenWindowOwnerPID(GetParam().entry), GetParam().onScreen);
    EXPECT_EQ(QYDataManager::windowOwnerPID(GetParam().entry), GetParam().any);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RegistryWindowOwner,
    ::testing::Values(
        WindowOwnerCase{"OnScreen", entry(Value(0), Value(true), Value(42)), 42, 42},
        WindowOwnerCase{"OffScreen", entry(Value(0), Value(false), Value(42)), std::nullopt, 42},
        WindowOwnerCase{"NoOnScreenFlag", entry(Value(0), std::nullopt, Value(42)), std::nullopt, 42},
        WindowOwnerCase{"OnScreenFlagNotABoolean", entry(Value(0), Value(1), Value(42)), std::nullopt, 42},
        WindowOwnerCase{"AnotherLayer", entry(Value(3), Value(true), Value(42)), std::nullopt, std::nullopt},
        WindowOwnerCase{"LayerAsText", entry(Value("0"), Value(true), Value(42)), std::nullopt, std::nullopt},
        WindowOwnerCase{"NoLayer", entry(std::nullopt, Value(true), Value(42)), std::nullopt, std::nullopt},
        WindowOwnerCase{"NoOwner", entry(Value(0), Value(true), std::nullopt), std::nullopt, std::nullopt},
        WindowOwnerCase{"OwnerAsText", entry(Value(0), Value(true), Value("42")), std::nullopt, std::nullopt},
        WindowOwnerCase{"OwnerBeyondProcessIds", entry(Value(0), Value(true), Value(int64_t{1} << 40)), std::nullopt,
                        std::nullopt},
        WindowOwnerCase{"NotADictionary", Value(Value::Array{Value(0)}), std::nullopt, std::nullopt}),
    qytest::CaseName());

}  // namespace

TEST_F(RegistryTest, ScanMakesRecordsForOnScreenOwnersAndOneObserverEach) {
    auto shown = desktop().launch(spec("Shown", "org.shown"));
    shown->addWindow("main");
    auto bare = desktop().launch(spec("Bare", "org.bare"));
    auto mini = desktop().launch(spec("Mini", "org.mini"));
    platform::sim::WindowSpec minimized;
    minimized.title = "down";
    minimized.minimized = true;
    mini->addWindow(minimized);
    auto panel = desktop().launch(spec("Panel", "org.panel"));
    platform::sim::WindowSpec floating;
    floating.title = "float";
    floating.layer = 3;
    panel->addWindow(floating);
    auto system = desktop().launch(spec("Sys", "org.sys", "/System/sys"));
    system->addWindow("sys");
    drainMainQueue();  // the launch notices reach no store

    TestStore store;
    NotificationLog log(QYDataManager::Notifications::dataRefreshed);
    store.loadData();
    drainMainQueue();
    EXPECT_EQ(recordNames(store), std::vector<std::string>{"Shown"});
    const auto record = store.applications().at(0);
    EXPECT_EQ(record->runningApplication(), shown);
    EXPECT_EQ(record->pid(), shown->processIdentifier());
    for (const auto& app : {shown, bare, mini, panel}) EXPECT_EQ(observersOf(store, app), 1) << app->name();
    EXPECT_EQ(observersOf(store, system), 0);
    EXPECT_EQ(store.applicationObservers().size(), 4u);
    EXPECT_EQ(log.bundleIds(), std::vector<std::string>{"org.shown"});

    // A second load makes no second observer, keeps the record and posts
    // once more for the application on screen.
    record->setPid(1);  // refreshed with force: the pid comes back
    store.loadData();
    drainMainQueue();
    EXPECT_EQ(store.applicationObservers().size(), 4u);
    EXPECT_EQ(desktop().observerCount(shown->processIdentifier()), 1);
    EXPECT_EQ(store.applications(), std::vector<QYApplicationModelRef>{record});
    EXPECT_EQ(record->pid(), shown->processIdentifier());
    EXPECT_EQ(log.bundleIds(), (std::vector<std::string>{"org.shown", "org.shown"}));
}

TEST_F(RegistryTest, NoWindowListChangesNothing) {
    desktop().launch(spec("Shown", "org.shown"))->addWindow("main");
    desktop().setWindowListOverride(std::optional<std::optional<Value::Array>>(std::optional<Value::Array>()));
    drainMainQueue();
    TestStore store;
    NotificationLog log(QYDataManager::Notifications::dataRefreshed);
    store.loadData();
    drainMainQueue();
    EXPECT_TRUE(store.applications().empty());
    EXPECT_TRUE(store.applicationObservers().empty());
    EXPECT_TRUE(log.posted.empty());
}

TEST_F(RegistryTest, WindowsReportsAddAndDropRecords) {
    auto app = desktop().launch(spec("Late", "org.late"));
    TestStore store;
    // A stored group whose element holds a record read from the data file.
    auto stored = std::make_shared<QYApplicationModel>(
        Value::Dictionary{{"name", Value("Late")}, {"bundleId", Value("org.late")}});
    auto element = std::make_shared<QYGroupElementModel>();
    element->setApplication(stored);
    auto group = std::make_shared<QYGroupModel>();
    group->setElements({element});
    store.setGroups({group});
    store.loadData();
    runMainLoop(3);
    ASSERT_EQ(observersOf(store, app), 1);
    EXPECT_TRUE(store.applications().empty());

    // The first window on screen: the next report adds the record, points the
    // element at it and posts with its bundle identifier.
    NotificationLog log(QYDataManager::Notifications::dataRefreshed);
    auto window = app->addWindow("first");
    runMainLoop(3);
    ASSERT_EQ(recordNames(store), std::vector<std::string>{"Late"});
    QYApplicationModelRef live = store.applications()[0];
    EXPECT_EQ(element->application(), live);
    EXPECT_EQ(stored->runningApplication(), app);
    EXPECT_EQ(stored->pid(), app->processIdentifier());
    EXPECT_EQ(log.bundleIds(), std::vector<std::string>{"org.late"});

    // A report for the same running application changes nothing and still posts.
    live->setPid(7);
    store.updateApplicationWindows(app);
    drainMainQueue();
    EXPECT_EQ(live->pid(), 7);
    EXPECT_EQ(log.bundleIds(), (std::vector<std::string>{"org.late", "org.late"}));
    live->setPid(app->processIdentifier());

    // The last window closes: the record goes and the post has no user
    // information. The application runs on, so its observer stays and the
    // element's record still names its process: a switch reaches it as a
    // running application.
    window->close();
    runMainLoop(3);
    EXPECT_TRUE(store.applications().empty());
    EXPECT_EQ(observersOf(store, app), 1);
    EXPECT_EQ(desktop().observerCount(app->processIdentifier()), 1);
    EXPECT_EQ(log.bundleIds(), (std::vector<std::string>{"org.late", "org.late", "-"}));
    EXPECT_EQ(element->application(), live);
    EXPECT_EQ(live->runningApplication(), app);
    EXPECT_EQ(live->pid(), app->processIdentifier());

    // Once it quits, the record no longer names a process.
    desktop().terminate(app);
    drainMainQueue();
    EXPECT_EQ(element->application(), live);
    EXPECT_EQ(live->runningApplication(), nullptr);
    EXPECT_EQ(live->pid(), std::nullopt);
    EXPECT_EQ(observersOf(store, app), 0);
}

// An application that shows no window on screen for a while (hidden, its
// last window minimised, its windows closed) leaves the list and comes back
// with its next window on screen, within the one second that the observer
// waits before it reports; also one that is never activated on the way back
// (it takes no input), and one that showed no window when it was first met.
struct OffScreenCase {
    using Step = std::function<void(const SimApplicationRef&, const platform::sim::SimWindowRef&)>;
    const char* name;
    bool startsMinimised;
    Step away, back;
};

void PrintTo(const OffScreenCase& c, std::ostream* out) { *out << c.name; }

class RegistryOffScreenTest : public RegistryTest, public ::testing::WithParamInterface<OffScreenCase> {};

TEST_P(RegistryOffScreenTest, ComesBackWithItsWindow) {
    const OffScreenCase& c = GetParam();
    auto app = desktop().launch(spec("Away", "org.away"));
    platform::sim::WindowSpec main;
    main.title = "main";
    main.minimized = c.startsMinimised;
    auto window = app->addWindow(main);
    TestStore store;
    auto element = std::make_shared<QYGroupElementModel>();
    element->setApplication(std::make_shared<QYApplicationModel>(
        Value::Dictionary{{"name", Value("Away")}, {"bundleId", Value("org.away")}}));
    auto group = std::make_shared<QYGroupModel>();
    group->setElements({element});
    store.setGroups({group});
    store.loadData();
    runMainLoop(1.5);
    EXPECT_EQ(observersOf(store, app), 1);
    if (c.away) {
        ASSERT_EQ(recordNames(store), std::vector<std::string>{"Away"});
        c.away(app, window);
        runMainLoop(1.5);
    }
    EXPECT_TRUE(store.applications().empty());
    EXPECT_EQ(observersOf(store, app), 1) << "it runs on, still observed";
    if (c.away) {
        // The group element's record keeps the process while it runs on.
        QYApplicationModelRef held = element->application();
        ASSERT_TRUE(held);
        EXPECT_EQ(held->runningApplication(), app);
        EXPECT_EQ(held->pid(), app->processIdentifier());
    }

    NotificationLog log(QYDataManager::Notifications::dataRefreshed);
    c.back(app, window);
    runMainLoop(0.99);
    EXPECT_TRUE(store.applications().empty()) << "the report waits one second";
    runMainLoop(0.02);
    ASSERT_EQ(recordNames(store), std::vector<std::string>{"Away"});
    EXPECT_EQ(store.applications()[0]->runningApplication(), app);
    EXPECT_EQ(log.bundleIds(), std::vector<std::string>{"org.away"});
    EXPECT_EQ(observersOf(store, app), 1) << "still one observer";

    // It quits: the termination pass drops the record and the observer.
    desktop().terminate(app);
    drainMainQueue();
    EXPECT_TRUE(store.applications().empty());
    EXPECT_EQ(element->application()->pid(), std::nullopt);
    EXPECT_EQ(observersOf(store, app), 0);
    EXPECT_EQ(desktop().observerCount(app->processIdentifier()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RegistryOffScreenTest,
    ::testing::Values(
        OffScreenCase{"Hidden", false, [](const auto& app, const auto&) { app->setHidden(true); },
                      [](const auto& app, const auto&) { app->setHidden(false); }},
        OffScreenCase{"LastWindowMinimised", false,
                      [](const auto& app, const auto& window) {
                          window->setMinimized(true);
                          app->setFrontmost();
                      },
                      [](const auto&, const auto& window) { window->setMinimized(false); }},
        OffScreenCase{"WindowClosedThenANewOne", false, [](const auto&, const auto& window) { window->close(); },
                      [](const auto& app, const auto&) { app->addWindow("again"); }},
        OffScreenCase{"MinimisedWhenFirstMet", true, nullptr,
                      [](const auto&, const auto& window) { window->setMinimized(false); }}),
    [](const ::testing::TestParamInfo<OffScreenCase>& row) { return std::string(row.param.name); });

TEST_F(RegistryTest, PropagateApplicationLinksMatchingElements) {
    TestStore store;
    auto heldX = std::make_shared<QYApplicationModel>(Value::Dictionary{{"name", Value("X")}, {"bundleId", Value("x")}});
    auto heldNoId = std::make_shared<QYApplicationModel>(Value::Dictionary{{"name", Value("N")}});
    auto heldY = std::make_shared<QYApplicationModel>(Value::Dictionary{{"name", Value("Y")}, {"bundleId", Value("y")}});
    auto make = [](QYApplicationModelRef app) {
        auto e = std::make_shared<QYGroupElementModel>();
        e->setApplication(std::move(app));
        return e;
    };
    auto eX = make(heldX), eNoId = make(heldNoId), eNone = make(nullptr), eY = make(heldY);
    auto g1 = std::make_shared<QYGroupModel>(), g2 = std::make_shared<QYGroupModel>();
    g1->setElements({eX, eNoId});
    g2->setElements({eNone, eY, make(heldX)});
    store.setGroups({g1, g2});

    auto runningX = desktop().launch(spec("X", "x"));
    auto liveX = std::make_shared<QYApplicationModel>("X", "file:///usr/bin/app", nullptr,
                                                      runningX->processIdentifier(), runningX, "x");
    store.propagateApplication(liveX);
    EXPECT_EQ(eX->application(), liveX);
    EXPECT_EQ(g2->elements()[2]->application(), liveX);
    EXPECT_EQ(heldX->runningApplication(), runningX);
    EXPECT_EQ(heldX->pid(), runningX->processIdentifier());
    EXPECT_EQ(eY->application(), heldY);
    EXPECT_EQ(eNoId->application(), heldNoId);

    // A live record without bundle identifier takes the elements without one
    // and those without any record.
    auto runningN = desktop().launch(spec("N", std::nullopt));
    auto liveN = std::make_shared<QYApplicationModel>("N", "file:///usr/bin/app", nullptr,
                                                      runningN->processIdentifier(), runningN, std::nullopt);
    store.propagateApplication(liveN);
    EXPECT_EQ(eNoId->application(), liveN);
    EXPECT_EQ(eNone->application(), liveN);
    EXPECT_EQ(heldNoId->runningApplication(), runningN);
    EXPECT_EQ(eX->application(), liveX);
}

TEST_F(RegistryTest, RecordsSortByLocalizedName) {
    for (const char* name : {"beta", "Alpha", "Gamma", "alpha2"}) {
        desktop().launch(spec(name, std::string("org.") + name))->addWindow("w");
    }
    TestStore store;
    store.loadData();
    EXPECT_EQ(recordNames(store), (std::vector<std::string>{"Alpha", "alpha2", "beta", "Gamma"}));
    EXPECT_TRUE(QYDataManager::localizedLess("beta", "Gamma"));
    EXPECT_FALSE(QYDataManager::localizedLess("Gamma", "beta"));
}

TEST_F(RegistryTest, ApplicationsWithoutBundleIdentifierShareOneRecord) {
    auto one = desktop().launch(spec("One", std::nullopt));
    one->addWindow("w");
    auto two = desktop().launch(spec("Two", std::nullopt));
    two->addWindow("w");
    drainMainQueue();
    TestStore store;
    NotificationLog log(QYDataManager::Notifications::dataRefreshed);
    store.loadData();
    drainMainQueue();
    ASSERT_EQ(store.applications().size(), 1u);
    EXPECT_EQ(store.applications()[0]->runningApplication(), two);  // refreshed by the second
    EXPECT_EQ(log.bundleIds(), (std::vector<std::string>{"", ""}));
}

TEST_F(RegistryTest, LaunchesAndTerminationPasses) {
    auto a = desktop().launch(spec("A", "org.a"));
    a->addWindow("w");
    TestStore store;
    store.loadData();
    drainMainQueue();
    NotificationLog log(QYDataManager::Notifications::dataRefreshed);

    // Launches: the launched applications are scanned, then one plain post.
    auto b = desktop().launch(spec("B", "org.b"));
    b->addWindow("w");
    auto c = desktop().launch(spec("C", "org.c"));
    c->addWindow("w");
    auto quiet = desktop().launch(spec("Quiet", "org.quiet"));  // no window: observer only
    drainMainQueue();
    EXPECT_EQ(recordNames(store), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(observersOf(store, quiet), 1);
    std::vector<std::string> ids = log.bundleIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), "-");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "org.b"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "org.c"), 1);

    // A termination runs a pass over all records: one post per record removed
    // and one more at the end.
    log.posted.clear();
    desktop().terminate(a);
    desktop().terminate(c);
    drainMainQueue();
    EXPECT_EQ(recordNames(store), std::vector<std::string>{"B"});
    EXPECT_EQ(observersOf(store, a), 0);
    EXPECT_EQ(observersOf(store, c), 0);
    ids = log.bundleIds();
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](const std::string& id) { return id == "-"; }));
    // Two termination notices: the first pass removes both records (2 + 1),
    // the second finds nothing more (0 + 1).
    EXPECT_EQ(ids.size(), 4u);

    // An application that quits without ever having had a record loses its observer too.
    desktop().terminate(quiet);
    drainMainQueue();
    EXPECT_EQ(observersOf(store, quiet), 0);
    EXPECT_EQ(store.applicationObservers().size(), 1u);
}
