#include "preferences/QYPreferencesGetStartedViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/UI.h"
#include "views/QYViewSupport.h"

namespace {

const QSize kPaneSize(600, 360);
const char* const kRadius = "qyCornerRadius";
const char* const kBorderWidth = "qyBorderWidth";
const char* const kBorderColor = "qyBorderColor";

// Draws a key cap's rounded border from the look stored on it.
class KeyCapBorder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace

#include <QPainter>

void KeyCapBorder::paintEvent(QPaintEvent*) {
    QWidget* cap = parentWidget();
    if (!cap) return;
    auto look = QYPreferencesGetStartedViewController::keyCapLook(cap);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look.borderColor, look.borderWidth));
    p.setBrush(Qt::NoBrush);
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, look.cornerRadius, look.cornerRadius);
}

QYPreferencesGetStartedViewController::QYPreferencesGetStartedViewController() {
    stepContainerView = new QWidget;
    stepContainerView->setObjectName(QStringLiteral("stepContainerView"));
}

QYPreferencesGetStartedViewController::~QYPreferencesGetStartedViewController() {
    // The steps are owned here, not by the container.
    for (auto* step : steps())
        if (step) step->setParent(nullptr);
    if (stepContainerView) delete stepContainerView.data();
}

std::vector<QWidget*> QYPreferencesGetStartedViewController::steps() const {
    return {step1View.get(), step2View.get(), step3View.get(), step4View.get(),
            step5View.get(), step6View.get(), step7View.get()};
}

std::unique_ptr<QYColoredView> QYPreferencesGetStartedViewController::makeStep(
    int number, const QString& title, const QString& text,
    std::vector<std::vector<std::pair<QString, QYColoredView**>>> keys) {
    auto step = std::make_unique<QYColoredView>();
    step->setObjectName(QStringLiteral("step%1View").arg(number));
    step->color = QColor(Qt::white);
    step->resize(kPaneSize);
    auto* layout = new QVBoxLayout(step.get());
    layout->setContentsMargins(40, 24, 40, 20);
    auto* heading = new QLabel(QStringLiteral("%1. %2").arg(number).arg(title), step.get());
    QYSetHeadingFont(heading, 1.3);
    layout->addWidget(heading);
    auto* body = new QLabel(text, step.get());
    body->setWordWrap(true);
    layout->addWidget(body);
    for (const auto& row : keys) {
        auto* keysRow = new QHBoxLayout;
        keysRow->addStretch(1);
        bool first = true;
        for (const auto& [caption, slot] : row) {
            if (!first) keysRow->addWidget(new QLabel(QStringLiteral("+"), step.get()));
            first = false;
            auto* cap = new QYColoredView(step.get());
            bool wide = caption.size() > 1;
            cap->setFixedSize(wide ? 64 : 28, 28);
            auto* capLayout = new QHBoxLayout(cap);
            capLayout->setContentsMargins(0, 0, 0, 0);
            auto* label = new QLabel(caption, cap);
            label->setAlignment(Qt::AlignCenter);
            capLayout->addWidget(label);
            auto* border = new KeyCapBorder(cap);
            border->setAttribute(Qt::WA_TransparentForMouseEvents);
            border->setGeometry(cap->rect());
            *slot = cap;
            keysRow->addWidget(cap);
        }
        keysRow->addStretch(1);
        layout->addLayout(keysRow);
    }
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    auto* previous = new QPushButton(number == 1 ? QStringLiteral("Close") : QStringLiteral("Previous"), step.get());
    auto* next = new QPushButton(number == 7 ? QStringLiteral("Done") : QStringLiteral("Next"), step.get());
    auto* close = new QPushButton(QStringLiteral("×"), step.get());
    close->setFlat(true);
    buttons->addWidget(close);
    buttons->addStretch(1);
    buttons->addWidget(previous);
    buttons->addWidget(next);
    layout->addLayout(buttons);
    QObject::connect(previous, &QPushButton::clicked, step.get(), [this] { goToPreviousStep(); });
    QObject::connect(next, &QPushButton::clicked, step.get(), [this] { goToNextStep(); });
    QObject::connect(close, &QPushButton::clicked, step.get(), [this] { hideSteps(); });
    return step;
}

QWidget* QYPreferencesGetStartedViewController::loadView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QYPreferencesGetStartedViewController"));
    view->resize(kPaneSize);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 40, 40, 40);
    auto* title = new QLabel(QStringLiteral("Welcome to Quillary"), view);
    QYSetHeadingFont(title, 1.6);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Gather your applications into groups and switch between whole groups "
                                           "with one key. Take the short tour to learn how."),
                            view);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    getStartedButton = new QPushButton(QStringLiteral("Get Started"), view);
    getStartedButton->setObjectName(QStringLiteral("getStartedButton"));
    layout->addWidget(getStartedButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    QObject::connect(getStartedButton, &QPushButton::clicked, view, [this] { getStartedAction(); });

    step1View = makeStep(1, QStringLiteral("Create a group"),
                         QStringLiteral("Open the applications you work with together, then create a group from the "
                                        "Groups pane or the menu-bar item."),
                         {});
    // The keys by the desktop's names, those of the two default hot keys.
    const QString groupModifier = QString::fromStdString(platform::keys::modifierNames(platform::keys::optionMask));
    const QString applicationModifier =
        QString::fromStdString(platform::keys::modifierNames(platform::keys::controlMask));
    const QString tab = QString::fromStdString(platform::keys::keyName(platform::keys::tab));
    const QString back = QString::fromStdString(platform::keys::keyName(platform::keys::grave));
    step2View = makeStep(2, QStringLiteral("Open the group switcher"),
                         QStringLiteral("Hold %1 and press %2 to show your groups.").arg(groupModifier, tab),
                         {{{groupModifier, &step2OptionLabel}, {tab, &step2TabLabel}}});
    step3View = makeStep(3, QStringLiteral("Documents and windows"),
                         QStringLiteral("A group remembers the documents, folders and tabs of each application and "
                                        "where each window was."),
                         {});
    step4View = makeStep(4, QStringLiteral("Choose a group"),
                         QStringLiteral("Keep %1 held and press %2 again to move on; release %1 to switch.")
                             .arg(groupModifier, tab),
                         {{{groupModifier, &step4OptionLabel}, {tab, &step4TabLabel}}});
    step5View = makeStep(5, QStringLiteral("Shortcuts in the switcher"),
                         QStringLiteral("With %1 held, the %2 key moves back and a number key picks a tile.")
                             .arg(groupModifier, back),
                         {{{groupModifier, &step5OptionLabel}, {back, &step5TildaLabel}},
                          {{groupModifier, &step5OptionLabel2}, {back, &step5TildaLabel2}},
                          {{groupModifier, &step5OptionLabel3},
                           {QStringLiteral("1"), &step5NumberLabel},
                           {QStringLiteral("2"), &step5NumberLabel2},
                           {QStringLiteral("3"), &step5NumberLabel3}}});
    step6View = makeStep(6, QStringLiteral("Switch applications"),
                         QStringLiteral("%1+%2 shows the applications of the group you switched to last; with %1 "
                                        "held, %2 moves on and %3 moves back.")
                             .arg(applicationModifier, tab, back),
                         {{{applicationModifier, &step6OptionLabel}, {tab, &step6TabLabel}},
                          {{applicationModifier, &step6OptionLabel2}, {back, &step6TildaLabel}, {back, &step6TildaLabel2}}});
    step7View = makeStep(7, QStringLiteral("You're all set"),
                         QStringLiteral("Change the hot keys and the login item in the General pane."), {});
    return view;
}

void QYPreferencesGetStartedViewController::viewDidLoad() {
    stepContainerView->setGeometry(view()->rect());
    step1View->setParent(stepContainerView);
    step1View->setGeometry(stepContainerView->rect());
    step1View->show();
    selectedStepView = step1View.get();
    for (QWidget* cap : std::initializer_list<QWidget*>{
             step2OptionLabel, step2TabLabel, step4OptionLabel, step4TabLabel, step5OptionLabel, step5OptionLabel2,
             step5OptionLabel3, step5TildaLabel, step5TildaLabel2, step5NumberLabel, step5NumberLabel2,
             step5NumberLabel3, step6OptionLabel, step6OptionLabel2, step6TabLabel, step6TildaLabel,
             step6TildaLabel2})
        setupColoredLabelsWithLabelView(cap, borderColor);
}

void QYPreferencesGetStartedViewController::setupColoredLabelsWithLabelView(QWidget* labelView,
                                                                             const QColor& color) {
    if (!labelView) return;
    labelView->setProperty(kRadius, labelView->height() / 2.0);
    labelView->setProperty(kBorderWidth, 1.0);
    labelView->setProperty(kBorderColor, color);
    labelView->update();
}

QYPreferencesGetStartedViewController::KeyCapLook QYPreferencesGetStartedViewController::keyCapLook(
    const QWidget* labelView) {
    KeyCapLook look;
    if (!labelView) return look;
    look.cornerRadius = labelView->property(kRadius).toDouble();
    look.borderWidth = labelView->property(kBorderWidth).toDouble();
    look.borderColor = labelView->property(kBorderColor).value<QColor>();
    return look;
}

bool QYPreferencesGetStartedViewController::isTourShown() const {
    return isViewLoaded() && stepContainerView && stepContainerView->parentWidget() != nullptr;
}

void QYPreferencesGetStartedViewController::getStartedAction() {
    QWidget* pane = view();
    stepContainerView->setParent(pane);
    stepContainerView->setGeometry(pane->rect());
    stepContainerView->show();
    stepContainerView->raise();
}

void QYPreferencesGetStartedViewController::selectViewWithNextView(QWidget* next) {
    if (!next) return;
    next->setParent(stepContainerView);
    next->setGeometry(stepContainerView->rect());
    next->show();
    if (selectedStepView && selectedStepView != next) selectedStepView->setParent(nullptr);
    selectedStepView = next;
}

void QYPreferencesGetStartedViewController::hideSteps() {
    stepContainerView->hide();
    stepContainerView->setParent(nullptr);
    if (selectedStepView) selectedStepView->setParent(nullptr);
    selectedStepView = nullptr;
    selectViewWithNextView(step1View.get());
}

void QYPreferencesGetStartedViewController::goToNextStep() {
    if (!selectedStepView) return;
    std::vector<QWidget*> all = steps();
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (selectedStepView == all[i]) {
            selectViewWithNextView(all[i + 1]);
            return;
        }
    }
    hideSteps();
}

void QYPreferencesGetStartedViewController::goToPreviousStep() {
    if (!selectedStepView) return;
    std::vector<QWidget*> all = steps();
    for (std::size_t i = 1; i < all.size(); ++i) {
        if (selectedStepView == all[i]) {
            selectViewWithNextView(all[i - 1]);
            return;
        }
    }
    hideSteps();
}
