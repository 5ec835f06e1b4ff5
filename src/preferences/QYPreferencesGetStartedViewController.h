#pragma once
// The Get Started pane: a start page whose button opens a tour of seven
// steps. Previous and next move through the steps; previous on the first
// step or next on the last one closes the tour, ready to start again at
// step 1.

#include <QColor>
#include <QPointer>
#include <memory>
#include <vector>

#include "preferences/QYViewController.h"
#include "views/QYCustomViews.h"

class QPushButton;

class QYPreferencesGetStartedViewController : public QYViewController {
public:
    QYPreferencesGetStartedViewController();
    ~QYPreferencesGetStartedViewController() override;

    const QColor blueLabelColor = QColor::fromRgbF(0 / 255.0, 175 / 255.0, 252 / 255.0, 1.0);
    const QColor greenLabelColor = QColor::fromRgbF(51 / 255.0, 199 / 255.0, 72 / 255.0, 1.0);
    const QColor orangeLabelColor = QColor::fromRgbF(250 / 255.0, 146 / 255.0, 0 / 255.0, 1.0);
    const QColor borderColor = QColor::fromRgbF(0, 0, 0, 0.2);
    // Holds the step shown; laid over the pane's view while the tour runs.
    QPointer<QWidget> stepContainerView;
    QPointer<QWidget> selectedStepView;

    // The seven steps, held strongly.
    std::unique_ptr<QYColoredView> step1View, step2View, step3View, step4View, step5View, step6View, step7View;
    // Key caps of the steps.
    QYColoredView *step2OptionLabel = nullptr, *step2TabLabel = nullptr;
    QYColoredView *step4TabLabel = nullptr, *step4OptionLabel = nullptr;
    QYColoredView *step5OptionLabel = nullptr, *step5OptionLabel2 = nullptr, *step5OptionLabel3 = nullptr;
    QYColoredView *step5TildaLabel = nullptr, *step5TildaLabel2 = nullptr;
    QYColoredView *step5NumberLabel = nullptr, *step5NumberLabel2 = nullptr, *step5NumberLabel3 = nullptr;
    QYColoredView *step6OptionLabel = nullptr, *step6OptionLabel2 = nullptr, *step6TabLabel = nullptr;
    QYColoredView *step6TildaLabel = nullptr, *step6TildaLabel2 = nullptr;

    QPushButton* getStartedButton = nullptr;

    // Gives a key cap its capsule look with a 1-point border.
    void setupColoredLabelsWithLabelView(QWidget* labelView, const QColor& borderColor);
    void getStartedAction();
    void selectViewWithNextView(QWidget* view);
    void hideSteps();
    void goToPreviousStep();
    void goToNextStep();

    // The look a key cap was given (corner radius, border width and colour).
    struct KeyCapLook {
        double cornerRadius = 0;
        double borderWidth = 0;
        QColor borderColor;
    };
    static KeyCapLook keyCapLook(const QWidget* labelView);
    bool isTourShown() const;
    std::vector<QWidget*> steps() const;

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    std::unique_ptr<QYColoredView> makeStep(int number, const QString& title, const QString& text,
                                            std::vector<std::vector<std::pair<QString, QYColoredView**>>> keys);
};
