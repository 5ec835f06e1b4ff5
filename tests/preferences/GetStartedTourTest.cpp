// The Get Started tour: opening, moving through the seven steps, closing
// and starting again at step 1, and the key caps' look.

#include "preferences/PreferencesTestSupport.h"
#include "preferences/QYPreferencesGetStartedViewController.h"

namespace {

class GetStartedTourTest : public qytest::PreferencesTest {
protected:
    // The number (1 to 7) of the step shown; 0 while the tour is closed.
    int shownStep(const QYPreferencesGetStartedViewController& pane) {
        if (!pane.isTourShown()) return 0;
        auto steps = pane.steps();
        int number = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            bool inContainer = steps[i]->parentWidget() == pane.stepContainerView;
            if (inContainer) {
                EXPECT_EQ(number, 0) << "two steps in the container";
                number = int(i) + 1;
            }
        }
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
    for (int step = 2; step <= 7; ++step) {
        pane.goToNextStep();
        EXPECT_EQ(shownStep(pane), step);
    }
    pane.goToNextStep();  // past the last step
    EXPECT_EQ(shownStep(pane), 0);
    EXPECT_EQ(pane.selectedStepView, pane.step1View.get());
    pane.getStartedAction();
    EXPECT_EQ(shownStep(pane), 1);

    // previous: 1 closes; 5 goes to 4; closing on 4 restarts at 1; start while running keeps the step.
    pane.goToPreviousStep();
    EXPECT_EQ(shownStep(pane), 0);
    pane.getStartedAction();
    for (int i = 0; i < 4; ++i) pane.goToNextStep();
    EXPECT_EQ(shownStep(pane), 5);
    pane.goToPreviousStep();
    EXPECT_EQ(shownStep(pane), 4);
    pane.getStartedAction();
    EXPECT_EQ(shownStep(pane), 4);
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
        EXPECT_DOUBLE_EQ(look.cornerRadius, cap->height() / 2.0);
        EXPECT_DOUBLE_EQ(look.borderWidth, 1.0);
        EXPECT_EQ(look.borderColor, QColor::fromRgbF(0, 0, 0, 0.2));
    }
    QWidget cap;
    cap.resize(40, 20);
    pane.setupColoredLabelsWithLabelView(&cap, pane.borderColor);
    EXPECT_DOUBLE_EQ(QYPreferencesGetStartedViewController::keyCapLook(&cap).cornerRadius, 10.0);
}

}  // namespace
