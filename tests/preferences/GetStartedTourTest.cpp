// The Get Started tour: opening, moving through the seven steps, closing
// and starting again at step 1, the key caps' look, and the keys and words
// the steps show.

#include "preferences/PreferencesTestSupport.h"
#include "preferences/QYHotKeyStatus.h"
#include "preferences/QYPreferencesGetStartedViewController.h"
#include "preferences/QYShortcut.h"
#include "support/CaseName.h"

#include <QLabel>
#include <QPushButton>

namespace {

class GetStartedTourTest : public qytest::PreferencesTest {
protected:
    // The number (1 to 7) of the step shown; 0 while the tour is closed.
    int shownStep(const QYPreferencesGetStartedViewController& pane) {
        // A closed tour counts as 0 without a look at the container, so the checks below apply to
        // an open tour only.
        if (!pane.isTourShown()) return 0;
        auto steps = pane.steps();
        int number = 0;
        // A step is shown by making it a child of the container. The loop does not stop at the
        // first one found, so that a step left behind by a move is reported too.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            bool inContainer = steps[i]->parentWidget() == pane.stepContainerView;
            if (inContainer) {
                EXPECT_EQ(number, 0) << "two steps in the container";
                // The index starts at 0 and the step numbers at 1, which leaves 0 free to mean
                // that no step is shown.
                number = int(i) + 1;
            }
        }
        // The pane's own idea of the current step must agree with what the container holds. These
        // are EXPECTs because an ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(pane.selectedStepView, number ? steps[number - 1] : nullptr);
        return number;
    }
};

TEST_F(GetStartedTourTest, StepsMoveAndTheTourRestartsAtStepOne) {
    QYPreferencesGetStartedViewController pane;
    pane.view();
    EXPECT_EQ(shownStep(pane), 0);
    pane.getStartedButton->click();
    EXPECT_EQ(shownStep(pane), 1);
    // The tour opens at step 1, so six moves reach step 7, each checked on its own.
    for (int step = 2; step <= 7; ++step) {
        pane.goToNextStep();
        EXPECT_EQ(shownStep(pane), step);
    }
    pane.goToNextStep();  // past the last step
    EXPECT_EQ(shownStep(pane), 0);
    // Closing has already set the selection back to step 1, before the tour is opened again.
    EXPECT_EQ(pane.selectedStepView, pane.step1View.get());
    pane.getStartedAction();
    EXPECT_EQ(shownStep(pane), 1);

    // previous: 1 closes; 5 goes to 4; closing on 4 restarts at 1; start while running keeps the step.
    pane.goToPreviousStep();
    EXPECT_EQ(shownStep(pane), 0);
    pane.getStartedAction();
    // Four moves from step 1 lead to step 5.
    for (int i = 0; i < 4; ++i) pane.goToNextStep();
    EXPECT_EQ(shownStep(pane), 5);
    pane.goToPreviousStep();
    EXPECT_EQ(shownStep(pane), 4);
    // Starting a tour that is already open must change nothing: it stays at 4 instead of jumping
    // back to 1.
    pane.getStartedAction();
    EXPECT_EQ(shownStep(pane), 4);
    // Closed in the middle, at step 4, so that the restart at 1 shows the position is forgotten
    // and not merely left at the first step.
    pane.hideSteps();
    EXPECT_EQ(shownStep(pane), 0);
    pane.getStartedAction();
    EXPECT_EQ(shownStep(pane), 1);
}

TEST_F(GetStartedTourTest, KeyCapsGetACapsuleBorder) {
    QYPreferencesGetStartedViewController pane;
    pane.view();
    for (QWidget* cap : std::initializer_list<QWidget*>{pane.step2OptionLabel, pane.step5NumberLabel3,
                                                        pane.step6TildaLabel2}) {
        ASSERT_NE(cap, nullptr);
        auto look = QYPreferencesGetStartedViewController::keyCapLook(cap);
        // A radius of half the height makes the ends of the cap full half circles.
        EXPECT_DOUBLE_EQ(look.cornerRadius, cap->height() / 2.0);
        EXPECT_DOUBLE_EQ(look.borderWidth, 1.0);
        EXPECT_EQ(look.borderColor, QColor::fromRgbF(0, 0, 0, 0.2));
    }
    // A bare widget of 40 by 20 must get a radius of 10, half its height and not half its width.
    // It also shows that the method needs nothing but a QWidget.
    QWidget cap;
    cap.resize(40, 20);
    pane.setupColoredLabelsWithLabelView(&cap, pane.borderColor);
    EXPECT_DOUBLE_EQ(QYPreferencesGetStartedViewController::keyCapLook(&cap).cornerRadius, 10.0);
}

using platform::keys::commandMask;
using platform::keys::controlMask;
using platform::keys::optionMask;

// An empty shortcut stands for no hot key set. Only the group key can be marked as refused; the
// words and caps are what the steps must then show.
struct TourKeysCase {
    const char* name;
    std::optional<QYShortcut> group, application;
    bool groupRefused;
    // What steps 2 and 6 say, the caps of step 2 (none: the row is hidden)
    // and of step 6.
    const char* step2;
    const char* step6;
    std::vector<const char*> step2Caps, step6Caps;
};

class GetStartedTourKeysTest : public qytest::PreferencesTest, public ::testing::WithParamInterface<TourKeysCase> {
protected:
    void SetUp() override {
        qytest::PreferencesTest::SetUp();
        // The status is one object shared by the whole process. A refusal left over from another
        // test would add its sentence to step 2, so it is cleared both before and after each case.
        QYHotKeyStatus::shared().reset();
    }
    void TearDown() override {
        QYHotKeyStatus::shared().reset();
        qytest::PreferencesTest::TearDown();
    }
};

// Gives the captions of the caps that are not hidden, in the order passed, so a hidden row comes
// out as an empty list.
std::vector<std::string> captions(std::initializer_list<QWidget*> caps) {
    std::vector<std::string> out;
    // isVisible() would be false for each cap, since the pane is never put on the screen.
    // isVisibleTo() asks whether the cap would show if its window did, and window() is the top of
    // whatever tree holds the cap.
    for (QWidget* cap : caps)
        if (cap->isVisibleTo(cap->window())) out.push_back(QYPreferencesGetStartedViewController::keyCapCaption(cap).toStdString());
    return out;
}

// The steps show the keys in effect by the desktop's names, whether set
// before the pane loads or changed while it shows, and say when a key does
// not work or none is set.
TEST_P(GetStartedTourKeysTest, StepsShowTheKeysInEffect) {
    const TourKeysCase& c = GetParam();
    const std::string& groupKey = QYShortcutDefaultsKeys::switcherDefaultKey();
    const std::string& applicationKey = QYShortcutDefaultsKeys::applicationSwitcherDefaultKey();
    // Each case runs twice, with the keys stored either before the pane exists or after its tour
    // is open. The second pass fails if the pane reads the keys only while loading.
    for (bool afterLoading : {false, true}) {
        SCOPED_TRACE(afterLoading ? "changed while shown" : "set before");
        auto& defaults = platform::UserDefaults::standard();
        // Another setting first, so that the change is one the pane sees.
        QYShortcut(platform::keys::space, controlMask | commandMask).storeInUserDefaults(groupKey);
        // No case uses Ctrl+Super+Space, so put() below changes both keys in each pass. Without
        // this the second pass would store what the first one left, and there would be no change
        // to notice.
        QYShortcut(platform::keys::space, controlMask | commandMask).storeInUserDefaults(applicationKey);
        // A case without a shortcut removes the setting instead of storing an empty one.
        auto put = [&] {
            if (c.group) c.group->storeInUserDefaults(groupKey); else defaults.remove(groupKey);
            if (c.application) c.application->storeInUserDefaults(applicationKey); else defaults.remove(applicationKey);
            QYHotKeyStatus::shared().setRefused(groupKey, c.groupRefused);
        };
        if (!afterLoading) put();
        QYPreferencesGetStartedViewController pane;
        pane.view();
        pane.getStartedAction();
        // From here on the pane gets no call that would refresh it, so the texts checked below can
        // be right only if it follows the settings and the hot key status by itself.
        if (afterLoading) put();
        EXPECT_EQ(pane.stepText(2).toStdString(), c.step2);
        EXPECT_EQ(pane.stepText(6).toStdString(), c.step6);
        // The expected captions are copied into strings because comparing the const char pointers
        // would compare addresses, not text.
        EXPECT_EQ(captions({pane.step2OptionLabel, pane.step2TabLabel}), std::vector<std::string>(c.step2Caps.begin(), c.step2Caps.end()));
        // Step 4 shows the same group key as step 2, so it is held against the same captions.
        EXPECT_EQ(captions({pane.step4OptionLabel, pane.step4TabLabel}), std::vector<std::string>(c.step2Caps.begin(), c.step2Caps.end()));
        EXPECT_EQ(captions({pane.step6OptionLabel, pane.step6TabLabel}), std::vector<std::string>(c.step6Caps.begin(), c.step6Caps.end()));
    }
}

// All the modifiers share one cap: control and option with Space give "Ctrl+Alt" and "Space", not
// three caps. A refused key keeps its caps and gains a sentence, while a key that is not set has
// no caps at all.
INSTANTIATE_TEST_SUITE_P(
    Keys, GetStartedTourKeysTest,
    ::testing::Values(
        TourKeysCase{"Defaults", QYShortcut(platform::keys::tab, optionMask), QYShortcut(platform::keys::tab, controlMask),
                     false, "Hold Alt and press Tab to show your groups.",
                     "Ctrl+Tab shows the applications of the group you switched to last; keep Ctrl held to move "
                     "between them and release it to switch.",
                     {"Alt", "Tab"}, {"Ctrl", "Tab"}},
        TourKeysCase{"OthersChosen", QYShortcut(platform::keys::space, controlMask | optionMask),
                     QYShortcut(platform::keys::grave, commandMask), false,
                     "Hold Ctrl+Alt and press Space to show your groups.",
                     "Super+` shows the applications of the group you switched to last; keep Super held to move "
                     "between them and release it to switch.",
                     {"Ctrl+Alt", "Space"}, {"Super", "`"}},
        TourKeysCase{"GroupKeyRefused", QYShortcut(platform::keys::tab, commandMask), std::nullopt, true,
                     "Hold Super and press Tab to show your groups. Super+Tab does not work now: another program "
                     "(the window manager?) holds it. Choose another key in the General pane.",
                     "No hot key is set for the application switcher, which shows the applications of the group you "
                     "switched to last: choose one in the General pane.",
                     {"Super", "Tab"}, {}},
        TourKeysCase{"NoGroupKey", std::nullopt, QYShortcut(platform::keys::tab, controlMask), false,
                     "No hot key is set for the group switcher: choose one in the General pane. Meanwhile Show "
                     "Groups in the menu of Quillary's tray icon shows them.",
                     "Ctrl+Tab shows the applications of the group you switched to last; keep Ctrl held to move "
                     "between them and release it to switch.",
                     {}, {"Ctrl", "Tab"}}),
    qytest::CaseName());

// No step shows a glyph that means nothing: no "×", no key twice in a row,
// no "+" between keys that are not pressed together; the words are this
// desktop's (a tray icon, starting at login).
TEST_F(GetStartedTourTest, StepsSayTheDesktopsWordsWithoutStrayGlyphs) {
    // Both keys are stored before the pane loads: without a key its row of caps is hidden, and the
    // checks of the rows would have nothing to look at. They also fix the Alt and Ctrl expected at
    // the end.
    QYShortcut(platform::keys::tab, optionMask).storeInUserDefaults(QYShortcutDefaultsKeys::switcherDefaultKey());
    QYShortcut(platform::keys::tab, controlMask)
        .storeInUserDefaults(QYShortcutDefaultsKeys::applicationSwitcherDefaultKey());
    QYPreferencesGetStartedViewController pane;
    pane.view();
    QString all;
    // This goes through all the steps, not just the one in the container, so visibility is asked
    // relative to the step itself.
    for (QWidget* step : pane.steps()) {
        SCOPED_TRACE(step->objectName().toStdString());
        for (QLabel* label : step->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(step)) continue;
            EXPECT_NE(label->text(), QStringLiteral("\u00d7"));
            // The line break keeps the end of one label from joining the start of the next into a
            // phrase that neither of them shows.
            all += label->text() + '\n';
        }
        for (QPushButton* button : step->findChildren<QPushButton*>()) {
            EXPECT_GT(button->text().size(), 1) << "a glyph for a button: " << button->text().toStdString();
            all += button->text() + '\n';
        }
        // Each row of caps: no caption twice.
        int capsSeen = 0;
        // Any widget may be a row, so all descendants are tried, but only their direct children
        // count as its caps. A caption may therefore come back in another row of the same step, as
        // Alt does in step 5.
        for (QWidget* row : step->findChildren<QWidget*>()) {
            std::vector<QString> seen;
            for (QObject* child : row->children()) {
                // The children also include layouts, labels and plain widgets; the cast gives null
                // for these and they are passed over.
                auto* cap = dynamic_cast<QYColoredView*>(child);
                if (!cap || !cap->isVisibleTo(step)) continue;
                const QString caption = QYPreferencesGetStartedViewController::keyCapCaption(cap);
                EXPECT_EQ(std::count(seen.begin(), seen.end(), caption), 0) << caption.toStdString();
                seen.push_back(caption);
                ++capsSeen;
            }
        }
        const bool hasKeys = step == pane.step2View.get() || step == pane.step4View.get() ||
                             step == pane.step5View.get() || step == pane.step6View.get();
        // Guards against passing for nothing: if no child were recognised as a cap, the check for
        // duplicates would never run. Steps 2, 4, 5 and 6 must have caps and the others none.
        EXPECT_EQ(capsSeen > 0, hasKeys) << "the rows of caps were not looked at";
    }
    // The search is for parts of the text and minds the case, so "Option" is refused but an
    // ordinary "option" in a sentence is not.
    for (const char* foreign : {"menu-bar", "menu bar", "login item", "Option", "Command", "Finder"})
        EXPECT_FALSE(all.contains(QString::fromUtf8(foreign))) << foreign;
    EXPECT_TRUE(all.contains(QStringLiteral("tray icon")));
    EXPECT_TRUE(all.contains(QStringLiteral("starts at login")));
    // The number keys stand side by side, joined to the modifier only.
    QWidget* numbers = pane.step5NumberLabel->parentWidget();
    int pluses = 0;
    // Direct children only, so that a label inside a cap is not taken for a sign between the caps.
    for (QLabel* label : numbers->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        pluses += label->text() == QStringLiteral("+");
    // One plus, between Alt and the first number; a sign between the numbers would raise the
    // count.
    EXPECT_EQ(pluses, 1);
    EXPECT_EQ(captions({pane.step5OptionLabel3, pane.step5NumberLabel, pane.step5NumberLabel2, pane.step5NumberLabel3}),
              (std::vector<std::string>{"Alt", "1", "2", "3"}));
    // Three caps are passed and two captions expected, so one of them has to be hidden; were it
    // visible, its caption would appear here too.
    EXPECT_EQ(captions({pane.step5OptionLabel, pane.step5TildaLabel, pane.step5TildaLabel2}),
              (std::vector<std::string>{"Alt", "`"}));
    // Step 6 takes its modifier from the application switcher's key, hence Ctrl here where step 5
    // shows the group key's Alt.
    EXPECT_EQ(captions({pane.step6OptionLabel2, pane.step6TildaLabel, pane.step6TildaLabel2}),
              (std::vector<std::string>{"Ctrl", "`"}));
}

}  // namespace
