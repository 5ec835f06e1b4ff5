// Documents and folders with real Debian programs: two mousepad documents
// and one atril PDF are captured into a group by their windows' titles,
// moved away, and switched to three times: each document's window is back
// at its frame and no switch opens another window. A folder of a group
// opens in the desktop's file manager, once.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "E2E.h"
#include "engine/QYApplicationsManager.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "store/QYDataManager.h"

using namespace platform;

namespace {

namespace fsys = std::filesystem;

// The standard windows whose title names the file.
std::vector<x11::WindowSnapshot> windowsNaming(const std::string& name) {
    std::vector<x11::WindowSnapshot> out;
    for (const auto& w : x11::clientsFrontToBack(x11::Connection::shared(), x11::kPid | x11::kType | x11::kTitle))
        if (w.isStandard() && w.title.find(name) != std::string::npos) out.push_back(w);
    return out;
}

uint32_t windowNaming(const std::string& name) {
    uint32_t found = 0;
    e2e::eventually(
        [&] {
            auto windows = windowsNaming(name);
            found = windows.size() == 1 ? windows.front().id : 0;
            return found != 0;
        },
        30);
    return found;
}


QYApplicationModelRef record(const std::string& id) {
    QYApplicationModelRef found;
    e2e::eventually([&] {
        QYDataManager& store = QYDataManager::shared();
        store.refreshRunningApplications(std::nullopt);
        for (const auto& a : store.applications())
            if (a->bundleId() == id && a->runningApplication()) found = a;
        return found != nullptr;
    });
    return found;
}

// A one-page PDF.
void writePdf(const std::string& path) {
    const std::string stream = "BT /F1 24 Tf 40 100 Td (Paper) Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path) << out;
}

TEST(DocumentWindows, ThreeSwitchesPutEachDocumentsWindowAtItsFrameWithoutAnotherWindow) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (!e2e::installed("/usr/bin/mousepad") || !e2e::installed("/usr/bin/atril")) GTEST_SKIP() << "no mousepad or atril";
    // A manager that places windows itself keeps them where it put them: the
    // moves are left out, the switches must still show every document once.
    const std::string place = e2e::cannot(e2e::Ability::Place);
    if (!place.empty()) e2e::leaveOut("placing the windows, and their return to their frames", place);
    e2e::installX11();
    char folder[] = "/tmp/quillary-documents.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    struct Document {
        std::string application;
        std::string path;
        Rect frame;
        uint32_t window = 0;
    } documents[] = {
        {"org.xfce.mousepad", std::string(folder) + "/first notes.txt", Rect(40, 40, 600, 400)},
        {"org.xfce.mousepad", std::string(folder) + "/second.txt", Rect(700, 60, 560, 380)},
        {"atril", std::string(folder) + "/paper.pdf", Rect(200, 500, 640, 460)},
    };
    std::ofstream(documents[0].path) << "first\n";
    std::ofstream(documents[1].path) << "second\n";
    writePdf(documents[2].path);

    // The user opens them, one window a document, and places the windows.
    std::vector<std::unique_ptr<e2e::Client>> clients;
    for (auto& d : documents) {
        std::vector<std::string> argv = d.application == "atril"
                                            ? std::vector<std::string>{"atril", d.path}
                                            : std::vector<std::string>{"mousepad", "--opening-mode=window", d.path};
        clients.push_back(std::make_unique<e2e::Client>(argv));
        d.window = windowNaming(fsys::path(d.path).filename().string());
        ASSERT_NE(d.window, 0u) << d.path << " showed no window";
        if (place.empty()) e2e::placeFrame(d.window, d.frame);
        if (auto placed = e2e::frameOf(d.window)) d.frame = *placed;
    }
    // Tiled, each window took its share once the last one came.
    for (auto& d : documents)
        if (auto placed = e2e::frameOf(d.window); placed && !place.empty()) d.frame = *placed;

    // The group: each application with its documents, captured by the
    // names their windows read as.
    QYApplicationModelRef editor = record("org.xfce.mousepad"), viewer = record("atril");
    ASSERT_TRUE(editor && viewer);
    editor->setSelectedDocuments(
        {QYApplicationDocumentModel::withPath(documents[0].path), QYApplicationDocumentModel::withPath(documents[1].path)});
    viewer->setSelectedDocuments({QYApplicationDocumentModel::withPath(documents[2].path)});
    QYGroupModelRef group = QYDataManager::shared().createGroup({editor, viewer});
    std::map<std::string, Rect> captured;
    for (const auto& element : group->elements())
        for (const auto& d : element->documents())
            if (d->realPosition() && d->realSize()) captured[*d->documentPath()] = Rect(*d->realPosition(), *d->realSize());
    for (const auto& d : documents) EXPECT_EQ(captured[d.path], d.frame) << d.path << ": not captured at its frame";

    const Point away[] = {{300, 300}, {100, 150}, {800, 420}};
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("switch " + std::to_string(round));
        for (std::size_t i = 0; i < 3 && place.empty(); ++i)
            e2e::placeFrame(documents[i].window, Rect(Point{away[i].x + 10.0 * round, away[i].y}, documents[i].frame.size));
        QYApplicationsManager::shared().showGroup(group);
        for (const auto& d : documents) {
            EXPECT_TRUE(e2e::eventually(
                [&] {
                    return place.empty() ? e2e::frameOf(d.window) == std::optional<Rect>(d.frame) : e2e::onScreen(d.window);
                },
                60))
                << d.path << (place.empty() ? " is not back at its frame:\n" : " is not on screen:\n")
                << e2e::report(d.window);
        }
        // The engine's own pauses are over once its queue is empty.
        EXPECT_TRUE(e2e::eventually(
            [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, 90));
        for (const auto& d : documents)
            EXPECT_EQ(windowsNaming(fsys::path(d.path).filename().string()).size(), 1u) << d.path << ": another window";
        EXPECT_EQ(x11::applicationWindows(x11::Connection::shared(), clients[0]->pid(), 0).size(), 2u);
    }
    fsys::remove_all(folder);
}

// What the user has open is offered for a group as the create-group and
// edit windows list it: a mousepad text, an atril PDF and a Thunar folder,
// each at its window's frame; nothing of an xterm whose title names an
// existing program. The group made of what is offered holds each document
// at that frame.
TEST(DocumentWindows, OpenDocumentsAndFoldersAreOfferedAtTheirWindowsFrames) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    for (const char* p : {"/usr/bin/mousepad", "/usr/bin/atril", "/usr/bin/thunar"})
        if (!e2e::installed(p)) GTEST_SKIP() << "no " << p;
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    e2e::installX11();
    e2e::SessionBus bus;
    ASSERT_TRUE(bus.ok());
    char folder[] = "/tmp/quillary-offered.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string program = std::string(folder) + "/run-me";
    std::ofstream(program) << "#!/bin/sh\ntouch '" << folder << "/ran'\n";
    ::chmod(program.c_str(), 0755);
    struct Open {
        std::string application;
        std::string path;
        std::vector<std::string> argv;
        Rect frame;
        uint32_t window = 0;
    } open[] = {
        {"org.xfce.mousepad", std::string(folder) + "/notes.txt", {"mousepad", "--opening-mode=window"}, Rect(40, 40, 600, 400)},
        {"atril", std::string(folder) + "/paper.pdf", {"atril"}, Rect(700, 60, 560, 420)},
        {"thunar", std::string(folder) + "/Project Shelf", {"thunar"}, Rect(220, 520, 640, 440)},
    };
    std::ofstream(open[0].path) << "notes\n";
    writePdf(open[1].path);
    fsys::create_directory(open[2].path);
    std::vector<std::unique_ptr<e2e::Client>> clients;
    for (auto& o : open) {
        o.argv.push_back(o.path);
        clients.push_back(std::make_unique<e2e::Client>(o.argv));
        o.window = windowNaming(fsys::path(o.path).filename().string());
        ASSERT_NE(o.window, 0u) << o.path << " showed no window";
        e2e::placeFrame(o.window, o.frame);
        if (auto placed = e2e::frameOf(o.window)) o.frame = *placed;
    }
    // A terminal whose title names the program, as anything run in it may set it.
    e2e::Client terminal(e2e::xtermArgs(program, 0, "80x24+900+500"));
    ASSERT_NE(terminal.waitForWindow(), 0u);

    for (auto& o : open) {
        SCOPED_TRACE(o.application);
        QYApplicationModelRef app = record(o.application);
        ASSERT_TRUE(app);
        std::optional<QYApplicationDocumentModelList> offered;
        EXPECT_TRUE(e2e::eventually([&] {
            offered = app->documents();
            return offered && offered->size() == 1 && offered->front()->documentPath() == o.path;
        })) << "not offered alone";
        if (!offered || offered->empty()) continue;
        const auto& d = offered->front();
        EXPECT_EQ(d->name(), fsys::path(o.path).filename().string());
        ASSERT_TRUE(d->realPosition() && d->realSize());
        EXPECT_EQ(Rect(*d->realPosition(), *d->realSize()), o.frame);

        // A group of what is offered keeps the document at its window's frame.
        app->setSelectedDocuments(*offered);
        QYGroupModelRef group = QYDataManager::shared().createGroup({app});
        ASSERT_EQ(group->elements().size(), 1u);
        auto documents = group->elements().front()->documents();
        ASSERT_EQ(documents.size(), 1u);
        EXPECT_EQ(documents.front()->documentPath(), o.path);
        ASSERT_TRUE(documents.front()->realPosition() && documents.front()->realSize());
        EXPECT_EQ(Rect(*documents.front()->realPosition(), *documents.front()->realSize()), o.frame);
    }
    QYApplicationModelRef xterm = record("debian-xterm");
    ASSERT_TRUE(xterm);
    EXPECT_FALSE(xterm->documents()) << "a terminal's title was offered as its document";
    EXPECT_FALSE(fsys::exists(std::string(folder) + "/ran"));
    for (const auto& c : clients) ::kill(c->pid(), SIGTERM);
    fsys::remove_all(folder);
}

// An editor that opens a second file as a tab of its first window (Mousepad
// through its session-bus instance): two files captured in two windows come
// back, with the editor not running, each in a window of its own at its
// frame, and the switch ends without waiting for windows that never come.
TEST(DocumentWindows, TwoFilesOfATabbedEditorComeBackInWindowsOfTheirOwn) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (!e2e::installed("/usr/bin/mousepad")) GTEST_SKIP() << "no mousepad";
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    e2e::installX11();
    e2e::SessionBus bus;
    ASSERT_TRUE(bus.ok());
    char folder[] = "/tmp/quillary-tabs.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    struct Document {
        std::string path;
        Rect frame;
        uint32_t window = 0;
    } documents[] = {{std::string(folder) + "/left.txt", Rect(40, 60, 560, 420)},
                     {std::string(folder) + "/right.txt", Rect(700, 80, 600, 380)}};
    for (const auto& d : documents) std::ofstream(d.path) << fsys::path(d.path).filename().string() << "\n";
    auto editor = std::make_unique<e2e::Client>(
        std::vector<std::string>{"mousepad", "--opening-mode=window", documents[0].path, documents[1].path});
    for (auto& d : documents) {
        d.window = windowNaming(fsys::path(d.path).filename().string());
        ASSERT_NE(d.window, 0u) << d.path << " showed no window";
        e2e::placeFrame(d.window, d.frame);
        if (auto placed = e2e::frameOf(d.window)) d.frame = *placed;
    }
    QYApplicationModelRef app = record("org.xfce.mousepad");
    ASSERT_TRUE(app);
    app->setSelectedDocuments(
        {QYApplicationDocumentModel::withPath(documents[0].path), QYApplicationDocumentModel::withPath(documents[1].path)});
    QYGroupModelRef group = QYDataManager::shared().createGroup({app});
    editor->kill();
    for (const auto& d : documents)
        ASSERT_TRUE(e2e::eventually([&] { return !e2e::frameOf(d.window); }, 20)) << "the editor did not end";
    QYDataManager::shared().refreshRunningApplications(std::nullopt);

    QYApplicationsManager::shared().showGroup(group);
    for (auto& d : documents) {
        const std::string name = fsys::path(d.path).filename().string();
        EXPECT_TRUE(e2e::eventually(
            [&] {
                auto windows = windowsNaming(name);
                return windows.size() == 1 && e2e::frameOf(windows.front().id) == std::optional<Rect>(d.frame);
            },
            30))
            << name << " is not back in a window of its own at its frame";
    }
    // Bounded well below the engine's waits for windows that never come.
    EXPECT_TRUE(e2e::eventually(
        [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, 8))
        << "the switch waited on";
    for (const auto& d : documents)
        for (const auto& w : windowsNaming(fsys::path(d.path).filename().string())) ::kill(w.pid, SIGTERM);
    fsys::remove_all(folder);
}

TEST(DocumentWindows, AFolderOfAGroupOpensInTheFileManagerOnce) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    const std::string fileManager = workspace::wellKnown().fileManager;
    if (fileManager.empty()) GTEST_SKIP() << "no file manager";
    e2e::SessionBus bus;
    QYApplicationsManager::shared().setOpenToolPath(QY_E2E_OPEN_TOOL);
    char folder[] = "/tmp/quillary-folder.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string shelf = std::string(folder) + "/Project Shelf";
    fsys::create_directory(shelf);

    // A group made earlier: the file manager with one folder.
    auto application = std::make_shared<QYApplicationModel>(
        Value::Dictionary{{"name", Value("Files")}, {"executablePath", Value("file:///usr/bin/" + fileManager)},
                          {"bundleId", Value(fileManager)}});
    application->setSelectedDocuments({QYApplicationDocumentModel::withPath(shelf)});
    QYGroupModelRef group = QYDataManager::shared().createGroup({application});

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("switch " + std::to_string(round));
        QYApplicationsManager::shared().showGroup(group);
        EXPECT_TRUE(e2e::eventually([&] { return windowsNaming("Project Shelf").size() == 1; }, 30))
            << "the folder did not open";
        EXPECT_TRUE(e2e::eventually(
            [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, 90));
        EXPECT_EQ(windowsNaming("Project Shelf").size(), 1u) << "another window of the folder";
    }
    for (const auto& w : windowsNaming("Project Shelf")) ::kill(w.pid, SIGTERM);
    fsys::remove_all(folder);
}

}  // namespace
