#pragma once
// The Get Started pane: a start page whose button opens a tour of seven
// steps. Previous and next move through the steps; previous on the first
// step or next on the last one closes the tour, ready to start again at
// step 1. The steps show the hot keys in effect, by the desktop's names,
// and say when one does not work or none is set; they follow a change of
// the keys at once.

#include <QColor>
#include <QPointer>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "preferences/QYViewController.h"
#include "views/QYCustomViews.h"

class QLabel;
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
    // The text of a step (1 to 7) below its heading, and the caption of a
    // key cap, as shown now.
    QString stepText(int number) const;
    static QString keyCapCaption(const QWidget* labelView);
    // Shows the hot keys in effect in every step.
    void updateKeys();

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    // A row of key caps with what it does beside it: caps pressed together
    // are joined by "+", the others stand side by side.
    struct KeyRow {
        std::vector<QYColoredView**> caps;
        bool together = true;
        QString says;
        // The row is shown only with the caps' keys set.
        QWidget** rowView = nullptr;
    };
    std::unique_ptr<QYColoredView> makeStep(int number, const QString& title, std::vector<KeyRow> rows);
    static void setCaption(QYColoredView* cap, const QString& caption);

    std::vector<QPointer<QLabel>> texts_;
    QWidget *step2Keys_ = nullptr, *step4Keys_ = nullptr, *step5Back_ = nullptr, *step5Numbers_ = nullptr,
            *step5Quit_ = nullptr, *step6Show_ = nullptr, *step6Back_ = nullptr;
    QYColoredView* step5QuitKey_ = nullptr;
    platform::NotificationCenter::Token defaultsObserver_ = 0, statusObserver_ = 0;
};
