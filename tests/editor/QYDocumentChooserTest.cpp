// The document chooser: its rows from the application's documents and
// selected documents, ticking, the refresh rule, the add-file road and Done.

#include <gtest/gtest.h>

#include "editor/QYSelectApplicationWindowViewController.h"
#include "engine/QYApplicationsManager.h"
#include "engine/QYCommandRunner.h"
#include "platform/foundation/RunLoop.h"
#include "store/QYDataManager.h"
#include "support/CaseName.h"
#include "views/QYTableView.h"
#include "views/ViewsTest.h"

namespace {

// Builds a record from the three things these tests compare: name, path and window id. Passing
// std::nullopt leaves that part unset, which the sameness cases below depend on; tab() adds the
// tab flag afterwards.
QYApplicationDocumentModelRef document(const std::string& name, std::optional<std::string> path,
                                       std::optional<int64_t> windowId) {
    auto d = std::make_shared<QYApplicationDocumentModel>();
    d->setName(name);
    d->setDocumentPath(std::move(path));
    d->setWindowId(windowId);
    return d;
}

// Counts the callbacks instead of acting on them, so a test can tell one report from two.
// `changed` is checked for exact totals, `stateChanged` only for being above zero.
struct ChooserDelegate : QYSelectApplicationWindowViewControllerDelegate {
    int changed = 0, shouldClose = 0, stateChanged = 0;
    void applicationDocumentsChanged(const QYApplicationModelRef&) override { ++changed; }
    void applicationDocumentShouldClose() override { ++shouldClose; }
    void applicationDocumentStateChanged() override { ++stateChanged; }
};

// Stands in for the open tool: prints the given text (nothing: opened).
struct PrintingRunner : QYCommandRunner {
    explicit PrintingRunner(std::string text) : printed(std::move(text)) {}
    // Starts no process: it keeps the arguments and ignores the program's name and the error
    // string. The result always holds a string, so an empty text means "ran and printed nothing",
    // which is different from std::nullopt.
    std::optional<std::string> runProgram(const std::string&, const std::vector<std::string>& given,
                                          std::string*) override {
        arguments = given;
        return printed;
    }
    std::string printed;
    // Overwritten by each run, so it holds the arguments of the last one only.
    std::vector<std::string> arguments;
};

}  // namespace

class DocumentChooserTest : public qytest::ViewsTest {
protected:
    // Folds name and tick into one string per row, in the chooser's own order: a ticked Beta reads
    // "Beta+", an unticked one "Beta". One comparison then checks order, names and ticks together.
    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (const auto& row : chooser.documents) names.push_back(row->name() + (row->selected() ? "+" : ""));
        return names;
    }
    // Null when the row has no view or a view of another class, so check it before the first use.
    QYSelectableTableCellView* cell(int row) {
        return dynamic_cast<QYSelectableTableCellView*>(chooser.tableView->viewAtRow(row));
    }
    QYSelectApplicationWindowViewController chooser;
    ChooserDelegate delegate;
};

namespace {

struct SameDocumentCase {
    const char* name;
    // Either may be null, standing for no document at all.
    QYApplicationDocumentModelRef a, b;
    bool same;
};

class DocumentChooserSameDocument : public DocumentChooserTest,
                                    public ::testing::WithParamInterface<SameDocumentCase> {};

TEST_P(DocumentChooserSameDocument, IsSameWindowIdAndPath) {
    EXPECT_EQ(QYIsSameDocument(GetParam().a, GetParam().b), GetParam().same);
}

// The first case differs in name alone and still matches, so the name plays no part. A null record
// counts as one with neither window id nor path: it equals a document lacking both, but not one
// with the path "/p".
INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentChooserSameDocument,
    ::testing::Values(
        SameDocumentCase{"SameWindowIdAndPath", document("x", "/p", 1), document("other name", "/p", 1), true},
        SameDocumentCase{"AnotherWindowId", document("x", "/p", 1), document("x", "/p", 2), false},
        SameDocumentCase{"AnotherPath", document("x", "/p", std::nullopt), document("x", "/q", std::nullopt), false},
        SameDocumentCase{"NeitherAgainstNone", document("x", std::nullopt, std::nullopt), nullptr, true},
        SameDocumentCase{"APathAgainstNone", document("x", "/p", std::nullopt), nullptr, false}),
    qytest::CaseName());

}  // namespace

// Three user documents and two selected ones give four rows, because "Beta copy" has the window id
// and path of Beta (7, beta.txt) and merges into it. The row keeps the user document's name. Delta
// is only among the selected documents and still gets a row, ticked.
TEST_F(DocumentChooserTest, ListsDocumentsTicksSelectedOnesAndSorts) {
    auto app = runningApplication("Editor", "org.editor", {"txt"});
    auto b = document("Beta", "/home/u/beta.txt", 7);
    app->setUserDocuments({document("Gamma", "/home/u/gamma.txt", 3), b, document("Alpha", "/home/u/alpha.txt", 1)});
    app->setSelectedDocuments({document("Beta copy", "/home/u/beta.txt", 7), document("Delta", "/home/u/d.txt", 9)});
    chooser.delegate = &delegate;
    chooser.setApplication(app);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Alpha", "Beta+", "Delta+", "Gamma"}));
    // Compares pointers: ticks and edits must reach the record the application holds, which an
    // equal copy would not do.
    EXPECT_EQ(chooser.documents[1]->document, b);  // the very record, not a copy
    EXPECT_TRUE(chooser.documents[0]->isMissing());  // no such file
    ASSERT_NE(cell(0), nullptr);
    EXPECT_TRUE(cell(0)->imageView->isHidden());

    // Ticking Alpha appends its record once; unticking removes the first same one.
    cell(0)->clickCheckbox();
    // The application began with two selected documents, so the tick makes three, with the new one
    // last.
    auto selected = app->selectedDocuments();
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected.back(), chooser.documents[0]->document);
    cell(0)->clickCheckbox();
    EXPECT_EQ(app->selectedDocuments().size(), 2u);
    chooser.tableView->clickRow(0);  // a click anywhere on the row toggles it
    EXPECT_EQ(app->selectedDocuments().size(), 3u);
    EXPECT_TRUE(chooser.documents[0]->selected());
    // The row click serves only as a toggle; the table is left with no selected row.
    EXPECT_EQ(chooser.tableView->selectedRow(), -1);
    // Two checkbox clicks and one row click. The delegate was already set when setApplication
    // filled the list, so filling it must not count as a change.
    EXPECT_EQ(delegate.changed, 3);
}

// Plain files are sorted by name, but tabs are not: sorting names as text would put "Many 10"
// before "Many 2". Window 5's tabs stay together and come before window 9's "Many 1", and Zeta,
// although given first, ends up last.
TEST_F(DocumentChooserTest, ABrowsersTabsKeepTheirWindowAndTabOrderAheadOfFiles) {
    auto app = runningApplication("Browser", "org.browser", {"html"});
    auto tab = [](const std::string& name, int64_t window) {
        auto d = document(name, "https://e.org/" + name, window);
        d->setIsTab(true);
        return d;
    };
    app->setUserDocuments({document("Zeta", "/home/u/zeta.html", std::nullopt), tab("Many 2", 5), tab("Many 10", 5),
                           tab("Many 1", 9), document("Alpha", "/home/u/alpha.html", std::nullopt)});
    chooser.setApplication(app);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Many 2", "Many 10", "Many 1", "Alpha", "Zeta"}));
}

namespace {

struct ReloadCase {
    const char* name;
    // None: the chooser's application has no bundle identifier.
    std::optional<std::string> chooserBundleId;
    std::optional<std::string> posted;  // none: no user information
    bool reloads;
};

class DocumentChooserReload : public DocumentChooserTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(DocumentChooserReload, OnlyForItsOwnApplication) {
    const ReloadCase& c = GetParam();
    auto app = std::make_shared<QYApplicationModel>("Editor", "", nullptr, std::nullopt, nullptr, c.chooserBundleId);
    chooser.setApplication(app);
    ASSERT_TRUE(chooser.documents.empty());
    // Set after setApplication, so the chooser still shows the empty list. The new row can appear
    // only if the notification makes it reload, and the row count below tells which happened.
    app->setUserDocuments({document("New", "/n", 1)});
    auto& center = platform::NotificationCenter::defaultCenter();
    if (c.posted)
        center.post(QYDataManager::Notifications::dataRefreshed, nullptr,
                    {{QYDataManager::Notifications::Key::bundleId, platform::Value(*c.posted)}});
    else
        center.post(QYDataManager::Notifications::dataRefreshed);
    // No queue is drained first, so the reload is expected to be done by the time post() returns.
    EXPECT_EQ(chooser.documents.size(), c.reloads ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Notifications, DocumentChooserReload,
                         ::testing::Values(ReloadCase{"AnotherApplication", "org.editor", "org.other", false},
                                           ReloadCase{"ItsOwnApplication", "org.editor", "org.editor", true},
                                           ReloadCase{"NoUserInformation", "org.editor", std::nullopt, false},
                                           ReloadCase{"NeitherHasAnIdentifier", std::nullopt, std::nullopt, true}),
                         qytest::CaseName());

}  // namespace

// The identifier is written in mixed case here and in lower case in the installed entry, so both
// recognising the file manager and finding its name must ignore case.
TEST_F(DocumentChooserTest, FinderAddsFoldersAndOtherApplicationsFilesOfTheirTypes) {
    // The file manager is named as the desktop names it; without its entry,
    // by what it is.
    auto finder = runningApplication("Files", "COM.apple.FINDER", {"txt"});
    chooser.setApplication(finder);
    EXPECT_EQ(chooser.addFileButton->text(), "Add Folder");
    EXPECT_EQ(chooser.addFileTextLabel->text(),
              "Click the Add Folder button to add a folder that will be opened with the file manager.");
    desktop().installApplication({"Thunar File Manager", "com.apple.finder", "/usr/share/applications/thunar.desktop"});
    // Going to another application and back makes the chooser work out the label again, now that
    // the entry is installed.
    chooser.setApplication(runningApplication("Viewer", "org.viewer"));
    chooser.setApplication(finder);
    EXPECT_EQ(chooser.addFileTextLabel->text(),
              "Click the Add Folder button to add a folder that will be opened with Thunar File Manager.");
    chooser.addFileAction();  // the panel is cancelled
    EXPECT_EQ(chooser.state(), QYSelectApplicationWindowViewController::ViewState::normal);

    auto plain = runningApplication("Viewer", "org.viewer");
    chooser.setApplication(plain);
    EXPECT_EQ(chooser.addFileButton->text(), "Add File");
    chooser.addFileAction();
    auto editor = runningApplication("Editor", "org.editor", {"txt", "md"});
    chooser.setApplication(editor);
    chooser.addFileAction();

    // One request for each addFileAction, in order: the file manager, the viewer without types,
    // the editor. The earlier cancelled panel counts too.
    ASSERT_EQ(openPanel->asked.size(), 3u);
    EXPECT_TRUE(openPanel->asked[0].canChooseDirectories);
    EXPECT_FALSE(openPanel->asked[0].canChooseFiles);
    // The file manager was given "txt" as a type, yet a folder panel carries no type filter.
    EXPECT_FALSE(openPanel->asked[0].allowedFileTypes.has_value());
    EXPECT_TRUE(openPanel->asked[1].canChooseFiles);
    // An application with no known types gets no filter at all, rather than an empty list of
    // allowed types.
    EXPECT_FALSE(openPanel->asked[1].allowedFileTypes.has_value());
    EXPECT_EQ(openPanel->asked[2].allowedFileTypes, (std::vector<std::string>{"txt", "md"}));
    for (const auto& options : openPanel->asked) EXPECT_FALSE(options.allowsMultipleSelection);
}

TEST_F(DocumentChooserTest, ChromeGoesStraightToConfirmationAndDoneNeedsAWindow) {
    auto chrome = runningApplication("Chrome", "com.google.chrome");
    chooser.delegate = &delegate;
    chooser.setApplication(chrome);
    openPanel->answers.push_back({QYOpenPanelPresenter::responseOK, {"file:///home/u/page.html"}});
    chooser.addFileAction();
    drainMainQueue();
    using State = QYSelectApplicationWindowViewController::ViewState;
    EXPECT_EQ(chooser.state(), State::confirmation);
    ASSERT_NE(chooser.openedDocument, nullptr);
    EXPECT_TRUE(chooser.openedDocument->isTab());
    EXPECT_EQ(chooser.openedDocument->documentPath(), "file:///home/u/page.html");
    EXPECT_EQ(chooser.fileInfoLabel->text(), "page.html");
    EXPECT_FALSE(chooser.confirmContainerView->isHidden());
    EXPECT_TRUE(chooser.fileListsView->isHidden());
    EXPECT_GT(delegate.stateChanged, 0);

    // Chrome shows no window: Done keeps the confirmation.
    chooser.confirmFileAction();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message,
              "Selected window can\u2019t be detected. Please bring it to front and press Done again.");
    EXPECT_EQ(alerts->shown[0].button, "Ok");
    // State and opened document both survive the failed Done, so the user can bring the window
    // forward and press it again.
    EXPECT_EQ(chooser.state(), State::confirmation);
    EXPECT_NE(chooser.openedDocument, nullptr);

    chooser.cancelFileAction();
    drainMainQueue();
    EXPECT_EQ(chooser.state(), State::normal);
    EXPECT_EQ(chooser.openedDocument, nullptr);
    EXPECT_TRUE(chooser.confirmContainerView->isHidden());
    // Choosing a file adds nothing to the application by itself; cancelling therefore leaves its
    // list empty.
    EXPECT_TRUE(chrome->userDocuments().empty());

    chooser.closePopup();
    EXPECT_EQ(delegate.shouldClose, 1);
}

// Enters the confirmation state directly, skipping panel and open tool, to test Done alone. The
// application has a window titled like the file, which Done can find and record.
TEST_F(DocumentChooserTest, DoneRecordsTheWindowAndAddsTheDocumentTicked) {
    auto app = runningApplication("Editor", "org.editor", {"txt"});
    desktop().applicationWithBundleId("org.editor")->addWindow("draft.txt", {40, 30, 500, 400});
    chooser.delegate = &delegate;
    chooser.setApplication(app);
    auto opened = QYApplicationDocumentModel::withPath("/home/u/draft.txt");
    chooser.openedDocument = opened;
    chooser.setState(QYSelectApplicationWindowViewController::ViewState::confirmation);
    drainMainQueue();

    chooser.confirmFileAction();
    drainMainQueue();
    EXPECT_TRUE(alerts->shown.empty());
    ASSERT_EQ(app->userDocuments().size(), 1u);
    ASSERT_EQ(app->selectedDocuments().size(), 1u);
    // Both lists must hold the same record, not two equal ones, so that the window recorded on it
    // is seen through either.
    EXPECT_EQ(app->userDocuments()[0], app->selectedDocuments()[0]);
    EXPECT_NE(app->userDocuments()[0]->axWindow(), nullptr);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"draft.txt+"}));
    EXPECT_EQ(chooser.state(), QYSelectApplicationWindowViewController::ViewState::normal);
    EXPECT_EQ(chooser.openedDocument, nullptr);
    // Adding to both lists is reported as one change.
    EXPECT_EQ(delegate.changed, 1);
}

namespace {

using ChooserState = QYSelectApplicationWindowViewController::ViewState;

struct ChosenFileCase {
    const char* name;
    std::string printed;  // what the open tool says; nothing: opened
    ChooserState after;
};

class DocumentChooserChosenFile : public DocumentChooserTest, public ::testing::WithParamInterface<ChosenFileCase> {};

TEST_P(DocumentChooserChosenFile, OpensOnTheSwitchQueueThenWaitsForDone) {
    const ChosenFileCase& c = GetParam();
    auto runner = std::make_shared<PrintingRunner>(c.printed);
    QYApplicationsManager::shared().setCommandRunner(runner);
    // The runner sits in a shared manager that outlives the test. A destructor takes it out even
    // when a failed ASSERT returns early, so later tests don't inherit it.
    struct RunnerReset {
        ~RunnerReset() { QYApplicationsManager::shared().setCommandRunner(nullptr); }
    } reset;
    auto app = runningApplication("Editor", "org.editor", {"txt"});
    chooser.setApplication(app);
    openPanel->answers.push_back({QYOpenPanelPresenter::responseOK, {"file:///home/u/notes.txt"}});
    chooser.addFileAction();
    // The open runs on the switch queue; its answer comes through the main queue.
    EXPECT_EQ(chooser.state(), ChooserState::selecting);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return chooser.state() != ChooserState::selecting; }, 10));
    drainMainQueue();
    EXPECT_EQ(chooser.state(), c.after);
    EXPECT_EQ(runner->arguments, (std::vector<std::string>{"-b", "org.editor", "/home/u/notes.txt"}));
    if (c.printed.empty()) {
        ASSERT_NE(chooser.openedDocument, nullptr);
        EXPECT_EQ(chooser.openedDocument->documentPath(), "/home/u/notes.txt");
        EXPECT_EQ(chooser.fileInfoLabel->text(), "notes.txt");
        EXPECT_TRUE(alerts->shown.empty());
    } else {
        // Any printed text counts as a refusal: it is shown to the user word for word and no
        // document is kept.
        EXPECT_EQ(chooser.openedDocument, nullptr);
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].message, c.printed);
        EXPECT_EQ(alerts->shown[0].button, "Ok");
    }
    chooser.cancelFileAction();
    drainMainQueue();
}

TEST_F(DocumentChooserTest, CancelClosesTheFolderWindowTheFileManagerOpenedForIt) {
    auto runner = std::make_shared<PrintingRunner>("");
    QYApplicationsManager::shared().setCommandRunner(runner);
    struct RunnerReset {
        ~RunnerReset() { QYApplicationsManager::shared().setCommandRunner(nullptr); }
    } reset;
    auto finder = runningApplication("Files", "COM.apple.FINDER");
    auto files = desktop().applicationWithBundleId("COM.apple.FINDER");
    ASSERT_NE(files, nullptr);
    // Open before the folder is chosen, so it must survive the cancel: only a window that appeared
    // with the open may be closed.
    files->addWindow("Home", {0, 0, 400, 300});
    chooser.setApplication(finder);
    auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& w : files->windows()) out.push_back(w->title());
        std::sort(out.begin(), out.end());
        return out;
    };
    // Cancel comes first because it removes "Projects" again, so the second round also starts from
    // "Home" alone. The other way round, the window kept by Done would still be there when the
    // cancel round began.
    for (bool cancelled : {true, false}) {
        openPanel->answers.push_back({QYOpenPanelPresenter::responseOK, {"file:///home/u/Projects"}});
        chooser.addFileAction();
        // The runner opens nothing, so the test adds the window itself, before the main loop has
        // run and delivered the tool's answer.
        files->addWindow("Projects", {50, 50, 400, 300});  // the folder the open showed
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return chooser.state() != ChooserState::selecting; }, 10));
        drainMainQueue();
        ASSERT_EQ(chooser.state(), ChooserState::confirmation);
        if (cancelled) {
            chooser.cancelFileAction();
            drainMainQueue();
            // The window the user had stays.
            EXPECT_EQ(titles(), (std::vector<std::string>{"Home"}));
        } else {
            chooser.confirmFileAction();
            drainMainQueue();
            // Done keeps the folder's window, since it now belongs to a document the user
            // accepted.
            EXPECT_EQ(titles(), (std::vector<std::string>{"Home", "Projects"}));
        }
    }
    EXPECT_EQ(chooser.state(), ChooserState::normal);
}

INSTANTIATE_TEST_SUITE_P(ToolAnswers, DocumentChooserChosenFile,
                         ::testing::Values(ChosenFileCase{"Opened", "", ChooserState::confirmation},
                                           ChosenFileCase{"Refused", "cannot open notes.txt", ChooserState::normal}),
                         qytest::CaseName());

}  // namespace
