/*
 * Runs a seven-step tour laid over a start page and keeps its texts and key caps in line with the
 * current hot keys. loadView builds the page and the steps; makeStep stores each step's text
 * label, caps and rows in members that updateKeys later fills. viewDidLoad puts step 1 in the
 * container, and getStartedAction lays that container over the page. The buttons move through the
 * steps with selectViewWithNextView, and hideSteps takes the container away and puts step 1 back.
 * Steps belong to their unique_ptr members while the container is merely their parent for a time,
 * so they are detached, not deleted, when they leave it.
 */
#include "preferences/QYPreferencesGetStartedViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UI.h"
#include "preferences/QYHotKeyStatus.h"
#include "preferences/QYShortcut.h"
#include "views/QYViewSupport.h"

#include <algorithm>

namespace {

const QSize kPaneSize(600, 360);
// Names of the dynamic properties that carry a cap's look. setupColoredLabelsWithLabelView writes
// them and keyCapLook reads them, so both sides must use these constants.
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

// The look is read from the parent cap at each paint, so a changed property shows at the next
// repaint and nothing is copied into the border.
void KeyCapBorder::paintEvent(QPaintEvent*) {
    QWidget* cap = parentWidget();
    if (!cap) return;
    auto look = QYPreferencesGetStartedViewController::keyCapLook(cap);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look.borderColor, look.borderWidth));
    p.setBrush(Qt::NoBrush);
    // A pen one unit wide is centred on its path, so the half-unit inset keeps the whole line
    // inside the widget. A 28 by 28 cap gives a 27 by 27 outline.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, look.cornerRadius, look.cornerRadius);
}

// The container exists from construction on and has no parent until the tour starts, so the
// destructor has to delete it.
QYPreferencesGetStartedViewController::QYPreferencesGetStartedViewController() {
    stepContainerView = new QWidget;
    stepContainerView->setObjectName(QStringLiteral("stepContainerView"));
}

// The observers go first, because their callbacks hold this and would otherwise run updateKeys on
// an object being destroyed. Then each step is taken out of its parent: a QWidget deletes its
// children, so a step left in the container would be deleted there and a second time by its
// unique_ptr.
QYPreferencesGetStartedViewController::~QYPreferencesGetStartedViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The steps are owned here, not by the container.
    for (auto* step : steps())
        if (step) step->setParent(nullptr);
    // While the tour is shown the container is a child of the pane's view, and deleting it also
    // removes it from there. The QPointer is null if the container has gone already.
    if (stepContainerView) delete stepContainerView.data();
}

// The order here is the order of the tour, which goToNextStep and goToPreviousStep search by
// position. The entries are null until loadView has made the steps, so callers check them.
std::vector<QWidget*> QYPreferencesGetStartedViewController::steps() const {
    return {step1View.get(), step2View.get(), step3View.get(), step4View.get(),
            step5View.get(), step6View.get(), step7View.get()};
}

// Builds one step without a parent and hands it to the caller. A KeyRow holds the addresses of
// member pointers, through which the new caps and rows reach the controller. The number names the
// widgets, chooses the buttons and gives the place in texts_, so it has to run from 1 to 7 without
// repeats.
std::unique_ptr<QYColoredView> QYPreferencesGetStartedViewController::makeStep(int number, const QString& title,
                                                                            std::vector<KeyRow> rows) {
    auto step = std::make_unique<QYColoredView>();
    step->setObjectName(QStringLiteral("step%1View").arg(number));
    step->color = QColor(Qt::white);
    step->resize(kPaneSize);
    auto* layout = new QVBoxLayout(step.get());
    layout->setContentsMargins(40, 24, 40, 20);
    auto* heading = new QLabel(QStringLiteral("%1. %2").arg(number).arg(title), step.get());
    QYSetHeadingFont(heading, 1.3);
    layout->addWidget(heading);
    auto* body = new QLabel(step.get());
    body->setObjectName(QStringLiteral("step%1Text").arg(number));
    body->setWordWrap(true);
    layout->addWidget(body);
    // Step n keeps its label at index n - 1: step 3 grows the list to 3 entries and fills index 2.
    // Taking the larger size means that a lower number never shortens the list. The label stays
    // empty until updateKeys writes its text.
    texts_.resize(std::max<std::size_t>(texts_.size(), std::size_t(number)));
    texts_[std::size_t(number) - 1] = body;
    // Makes an empty cap: a label that setCaption finds by the name "caption", with a border laid
    // over it. The border is not in the layout, so its geometry is set by hand here and again
    // whenever setCaption changes the size. It lets mouse events through because it covers the
    // whole cap.
    auto makeCap = [&](QWidget* parent) {
        auto* cap = new QYColoredView(parent);
        cap->setFixedSize(28, 28);
        auto* capLayout = new QHBoxLayout(cap);
        capLayout->setContentsMargins(6, 0, 6, 0);
        auto* label = new QLabel(cap);
        label->setObjectName(QStringLiteral("caption"));
        label->setAlignment(Qt::AlignCenter);
        capLayout->addWidget(label);
        auto* border = new KeyCapBorder(cap);
        border->setAttribute(Qt::WA_TransparentForMouseEvents);
        border->setGeometry(cap->rect());
        return cap;
    };
    for (const KeyRow& row : rows) {
        // The caps of every row in a column of one width, what they do
        // beside them.
        auto* rowView = new QWidget(step.get());
        auto* keysRow = new QHBoxLayout(rowView);
        keysRow->setContentsMargins(20, 4, 0, 4);
        auto* capsView = new QWidget(rowView);
        capsView->setMinimumWidth(220);
        auto* capsRow = new QHBoxLayout(capsView);
        capsRow->setContentsMargins(0, 0, 0, 0);
        for (std::size_t i = 0; i < row.caps.size(); ++i) {
            // A plus always follows the first cap, and follows later ones only when all are
            // pressed together. The number row of step 5, with together false, therefore reads as
            // the modifiers, a plus, then 1 2 3 and an ellipsis.
            if (i == 1 || (i > 1 && row.together)) capsRow->addWidget(new QLabel(QStringLiteral("+"), rowView));
            QYColoredView* cap = makeCap(rowView);
            *row.caps[i] = cap;
            capsRow->addWidget(cap);
        }
        if (!row.together) capsRow->addWidget(new QLabel(QStringLiteral("\u2026"), rowView));
        capsRow->addStretch(1);
        auto* says = new QLabel(row.says, rowView);
        keysRow->addWidget(capsView);
        keysRow->addSpacing(12);
        keysRow->addWidget(says, 1);
        layout->addWidget(rowView);
        // Handing back the row's widget lets updateKeys hide caps and description in one go when
        // no hot key is set.
        if (row.rowView) *row.rowView = rowView;
    }
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    // Step 1's way back is closing the tour: one button does it.
    auto* close = new QPushButton(QStringLiteral("Close Tour"), step.get());
    close->setObjectName(QStringLiteral("closeTourButton"));
    buttons->addWidget(close);
    buttons->addStretch(1);
    if (number > 1) {
        auto* previous = new QPushButton(QStringLiteral("Previous"), step.get());
        previous->setObjectName(QStringLiteral("previousButton"));
        buttons->addWidget(previous);
        // The step is the context object, so the connection ends when the step is destroyed. The
        // steps are members of the captured controller, so their connections do not outlive it.
        QObject::connect(previous, &QPushButton::clicked, step.get(), [this] { goToPreviousStep(); });
    }
    // Step 7 differs just in the caption: its button also calls goToNextStep, which finds no later
    // step and closes the tour.
    auto* next = new QPushButton(number == 7 ? QStringLiteral("Done") : QStringLiteral("Next"), step.get());
    next->setObjectName(QStringLiteral("nextButton"));
    buttons->addWidget(next);
    layout->addLayout(buttons);
    QObject::connect(next, &QPushButton::clicked, step.get(), [this] { goToNextStep(); });
    QObject::connect(close, &QPushButton::clicked, step.get(), [this] { hideSteps(); });
    return step;
}

// Besides the start page this creates all seven steps, still outside the container, and registers
// the observers last, when the members that updateKeys fills are in place.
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

    step1View = makeStep(1, QStringLiteral("Create a group"), {});
    // Each inner brace list is a KeyRow: the members that receive the caps, whether the keys are
    // pressed together, the words beside them and the member that receives the row.
    step2View = makeStep(2, QStringLiteral("Open the group switcher"),
                         {{{&step2OptionLabel, &step2TabLabel}, true, QStringLiteral("shows your groups"), &step2Keys_}});
    step3View = makeStep(3, QStringLiteral("Documents and windows"), {});
    step4View = makeStep(4, QStringLiteral("Choose a group"),
                         {{{&step4OptionLabel, &step4TabLabel}, true, QStringLiteral("again moves on"), &step4Keys_}});
    step5View = makeStep(
        5, QStringLiteral("Keys in the switcher"),
        {{{&step5OptionLabel, &step5TildaLabel}, true, QStringLiteral("moves back"), &step5Back_},
         {{&step5OptionLabel3, &step5NumberLabel, &step5NumberLabel2, &step5NumberLabel3},
          false,
          QStringLiteral("picks a tile by its number (0: the last)"),
          &step5Numbers_},
         {{&step5OptionLabel2, &step5QuitKey_}, true, QStringLiteral("quits the chosen group's applications"),
          &step5Quit_}});
    step6View = makeStep(6, QStringLiteral("Switch applications"),
                         {{{&step6OptionLabel, &step6TabLabel}, true, QStringLiteral("shows them, again moves on"),
                           &step6Show_},
                          {{&step6OptionLabel2, &step6TildaLabel}, true, QStringLiteral("moves back"), &step6Back_}});
    step7View = makeStep(7, QStringLiteral("You're all set"), {});
    // The back key once per switcher is enough: these caps are kept, unseen.
    step5TildaLabel2 = new QYColoredView(step5View.get());
    step6TildaLabel2 = new QYColoredView(step6View.get());
    // These two are not made by makeCap and so have neither caption label nor border; setCaption
    // just stores their caption and size. The explicit hide keeps them out of sight when their
    // step is shown, and they are deleted with it as its children.
    for (QYColoredView* spare : {step5TildaLabel2, step6TildaLabel2}) {
        spare->setFixedSize(28, 28);
        spare->hide();
    }
    // Captions that do not depend on the hot keys are set once here. The modifier and hot-key caps
    // get theirs in updateKeys.
    setCaption(step5NumberLabel, QStringLiteral("1"));
    setCaption(step5NumberLabel2, QStringLiteral("2"));
    setCaption(step5NumberLabel3, QStringLiteral("3"));
    setCaption(step5QuitKey_, QString::fromStdString(platform::keys::keyName(platform::keys::q)));
    const QString back = QString::fromStdString(platform::keys::keyName(platform::keys::grave));
    for (QYColoredView* cap : {step5TildaLabel, step5TildaLabel2, step6TildaLabel, step6TildaLabel2})
        setCaption(cap, back);

    // The keys follow the General pane's changes, and the desktop's refusals.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers run the same full refresh, so it does not matter which notification comes
    // first. They are registered under this, the value the destructor removes them by.
    defaultsObserver_ = center.addObserver(this, platform::UserDefaults::didChangeNotification(), nullptr,
                                           [this](const platform::Notification&) { updateKeys(); });
    statusObserver_ = center.addObserver(this, QYHotKeyStatus::didChangeNotification(), nullptr,
                                         [this](const platform::Notification&) { updateKeys(); });
    return view;
}

// Writes the caption and fits the cap to it. An empty or one-character caption gives a width of
// 28; a longer one gets its text width plus 20, but at least 64, so a text 30 wide gives 64 and
// one 90 wide gives 110.
void QYPreferencesGetStartedViewController::setCaption(QYColoredView* cap, const QString& caption) {
    if (!cap) return;
    if (auto* label = cap->findChild<QLabel*>(QStringLiteral("caption"))) label->setText(caption);
    // keyCapCaption reads this property and not the label, so it also works for the two hidden
    // caps that have no label.
    cap->setProperty("qyCaption", caption);
    // A word ("Tab", "Ctrl+Alt") gets a wide cap, a single sign a round one.
    const int width = caption.size() > 1 ? std::max(64, cap->fontMetrics().horizontalAdvance(caption) + 20) : 28;
    // The height stays at 28 whatever the caption, so the corner radius worked out from it in
    // viewDidLoad stays right when the width changes.
    cap->setFixedSize(width, 28);
    // No layout manages the border, so it has to follow the new size here. KeyCapBorder has no
    // Q_OBJECT macro, so dynamic_cast is used to tell it from the cap's other children.
    for (QObject* child : cap->children())
        if (auto* border = dynamic_cast<KeyCapBorder*>(child)) border->setGeometry(cap->rect());
}

// A cap that was never given a caption has no such property, and the invalid variant turns into an
// empty string, the same answer as for null.
QString QYPreferencesGetStartedViewController::keyCapCaption(const QWidget* labelView) {
    return labelView ? labelView->property("qyCaption").toString() : QString();
}

// The number counts from 1, so 7 reads index 6. An empty string comes back for a number out of
// range, before the steps are loaded, or when the label has been destroyed.
QString QYPreferencesGetStartedViewController::stepText(int number) const {
    if (number < 1 || std::size_t(number) > texts_.size() || !texts_[std::size_t(number) - 1]) return QString();
    return texts_[std::size_t(number) - 1]->text();
}

// Reads both hot keys afresh and rewrites captions, row visibility and texts from them, so it can
// be called at any time and as often as needed. Either key may be unset, and each is handled on
// its own: the group key drives steps 2, 4 and 5, the application key step 6.
void QYPreferencesGetStartedViewController::updateKeys() {
    if (texts_.size() < 7) return;  // not loaded yet
    const std::string& groupKey = QYShortcutDefaultsKeys::switcherDefaultKey();
    const std::string& applicationKey = QYShortcutDefaultsKeys::applicationSwitcherDefaultKey();
    const std::optional<QYShortcut> group = QYShortcut::fromUserDefaults(groupKey);
    const std::optional<QYShortcut> application = QYShortcut::fromUserDefaults(applicationKey);
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    // Gives an empty string for a working key, so callers can append the result without a test.
    // The warning starts with a space because it follows a finished sentence.
    auto refusal = [&](const std::string& key, const QYShortcut& shortcut) {
        if (!QYHotKeyStatus::shared().isRefused(key)) return QString();
        return QStringLiteral(" %1 does not work now: another program (the window manager?) holds it. Choose "
                              "another key in the General pane.")
            .arg(q(shortcut.displayName()));
    };

    // Steps 1, 3 and 7 do not depend on the hot keys. Their texts are set here all the same
    // because makeStep leaves the labels empty.
    texts_[0]->setText(QStringLiteral("Open the applications you work with together, then create a group: choose "
                                      "Create New Group in the menu of Quillary's tray icon, or use the Groups "
                                      "pane."));
    texts_[2]->setText(QStringLiteral("A group remembers the documents, folders and tabs of each application and "
                                      "where each window was."));
    texts_[6]->setText(QStringLiteral("Change the hot keys, and whether Quillary starts at login, in the General "
                                      "pane. Quillary's tray icon holds its menu."));

    // Without a hot key these are empty strings. The caps then go blank, and the rows holding them
    // are hidden below.
    const QString gm = group ? q(group->modifierFlagsString()) : QString();
    const QString gk = group ? q(group->keyCodeString()) : QString();
    for (QYColoredView* cap : {step2OptionLabel, step4OptionLabel, step5OptionLabel, step5OptionLabel2,
                               step5OptionLabel3})
        setCaption(cap, gm);
    setCaption(step2TabLabel, gk);
    setCaption(step4TabLabel, gk);
    for (QWidget* row : {step2Keys_, step4Keys_, step5Back_, step5Numbers_, step5Quit_})
        if (row) row->setVisible(group.has_value());
    if (group) {
        // With "Ctrl+Alt" and "Tab" this reads "Hold Ctrl+Alt and press Tab to show your groups."
        // The two-argument form of arg replaces both markers in one pass, so a percent sign in a
        // key name is not taken for a marker. The refusal is added after that, with its own marker
        // already filled.
        texts_[1]->setText(QStringLiteral("Hold %1 and press %2 to show your groups.").arg(gm, gk) +
                           refusal(groupKey, *group));
        texts_[3]->setText(QStringLiteral("Keep %1 held and press %2 again to move on; release %1 to switch to the "
                                          "chosen group. Esc closes the switcher.")
                               .arg(gm, gk));
        // This line leads into the three key rows below it. With no hot key those rows are hidden,
        // so the other branch sets a text that stands by itself.
        texts_[4]->setText(QStringLiteral("While %1 is held in the switcher:").arg(gm));
    } else {
        texts_[1]->setText(QStringLiteral("No hot key is set for the group switcher: choose one in the General "
                                          "pane. Meanwhile Show Groups in the menu of Quillary's tray icon shows "
                                          "them."));
        texts_[3]->setText(QStringLiteral("In the switcher the arrow keys move between the groups, Return switches "
                                          "to the chosen one and Esc closes it."));
        texts_[4]->setText(QStringLiteral("With a hot key for the group switcher, more keys work in the switcher "
                                          "while its modifiers are held. Choose one in the General pane."));
    }

    // The same pattern for the application switcher: empty captions and hidden rows when it has no
    // hot key.
    const QString am = application ? q(application->modifierFlagsString()) : QString();
    const QString ak = application ? q(application->keyCodeString()) : QString();
    setCaption(step6OptionLabel, am);
    setCaption(step6OptionLabel2, am);
    setCaption(step6TabLabel, ak);
    for (QWidget* row : {step6Show_, step6Back_})
        if (row) row->setVisible(application.has_value());
    if (application)
        texts_[5]->setText(QStringLiteral("%1 shows the applications of the group you switched to last; keep %2 "
                                          "held to move between them and release it to switch.")
                               .arg(q(application->displayName()), am) +
                           refusal(applicationKey, *application));
    else
        texts_[5]->setText(QStringLiteral("No hot key is set for the application switcher, which shows the "
                                          "applications of the group you switched to last: choose one in the "
                                          "General pane."));
}

// Prepares the tour without showing it, since the container has no parent and is not shown yet.
// Step 1 gets its parent before show, because showing a widget without a parent would open it as a
// window of its own. The caps get their look before updateKeys gives them their final widths.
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
             step6TildaLabel2, step5QuitKey_})
        setupColoredLabelsWithLabelView(cap, borderColor);
    updateKeys();
}

// The radius is half the cap's height, 14 for a height of 28, which rounds the ends fully. The
// height must therefore be set before this call. The values are stored as properties for
// KeyCapBorder to read, and update asks for the repaint that shows them.
void QYPreferencesGetStartedViewController::setupColoredLabelsWithLabelView(QWidget* labelView,
                                                                             const QColor& color) {
    if (!labelView) return;
    labelView->setProperty(kRadius, labelView->height() / 2.0);
    labelView->setProperty(kBorderWidth, 1.0);
    labelView->setProperty(kBorderColor, color);
    labelView->update();
}

// For null, or a cap whose look was not set, the result has zero radius, zero width and an invalid
// colour.
QYPreferencesGetStartedViewController::KeyCapLook QYPreferencesGetStartedViewController::keyCapLook(
    const QWidget* labelView) {
    KeyCapLook look;
    if (!labelView) return look;
    look.cornerRadius = labelView->property(kRadius).toDouble();
    look.borderWidth = labelView->property(kBorderWidth).toDouble();
    look.borderColor = labelView->property(kBorderColor).value<QColor>();
    return look;
}

// The container's parent is the sign that the tour runs: getStartedAction sets it and hideSteps
// clears it. Visibility would not do, because a running tour is not visible while its window is
// hidden.
bool QYPreferencesGetStartedViewController::isTourShown() const {
    return isViewLoaded() && stepContainerView && stepContainerView->parentWidget() != nullptr;
}

// The geometry is taken again because the pane may have changed size since it was loaded.
// setParent hides a widget, so show has to come after it, and raise puts the container above the
// start page's own widgets.
void QYPreferencesGetStartedViewController::getStartedAction() {
    QWidget* pane = view();
    stepContainerView->setParent(pane);
    stepContainerView->setGeometry(pane->rect());
    stepContainerView->show();
    stepContainerView->raise();
}

// Brings the new step in before the old one is taken out. setParent(nullptr) detaches the old step
// without deleting it, so it can be shown again later. When next is already the selected step the
// test keeps it from being detached again, and a null next changes nothing.
void QYPreferencesGetStartedViewController::selectViewWithNextView(QWidget* next) {
    if (!next) return;
    next->setParent(stepContainerView);
    next->setGeometry(stepContainerView->rect());
    next->show();
    if (selectedStepView && selectedStepView != next) selectedStepView->setParent(nullptr);
    selectedStepView = next;
}

// Detaches the container and the current step, then puts step 1 in, so the next getStartedAction
// starts from the beginning. The selection is cleared first so that selectViewWithNextView has no
// old step to remove. No widget is deleted here, which matters because the call may come from a
// button inside the step being detached.
void QYPreferencesGetStartedViewController::hideSteps() {
    stepContainerView->hide();
    stepContainerView->setParent(nullptr);
    if (selectedStepView) selectedStepView->setParent(nullptr);
    selectedStepView = nullptr;
    selectViewWithNextView(step1View.get());
}

// Finds the selected step by its position and moves one on: from step 3, at index 2, to index 3.
// Nothing happens without a selected step.
void QYPreferencesGetStartedViewController::goToNextStep() {
    if (!selectedStepView) return;
    std::vector<QWidget*> all = steps();
    // The search stops before the last entry, so step 7 is not matched and falls through to
    // hideSteps.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (selectedStepView == all[i]) {
            selectViewWithNextView(all[i + 1]);
            return;
        }
    }
    hideSteps();
}

// The mirror image of goToNextStep: the search starts at index 1, so step 1 is not matched and the
// tour closes. makeStep gives step 1 no Previous button, so that case arises from a direct call.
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
