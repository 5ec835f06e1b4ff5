// The About pane: the version line, the copyright and the licence, the
// links (one content-view event each, then the page, and a message when
// nothing opens it), feedback, updates with beta versions, and the button
// that dims its surroundings while held.

#include <QMouseEvent>

#include "preferences/PreferencesTestSupport.h"
#include "preferences/QYPreferencesAboutViewController.h"
#include "support/CaseName.h"
#include "views/QYViewSupport.h"

using Event = platform::usage::RecordingUsageEventReporter::Event;

namespace {

// Stands in for the alert presenter: it keeps the first argument of each runModal call and returns
// at once, so no modal window holds up the test. The second argument is dropped.
struct RecordingAlerts : QYAlertPresenter {
    std::vector<std::string> shown;
    void runModal(const std::string& message, const std::string&) override { shown.push_back(message); }
};

class AboutPaneTest : public qytest::PreferencesTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and, in TearDown, torn down last, so the recorder is
        // installed only while the base environment exists.
        qytest::PreferencesTest::SetUp();
        QYAlertPresenter::install(alerts);
    }
    void TearDown() override {
        // Installing null takes the recorder out again, so that alerts raised after this test do
        // not land in this fixture's list.
        QYAlertPresenter::install(nullptr);
        qytest::PreferencesTest::TearDown();
    }
    // Shared with the presenter slot, and held here as well so that the tests can read and clear
    // what was shown.
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
};

TEST_F(AboutPaneTest, VersionLine) {
    EXPECT_EQ(QYPreferencesAboutViewController::versionText("1.4"), "Version 1.4");
    // With no version to show, the line falls back to 1.0.0 instead of ending after the word
    // Version.
    EXPECT_EQ(QYPreferencesAboutViewController::versionText(std::nullopt), "Version 1.0.0");
    // The application version is state of the whole process and the label is filled from it, so it
    // is set before the pane's view is loaded and emptied again at the end of the test.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3"));
    QYPreferencesAboutViewController pane;
    pane.view();
    EXPECT_EQ(pane.versionLabel->text().toStdString(), "Version 2.3");
    QCoreApplication::setApplicationVersion(QString());
}

TEST_F(AboutPaneTest, ShowsTheCopyrightAndTheLicence) {
    QYPreferencesAboutViewController pane;
    pane.view();
    // An ASSERT, because both pointers are dereferenced below and a null one would crash the run
    // instead of failing this test.
    ASSERT_TRUE(pane.copyrightLabel && pane.licenceView);
    const QString line = pane.copyrightLabel->text();
    EXPECT_TRUE(line.contains(QString::fromUtf8("Copyright \u00a9 ")) && line.contains(QStringLiteral("MIT License")))
        << line.toStdString();
    const QString licence = pane.licenceView->toPlainText();
    EXPECT_TRUE(licence.startsWith(QStringLiteral("Permission is hereby granted")));
    EXPECT_TRUE(licence.contains(QStringLiteral("WITHOUT WARRANTY OF ANY KIND")));
    EXPECT_TRUE(pane.licenceView->isReadOnly());
}

// One row for each link. The action is a pointer to member, so one test body can call any of them;
// the suffix is appended to the site address, and an empty one means that the site address itself
// is expected.
struct LinkCase {
    const char* name;
    void (QYPreferencesAboutViewController::*action)();
    const char* eventName;
    const char* contentId;
    const char* suffix;
};

class AboutPaneLinkTest : public AboutPaneTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AboutPaneLinkTest, LogsOneEventThenOpensItsPage) {
    const LinkCase& c = GetParam();
    QYPreferencesAboutViewController pane;
    const std::string site = QYWebSite::address();
    // Searching from position 0 backwards can match only at the start, so a result of 0 means the
    // address begins with the scheme. It also proves the string is not empty, which back() needs
    // on the next line.
    ASSERT_EQ(site.rfind("https://", 0), 0u);
    // The suffixes bring their own slash: an address ending in one would turn "/updates" into
    // "//updates".
    ASSERT_NE(site.back(), '/');
    // The event is logged before the page opens.
    std::vector<std::size_t> eventsWhenOpened;
    // Both outcomes run on the same pane, so the second pass also shows that a link can be used
    // again. The event and alert records are cleared for each pass.
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "a browser opens it" : "nothing opens it");
        usage->clear();
        eventsWhenOpened.clear();
        alerts->shown.clear();
        // The handler runs at the moment of opening and notes how many events exist by then. A 1
        // means the event was already logged; a 0 would mean that the page came first.
        desktop().setOpenHandler([&](const std::string&, const std::optional<std::string>&) {
            eventsWhenOpened.push_back(usage->events().size());
            return opens;
        });
        // The list of opened addresses is not cleared between the passes, so the check is for one
        // more than before: the second pass starts with the first pass's address in it.
        const std::size_t before = openedURLs().size();
        (pane.*c.action)();
        Event expected{Event::Kind::ContentView, c.eventName, std::nullopt, "Documentation", c.contentId};
        // Comparing whole lists checks every field of the event and also rules out a second event.
        EXPECT_EQ(usage->events(), std::vector<Event>{expected});
        ASSERT_EQ(openedURLs().size(), before + 1);
        EXPECT_EQ(openedURLs().back(), site + c.suffix);
        EXPECT_EQ(eventsWhenOpened, std::vector<std::size_t>{1});
        // A page that cannot open is said, with its address.
        if (opens) {
            EXPECT_TRUE(alerts->shown.empty());
        } else {
            ASSERT_EQ(alerts->shown.size(), 1u);
            // The colon after the suffix pins the end of the address. For the link with an empty
            // suffix it makes sure that nothing follows the site address.
            EXPECT_NE(alerts->shown[0].find("could not open " + site + c.suffix + ":"), std::string::npos)
                << alerts->shown[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, AboutPaneLinkTest,
                         ::testing::Values(LinkCase{"WhatsNew", &QYPreferencesAboutViewController::whatsNewAction,
                                                    "Whats New", "web-whatsnew", "/updates"},
                                           LinkCase{"GetHelp", &QYPreferencesAboutViewController::getHelpAction,
                                                    "Get Help", "web-help", "/support"},
                                           LinkCase{"Newsletter", &QYPreferencesAboutViewController::newsletterAction,
                                                    "Newsletter", "web-newsletter", "/#Subscribe"},
                                           LinkCase{"OfficialWebPage",
                                                    &QYPreferencesAboutViewController::officialWebPageAction,
                                                    "Oficial Web Page", "web-official", ""}),
                         qytest::CaseName());

TEST_F(AboutPaneTest, UpdatesIncludeBetasAndFeedbackShowsItsDialog) {
    // Records the mode of each request, so that the test sees both how often the dialog was asked
    // for and with which mode.
    struct RecordingFeedback : QYFeedbackComponent {
        std::vector<int> modes;
        void showFeedbackDialog(int mode) override { modes.push_back(mode); }
    };
    auto feedback = std::make_shared<RecordingFeedback>();
    QYFeedbackComponent::install(feedback);
    QYPreferencesAboutViewController pane;
    pane.showFeedbackDialogWithSender();
    EXPECT_EQ(feedback->modes, std::vector<int>{0});
    // The check before this is an EXPECT, so a failure there still gets here; an ASSERT would
    // return with the recorder still installed.
    QYFeedbackComponent::install(nullptr);

    ASSERT_TRUE(pane.updater);
    EXPECT_TRUE(pane.updater->includesBetaUpdates());
    // Refusing to open the page drives the update check into its failure path, which has to end in
    // an alert.
    desktop().setOpenHandler([](const std::string&, const std::optional<std::string>&) { return false; });
    pane.checkForUpdatesAction();
    EXPECT_EQ(openedURLs(), std::vector<std::string>{QYWebSite::address() + "/updates"});
    ASSERT_EQ(alerts->shown.size(), 1u) << "a check for updates that opens nothing is said";
    EXPECT_NE(alerts->shown[0].find("/updates"), std::string::npos);
}

TEST_F(AboutPaneTest, AboutButtonDimsItsSuperviewWhileHeld) {
    QWidget container;
    container.resize(200, 100);
    // The container is the button's parent and deletes it when it goes out of scope, so the test
    // must not delete it.
    auto* button = new QYPreferencesAboutButton(QStringLiteral("Help"), &container);
    button->setGeometry(10, 10, 80, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&] { ++clicks; });
    container.show();
    // Two releases after the same press: (5, 5) lies inside the 80 by 30 button, while (150, 80)
    // less the button's position (10, 10) gives (140, 70), which is outside it but still over the
    // container.
    for (QPoint release : {QPoint(5, 5), QPoint(150, 80) - button->pos()}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        EXPECT_DOUBLE_EQ(QYAlphaValue(&container), 0.5);
        // The held buttons are given as NoButton because Qt reports the state after the event. The
        // press above lists the left button in both places for the same reason.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(release), button->mapToGlobal(QPointF(release)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &up);
        // The container gets its full opacity back even when the release falls outside; otherwise
        // a cancelled click would leave it dimmed.
        EXPECT_DOUBLE_EQ(QYAlphaValue(&container), 1.0);
    }
    EXPECT_EQ(clicks, 1);  // only the release inside sends the action
}

}  // namespace
