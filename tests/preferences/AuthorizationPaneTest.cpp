// The authorization pane: Recheck announces the permission only when it is
// granted, both buttons lower the floating window, Quit terminates.

#include "views/QYWindowController.h"

#include "preferences/QYAuthorizationViewController.h"
#include "preferences/PreferencesTestSupport.h"
#include "support/CaseName.h"

namespace {

class AuthorizationPaneTest : public qytest::PreferencesTest {};

// The expected counts are for a single Recheck: posts is the number of completion notifications,
// prompts the number of system prompts really shown.
struct RecheckCase {
    const char* name;
    bool trusted;
    int posts;
    int prompts;  // the system prompt shows only while untrusted
};

class AuthorizationRecheckTest : public AuthorizationPaneTest, public ::testing::WithParamInterface<RecheckCase> {};

TEST_P(AuthorizationRecheckTest, PostsOnlyWhenTrustedAndAlwaysPrompts) {
    const RecheckCase& c = GetParam();
    // The trust state is set before the pane is created, so that the pane meets it from the start.
    desktop().setTrusted(c.trusted);
    QYAuthorizationViewController pane;
    QYWindow window;
    // Recheck lowers the window that holds the pane's view, so the view needs a window around it
    // for the level to be checked.
    pane.view()->setParent(&window);
    // Starting from the floating level gives the last check its meaning: the window can end at
    // normal only if the action lowered it.
    qySetWindowLevel(&window, QYWindowLevels::floating);
    qytest::NotificationCounter completed("authorizationCompleted");
    // Requests and prompts are counted apart, and as differences from these values. A trusted
    // desktop gets 1 request and shows 0 prompts; an untrusted one gets 1 and shows 1.
    int requestsBefore = desktop().trustPromptRequests();
    int promptsBefore = desktop().trustPromptCount();

    pane.recheckAction();

    EXPECT_EQ(completed.count(), c.posts);
    // The notification carries no sender object. In the untrusted case the list is empty and the
    // loop checks nothing.
    for (const auto& object : completed.objects) EXPECT_EQ(object, nullptr);
    EXPECT_EQ(desktop().trustPromptRequests() - requestsBefore, 1);
    EXPECT_EQ(desktop().trustPromptCount() - promptsBefore, c.prompts);
    EXPECT_EQ(qyWindowLevel(&window), QYWindowLevels::normal);
}

INSTANTIATE_TEST_SUITE_P(Trust, AuthorizationRecheckTest,
                         ::testing::Values(RecheckCase{"Untrusted", false, 0, 1}, RecheckCase{"Trusted", true, 1, 0}),
                         qytest::CaseName());

// Trust is not set here, so the two posts rest on the fixture's desktop starting out trusted. The
// counter takes the name from the class, whereas the test above spells it out and so pins the
// string.
TEST_F(AuthorizationPaneTest, EachRecheckWhileTrustedPostsOnceMore) {
    QYAuthorizationViewController pane;
    qytest::NotificationCounter completed(QYAuthorizationViewController::authorizationCompletedNotificationName());
    pane.recheckAction();
    pane.recheckAction();
    EXPECT_EQ(completed.count(), 2);
}

TEST_F(AuthorizationPaneTest, ThePaneSaysWhatIsMissingAndOffersNoSettingsToOpen) {
    // The desktop's reason is part of the text; without one the pane still
    // names what is missing.
    QString given = QYAuthorizationViewController::reasonText("no EWMH window manager runs on display :5");
    EXPECT_TRUE(given.contains(QStringLiteral("no EWMH window manager runs on display :5"))) << given.toStdString();
    EXPECT_TRUE(given.contains(QStringLiteral("EWMH"))) << given.toStdString();
    QYAuthorizationViewController pane;
    QWidget* view = pane.view();
    ASSERT_TRUE(pane.reasonLabel);
    // No reason was passed in here, so this is the text the pane finds for itself. It has to speak
    // of the window manager, not of a permission.
    EXPECT_TRUE(pane.reasonLabel->text().contains(QStringLiteral("window manager")));
    EXPECT_FALSE(pane.reasonLabel->text().contains(QStringLiteral("permission")));
    // Recheck and Quit are its only buttons: no settings page that does not exist.
    QStringList buttons;
    for (auto* b : view->findChildren<QPushButton*>()) buttons << b->text();
    // Sorted so that the comparison does not depend on the order in which the buttons were added
    // to the view.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Quit"), QStringLiteral("Recheck")}));
    pane.recheckAction();
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(AuthorizationPaneTest, QuitTerminatesThroughTheApplication) {
    QYAuthorizationViewController pane;
    pane.view();
    pane.quitButton->click();
    // The list holds who asked for each termination: it must be the pane, not the button, and
    // exactly once.
    EXPECT_EQ(control->terminations, (std::vector<const void*>{&pane}));
}

}  // namespace
