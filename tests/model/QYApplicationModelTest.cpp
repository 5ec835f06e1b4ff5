// The application record: made from a running application, refreshed,
// its document list with browser tabs, its document types, and the lookup
// of a running application by bundle identifier.

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "model/QYApplicationModel.h"
#include "platform/foundation/FileSystem.h"
#include "platform/sim/SimScriptable.h"
#include "support/SimTest.h"

using platform::AppleEventDescriptor;
using platform::ScriptError;
using platform::ScriptResult;
using platform::Value;
using platform::sim::ApplicationSpec;

namespace {

class QYApplicationModelTest : public qytest::SimTest {
protected:
    // A real file at a path with blanks, and its percent-encoded file URL.
    std::string makeExecutable() {
        std::string dir = std::string(std::getenv("HOME")) + "/My App";
        platform::fs::createDirectory(dir);
        std::ofstream(dir + "/run me") << "#!/bin/sh\n";
        return std::string("file://") + std::getenv("HOME") + "/My%20App/run%20me";
    }

    static ApplicationSpec spec(const std::string& name, std::optional<std::string> bundleId) {
        ApplicationSpec s;
        s.name = name;
        s.bundleIdentifier = std::move(bundleId);
        return s;
    }
};

TEST_F(QYApplicationModelTest, MadeFromARunningApplication) {
    const std::string url = makeExecutable();
    ApplicationSpec s = spec("Foo Bar", std::string("org.example.Foo"));
    s.bundlePath = "/usr/share/applications/org.example.Foo.desktop";
    auto running = desktop().launch(s);

    QYApplicationModel record("Foo%20Bar", url, nullptr, running->processIdentifier(), running,
                              running->bundleIdentifier());
    EXPECT_EQ(record.name(), "Foo Bar");
    EXPECT_TRUE(record.applicationExists());
    EXPECT_FALSE(record.isMissing());
    EXPECT_EQ(record.path(), url);
    EXPECT_EQ(record.bundlePath(), "/usr/share/applications/org.example.Foo.desktop");
    EXPECT_EQ(record.storedBundlePath(), record.bundlePath());
    EXPECT_FALSE(record.isRemovable());

    // A bundle path known only from the running application is not written.
    QYApplicationModel later(Value::Dictionary{{"name", "Foo"}, {"bundleId", "org.example.Foo"}});
    later.setRunningApplication(running);
    EXPECT_EQ(later.bundlePath(), "/usr/share/applications/org.example.Foo.desktop");
    EXPECT_FALSE(later.dictionaryRepresentation().count("bundlePath"));

    QYApplicationModel gone("Gone", "file:///no/such/program", nullptr, std::nullopt, nullptr, std::nullopt);
    EXPECT_FALSE(gone.applicationExists());
    EXPECT_TRUE(gone.isMissing());
    EXPECT_FALSE(gone.bundlePath());
    EXPECT_FALSE(QYApplicationModel().path());
    EXPECT_FALSE(gone.dictionaryRepresentation().count("bundleId"));
}

TEST_F(QYApplicationModelTest, RefreshKeepsIconAndNameAndTakesTheExecutable) {
    makeExecutable();
    ApplicationSpec s = spec("New Name", std::string("org.example.R"));
    s.executablePath = std::string(std::getenv("HOME")) + "/My App/run me";
    auto running = desktop().launch(s);
    auto noExecutable = desktop().launch(spec("Other", std::string("org.example.R")));

    auto icon = std::make_shared<platform::Image>();
    QYApplicationModel record("Old Name", "file:///old", icon, std::nullopt, nullptr, std::string("org.example.R"));
    record.refresh(running);
    EXPECT_EQ(record.name(), "Old Name");
    EXPECT_EQ(record.icon(), icon);
    EXPECT_EQ(record.pid(), running->processIdentifier());
    EXPECT_EQ(record.runningApplication(), running);
    EXPECT_EQ(record.executablePath(), *running->executableURL());
    EXPECT_TRUE(record.applicationExists());

    record.refresh(noExecutable);
    EXPECT_EQ(record.pid(), noExecutable->processIdentifier());
    EXPECT_EQ(record.executablePath(), *running->executableURL());
    EXPECT_TRUE(record.applicationExists());
}

// A running application that counts how often its icon is asked for.
class IconCounting : public platform::RunningApplication {
public:
    explicit IconCounting(platform::RunningApplicationRef inner, bool withIcon = true)
        : inner_(std::move(inner)), withIcon_(withIcon) {}
    int iconReads = 0;
    pid_t processIdentifier() const override { return inner_->processIdentifier(); }
    std::optional<std::string> bundleIdentifier() const override { return inner_->bundleIdentifier(); }
    std::optional<std::string> localizedName() const override { return inner_->localizedName(); }
    std::optional<std::string> executableURL() const override { return inner_->executableURL(); }
    std::optional<std::string> bundleURL() const override { return inner_->bundleURL(); }
    platform::ImageRef icon() const override {
        ++const_cast<IconCounting*>(this)->iconReads;
        return withIcon_ ? inner_->icon() : nullptr;
    }
    platform::ActivationPolicy activationPolicy() const override { return inner_->activationPolicy(); }
    bool isTerminated() const override { return inner_->isTerminated(); }
    bool isFinishedLaunching() const override { return inner_->isFinishedLaunching(); }
    bool isActive() const override { return inner_->isActive(); }
    bool isHidden() const override { return inner_->isHidden(); }
    bool activate(unsigned options) override { return inner_->activate(options); }
    bool hide() override { return inner_->hide(); }
    bool unhide() override { return inner_->unhide(); }
    bool terminate() override { return inner_->terminate(); }

private:
    platform::RunningApplicationRef inner_;
    bool withIcon_;
};

// The icon is fetched from the application only while the record has none,
// and once per running application: every registry refresh refreshes the
// record.
TEST_F(QYApplicationModelTest, RefreshFetchesTheIconOnlyWhileThereIsNone) {
    auto running = std::make_shared<IconCounting>(desktop().launch(spec("App", std::string("org.example.I"))));
    QYApplicationModel record("App", "file:///app", nullptr, std::nullopt, nullptr, std::string("org.example.I"));
    record.refresh(running);
    ASSERT_TRUE(record.icon());
    EXPECT_EQ(running->iconReads, 1);
    platform::ImageRef first = record.icon();
    record.refresh(running);
    record.refresh(running);
    EXPECT_EQ(running->iconReads, 1);
    EXPECT_EQ(record.icon(), first);

    // An application without an icon is asked once; its next run again.
    auto plain = std::make_shared<IconCounting>(desktop().launch(spec("Plain", std::string("org.example.P"))), false);
    QYApplicationModel bare("Plain", "file:///plain", nullptr, std::nullopt, nullptr, std::string("org.example.P"));
    bare.refresh(plain);
    bare.refresh(plain);
    EXPECT_EQ(plain->iconReads, 1);
    EXPECT_FALSE(bare.icon());
    auto again = std::make_shared<IconCounting>(desktop().launch(spec("Plain", std::string("org.example.P"))));
    bare.refresh(again);
    EXPECT_EQ(again->iconReads, 1);
    EXPECT_TRUE(bare.icon());
}

// While a load shares the look-ups, records of one identifier or executable
// get the answer given first; records read after it ask again.
TEST_F(QYApplicationModelTest, SharedBundleLookupsLastAsLongAsTheirScope) {
    auto install = [&] {
        ApplicationSpec s = spec("Edit", std::string("org.example.Edit"));
        s.bundlePath = "/usr/share/applications/org.example.Edit.desktop";
        s.icon = std::make_shared<platform::Image>();
        desktop().installApplication(s);
        return s.icon;
    };
    const std::string executable = makeExecutable();
    const Value::Dictionary stored{{"name", "Edit"}, {"bundleId", "org.example.Edit"}, {"executablePath", executable}};
    platform::ImageRef first = install();
    platform::ImageRef later;
    {
        QYApplicationModel::SharedBundleLookups shared;
        QYApplicationModel before(stored);
        EXPECT_EQ(before.icon(), first);
        EXPECT_TRUE(before.applicationExists());
        desktop().reset();
        later = install();
        std::remove((std::string(std::getenv("HOME")) + "/My App/run me").c_str());
        QYApplicationModel meanwhile(stored);
        EXPECT_EQ(meanwhile.icon(), first);
        EXPECT_TRUE(meanwhile.applicationExists());
        EXPECT_FALSE(QYApplicationModel(Value::Dictionary{{"bundleId", "org.example.Unknown"}}).icon());
    }
    QYApplicationModel after(stored);
    EXPECT_EQ(after.icon(), later);
    EXPECT_FALSE(after.applicationExists());
}

TEST_F(QYApplicationModelTest, DocumentsAreUserDocumentsThenUnknownTabs) {
    auto safari = desktop().launch(spec("Safari", std::string("com.apple.Safari")));
    auto tab = [](const std::string& title, const std::string& url) {
        AppleEventDescriptor bounds = AppleEventDescriptor::listDescriptor();
        for (int v : {0, 23, 1440, 900}) bounds.insertDescriptor(AppleEventDescriptor::descriptorWithInt32(v), 0);
        AppleEventDescriptor item = AppleEventDescriptor::listDescriptor();
        item.insertDescriptor(bounds, 0);
        item.insertDescriptor(AppleEventDescriptor::descriptorWithString(title), 0);
        item.insertDescriptor(AppleEventDescriptor::descriptorWithString(url), 0);
        item.insertDescriptor(AppleEventDescriptor::descriptorWithInt32(5), 0);
        return item;
    };
    AppleEventDescriptor tabs = AppleEventDescriptor::listDescriptor();
    tabs.insertDescriptor(tab("notes", "file:///Users/me/notes.txt"), 0);
    tabs.insertDescriptor(tab("news", "https://news.example/"), 0);
    tabs.insertDescriptor(tab("mine", "https://mine.example/"), 0);
    bool fail = false;
    desktop().setScriptHost([&](const std::string&) {
        if (fail) return ScriptResult{std::nullopt, ScriptError{}};
        return ScriptResult{tabs, std::nullopt};
    });

    QYApplicationModel record("Safari", "", nullptr, safari->processIdentifier(), safari, safari->bundleIdentifier());
    auto notes = std::make_shared<QYApplicationDocumentModel>("Notes", "file:///Users/me/notes.txt", false, 0);
    auto mine = std::make_shared<QYApplicationDocumentModel>("Mine", "https://mine.example/", true, 0);
    record.setUserDocuments({notes, mine});

    auto list = record.documents();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0], notes);
    EXPECT_EQ((*list)[1], mine);
    EXPECT_EQ((*list)[2]->documentPath(), "https://news.example/");
    EXPECT_TRUE((*list)[2]->isTab());
    EXPECT_EQ(record.cachedDocuments(), list);

    fail = true;
    EXPECT_EQ(record.documents(), (QYApplicationDocumentModelList{notes, mine}));

    record.setUserDocuments({});
    EXPECT_FALSE(record.documents());
    EXPECT_FALSE(record.cachedDocuments());
}

// What an application has open is offered beside the user's documents:
// each file or folder its windows show, once, at its front window's frame;
// nothing of a terminal, whose windows show no documents.
TEST_F(QYApplicationModelTest, DocumentsOfferTheOpenFilesAndFoldersAtTheirWindowsFrames) {
    auto world = platform::sim::SimScriptableWorld::install();
    world->setKind("org.example.files", platform::sim::ScriptableKind::FileManager);
    world->setKind("org.example.term", platform::sim::ScriptableKind::Terminal);
    auto editor = desktop().launch(spec("Editor", std::string("org.example.editor")));
    auto windowed = [](const std::string& title, platform::Rect frame, std::optional<std::string> document) {
        platform::sim::WindowSpec w;
        w.title = title;
        w.frame = frame;
        w.document = std::move(document);
        return w;
    };
    // Added back to front: each new window comes in front of the others.
    editor->addWindow(windowed("notes.txt", {5, 5, 100, 100}, "file:///home/u/notes.txt"));
    editor->addWindow(windowed("plan b.txt", {700, 80, 420, 380}, "file:///home/u/plan%20b.txt"));
    editor->addWindow(windowed("Untitled 1", {60, 70, 500, 300}, std::nullopt));
    editor->addWindow(windowed("notes.txt", {40, 50, 600, 400}, "file:///home/u/notes.txt"));
    auto files = desktop().launch(spec("Files", std::string("org.example.files")));
    world->setTarget(files->addWindow("Shelf", {300, 200, 640, 480}), "/home/u/Shelf");
    auto term = desktop().launch(spec("Term", std::string("org.example.term")));
    term->addWindow(windowed("/home/u/notes.txt", {0, 0, 500, 300}, "file:///home/u/notes.txt"));

    struct Offered {
        std::string path;
        platform::Rect frame;
    };
    struct Case {
        const char* name;
        platform::sim::SimApplicationRef app;
        std::vector<Offered> expected;
    } cases[] = {
        {"an editor's files, front window first", editor,
         {{"/home/u/notes.txt", {40, 50, 600, 400}}, {"/home/u/plan b.txt", {700, 80, 420, 380}}}},
        {"a file manager's folder", files, {{"/home/u/Shelf", {300, 200, 640, 480}}}},
        {"a terminal's title is no document", term, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QYApplicationModel record(c.app->name(), "", nullptr, c.app->processIdentifier(), c.app,
                                  c.app->bundleIdentifier());
        auto list = record.documents();
        std::vector<Offered> got;
        for (const auto& d : list.value_or(QYApplicationDocumentModelList{})) {
            EXPECT_FALSE(d->isTab());
            ASSERT_TRUE(d->realPosition() && d->realSize());
            got.push_back({d->documentPath().value_or(""), platform::Rect(*d->realPosition(), *d->realSize())});
        }
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].path, c.expected[i].path);
            EXPECT_EQ(got[i].frame, c.expected[i].frame);
        }
    }

    // A document the user added is not offered twice.
    QYApplicationModel record("Editor", "", nullptr, editor->processIdentifier(), editor, editor->bundleIdentifier());
    auto mine = QYApplicationDocumentModel::withPath("/home/u/notes.txt");
    record.setUserDocuments({mine});
    auto list = record.documents();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], mine);
    EXPECT_EQ((*list)[1]->documentPath(), "/home/u/plan b.txt");
}

TEST_F(QYApplicationModelTest, DocumentsOfAnApplicationThatIsNotRunning) {
    int scripts = 0;
    desktop().setScriptHost([&](const std::string&) {
        ++scripts;
        return ScriptResult{AppleEventDescriptor::listDescriptor(), std::nullopt};
    });
    QYApplicationModel record(Value::Dictionary{{"name", "Safari"}, {"bundleId", "com.apple.Safari"}});
    EXPECT_FALSE(record.documents());
    EXPECT_FALSE(record.cachedDocuments());
    EXPECT_EQ(scripts, 0);
}

TEST_F(QYApplicationModelTest, SupportedExtensionsFromTheDesktopEntry) {
    ApplicationSpec s = spec("Edit", std::string("org.example.Edit"));
    s.bundlePath = "/usr/share/applications/org.example.Edit.desktop";
    s.documentTypes.extensions = {"txt", "text"};
    s.documentTypes.contentTypes = {"text/plain"};
    s.icon = std::make_shared<platform::Image>();
    desktop().installApplication(s);

    QYApplicationModel record(Value::Dictionary{{"name", "Edit"},
                                                {"bundleId", "org.example.Edit"},
                                                {"bundlePath", "/usr/share/applications/org.example.Edit.desktop"}});
    EXPECT_EQ(record.supportedExtensions(), (std::vector<std::string>{"txt", "text", "text/plain"}));
    EXPECT_TRUE(record.hasDocumentTypes());
    EXPECT_EQ(record.icon(), s.icon);  // the workspace's icon of the identifier's bundle

    QYApplicationModel noBundle(Value::Dictionary{{"name", "Edit"}});
    EXPECT_TRUE(noBundle.supportedExtensions().empty());
    EXPECT_FALSE(noBundle.hasDocumentTypes());
    EXPECT_FALSE(noBundle.icon());
    EXPECT_FALSE(QYApplicationModel(Value::Dictionary{{"bundleId", "org.example.Unknown"}}).icon());

    // No file at the bundle path: nothing declared, and that is kept. A file
    // that is there but gives no entry is read again at the next request.
    const std::string present = std::string(std::getenv("HOME")) + "/unreadable.desktop";
    std::ofstream(present) << "not an entry\n";
    const std::string absent = std::string(std::getenv("HOME")) + "/absent.desktop";
    QYApplicationModel missing(Value::Dictionary{{"name", "M"}, {"bundlePath", absent}});
    QYApplicationModel unreadable(Value::Dictionary{{"name", "U"}, {"bundlePath", present}});
    EXPECT_TRUE(missing.supportedExtensions().empty());
    EXPECT_TRUE(unreadable.supportedExtensions().empty());
    for (const std::string& path : {absent, present}) {
        ApplicationSpec later = s;
        later.bundleIdentifier = "org.example.At" + std::to_string(path.size());
        later.bundlePath = path;
        desktop().installApplication(later);
    }
    EXPECT_TRUE(missing.supportedExtensions().empty());
    EXPECT_EQ(unreadable.supportedExtensions(), (std::vector<std::string>{"txt", "text", "text/plain"}));
}

TEST_F(QYApplicationModelTest, RunningApplicationByBundleIdentifier) {
    auto anonymous = desktop().launch(spec("Anon", std::nullopt));
    auto first = desktop().launch(spec("One", std::string("org.example.Twice")));
    auto second = desktop().launch(spec("Two", std::string("org.example.Twice")));
    EXPECT_EQ(runningApplication("org.example.Twice"), first);
    EXPECT_EQ(runningApplication("org.example.twice"), nullptr);
    EXPECT_EQ(runningApplication("org.example.None"), nullptr);
    EXPECT_EQ(runningApplication(""), nullptr);
    (void)anonymous;
    (void)second;
}

}  // namespace
