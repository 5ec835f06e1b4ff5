#include "switcher/QYSwitchGroupsWindow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UI.h"
#include "platform/windows/Windows.h"
#include "views/QYViewSupport.h"

QYSwitchGroupsWindow::QYSwitchGroupsWindow()
    : QYWindow(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("QYSwitchGroupsWindow");
    setAttribute(Qt::WA_TranslucentBackground);

    containerView = new QYLayerView(this);
    containerView->setObjectName("containerView");
    visualEffectView = new QYVisualEffectView(containerView);
    visualEffectView->setObjectName("visualEffectView");

    auto* box = new QVBoxLayout(containerView);
    box->setContentsMargins(int(horizontalTotalMargin / 2), 0, int(horizontalTotalMargin / 2), int(rowTotalMargin / 2));
    box->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    leftTipLabel = new QLabel(containerView);
    leftTipLabel->setObjectName("leftTipLabel");
    leftTipLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel = new QLabel(QYLocalized("Groups"), containerView);
    titleLabel->setObjectName("titleLabel");
    titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    rightTipLabel = new QLabel(containerView);
    rightTipLabel->setObjectName("rightTipLabel");
    rightTipLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(leftTipLabel);
    header->addWidget(titleLabel, 1);
    header->addWidget(rightTipLabel);
    auto* headerView = new QWidget(containerView);
    headerView->setLayout(header);
    headerView->setFixedHeight(int(headerHeight));
    box->addWidget(headerView);
    collectionView = new QYKeybordlessCollectionView(containerView);
    collectionView->setObjectName("collectionView");
    box->addWidget(collectionView, 1);

    widthConstraint_ = std::make_unique<QYLayoutConstraint>(containerView, QYLayoutConstraint::Attribute::width, 232);
    heightConstraint_ = std::make_unique<QYLayoutConstraint>(containerView, QYLayoutConstraint::Attribute::height, 270);
    leftTipConstraint_ = std::make_unique<QYLayoutConstraint>(leftTipLabel, QYLayoutConstraint::Attribute::width, 0);
    rightTipConstraint_ = std::make_unique<QYLayoutConstraint>(rightTipLabel, QYLayoutConstraint::Attribute::width, 0);
    containerViewWidthConstraint = widthConstraint_.get();
    containerViewHeightConstraint = heightConstraint_.get();
    leftTipWidthConstraint = leftTipConstraint_.get();
    rightTipWidthConstraint = rightTipConstraint_.get();
}

QYSwitchGroupsWindow::~QYSwitchGroupsWindow() = default;

bool QYSwitchGroupsWindow::isLightStyle() {
    std::optional<std::string> style = platform::UserDefaults::standard().stringForKey("AppleInterfaceStyle");
    if (!style) style = platform::ui::interfaceStyle();
    return style.value_or("Light") == "Light";
}

std::optional<QRect> QYSwitchGroupsWindow::mainScreenGeometry() {
    std::optional<platform::Screen> main = platform::windows::mainScreen();
    if (!main) return std::nullopt;
    // Screen frames have their origin at the bottom left of the primary screen.
    std::vector<platform::Screen> screens = platform::windows::screens();
    double primaryHeight = screens.empty() ? main->frame.size.height : screens.front().frame.size.height;
    const platform::Rect& f = main->frame;
    return QRect(int(f.origin.x), int(primaryHeight - (f.origin.y + f.size.height)), int(f.size.width),
                 int(f.size.height));
}

void QYSwitchGroupsWindow::setItemsCount(int count) {
    itemsCount_ = count;
    updateFrame();
}

void QYSwitchGroupsWindow::awakeFromNib() {
    setCollectionBehavior(QYWindowCollectionBehavior::canJoinAllSpaces);
    setLevel(QYWindowLevels::screenSaver - 1);
    visualEffectView->blendingMode = QYVisualEffectView::BlendingMode::behindWindow;
    visualEffectView->state = QYVisualEffectView::State::active;
    updateColor();
    containerView->setCornerRadius(24.0);
    visualEffectView->setCornerRadius(24.0);
    if (std::optional<QRect> screen = mainScreenGeometry()) setGeometry(*screen);
    makeKeyAndOrderFront();
    QColor labels = isLightStyle() ? QColor(0, 0, 0, int(0.6 * 255 + 0.5)) : QColor(255, 255, 255, int(0.6 * 255 + 0.5));
    QYSetTextColor(rightTipLabel, labels);
    QYSetTextColor(leftTipLabel, labels);
    QYSetTextColor(titleLabel, labels);
}

void QYSwitchGroupsWindow::updateColor() {
    visualEffectView->setMaterial(isLightStyle() ? QYVisualEffectView::Material::light
                                                 : QYVisualEffectView::Material::dark);
}

void QYSwitchGroupsWindow::updateFrame() {
    std::optional<QRect> screen = mainScreenGeometry();
    if (screen) setGeometry(*screen);
    double screenWidth = screen ? screen->width() : width();
    double w = double(itemsCount_ * itemWidth) + horizontalTotalMargin;
    double h = rowHeight;
    double maximum = screenWidth - horizontalTotalMargin;
    if (w > maximum && maximum > 0) {
        int rows = int(w / maximum + 1.0);
        h = rows * rowHeight;
        w = maximum;
    }
    containerViewWidthConstraint->setConstant(w);
    containerViewHeightConstraint->setConstant(h + rowTotalMargin + headerHeight);
    double tips = (w < titleLabelMinimumWidth + leftTipLabelWidth + rightTipLabelWidth) ? 0.0 : leftTipLabelWidth;
    leftTipWidthConstraint->setConstant(tips);
    rightTipWidthConstraint->setConstant(tips == 0.0 ? 0.0 : rightTipLabelWidth);
    collectionView->itemSize = QSize(itemWidth, int(rowHeight));
    placeContainer();
}

void QYSwitchGroupsWindow::placeContainer() {
    QSize box(int(containerViewWidthConstraint->constant()), int(containerViewHeightConstraint->constant()));
    containerView->setGeometry((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
    visualEffectView->setGeometry(0, 0, box.width(), box.height());
    visualEffectView->lower();
}

void QYSwitchGroupsWindow::resizeEvent(QResizeEvent* event) {
    QYWindow::resizeEvent(event);
    placeContainer();
}
