#include "switcher/QYSwitchGroupsWindow.h"

#include <QHBoxLayout>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UI.h"
#include "platform/windows/Windows.h"
#include "views/QYViewSupport.h"

#include <algorithm>
#include <cmath>

QYSwitchGroupsWindow::QYSwitchGroupsWindow()
    : QYWindow(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      coversScreen_(platform::ui::isCompositingManagerRunning()) {
    setObjectName("QYSwitchGroupsWindow");
    // Without a compositing manager a transparent window shows black where
    // it is transparent: then the window is the box itself.
    if (coversScreen_) setAttribute(Qt::WA_TranslucentBackground);

    containerView = new QYLayerView(this);
    containerView->setObjectName("containerView");
    visualEffectView = new QYVisualEffectView(containerView);
    visualEffectView->setObjectName("visualEffectView");

    auto* box = new QVBoxLayout(containerView);
    box->setContentsMargins(int(horizontalTotalMargin / 2), 0, int(horizontalTotalMargin / 2), int(rowTotalMargin / 2));
    box->setSpacing(0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    leftTipLabel = new QYElidingLabel(containerView);
    leftTipLabel->setObjectName("leftTipLabel");
    leftTipLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel = new QYElidingLabel(containerView);
    titleLabel->setText(QYLocalized("Groups"));
    titleLabel->setObjectName("titleLabel");
    titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    rightTipLabel = new QYElidingLabel(containerView);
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
    // Screen frames have their origin at the bottom left of the primary
    // screen and count the desktop's own pixels.
    std::vector<platform::Screen> screens = platform::windows::screens();
    double primaryHeight = screens.empty() ? main->frame.size.height : screens.front().frame.size.height;
    const platform::Rect& f = main->frame;
    return QYToolkitRect(
        platform::Rect{f.origin.x, primaryHeight - (f.origin.y + f.size.height), f.size.width, f.size.height});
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
    updateFrame();
    // Shown first by the controller: showing it here would flash it at
    // start-up, before the delegate orders it out.
    QColor labels = isLightStyle() ? QColor(0, 0, 0, int(0.6 * 255 + 0.5)) : QColor(255, 255, 255, int(0.6 * 255 + 0.5));
    QYSetTextColor(rightTipLabel, labels);
    QYSetTextColor(leftTipLabel, labels);
    QYSetTextColor(titleLabel, labels);
}

void QYSwitchGroupsWindow::updateColor() {
    visualEffectView->setMaterial(isLightStyle() ? QYVisualEffectView::Material::light
                                                 : QYVisualEffectView::Material::dark);
}

QYSwitchGroupsWindow::Grid QYSwitchGroupsWindow::gridFor(int items, QSize screen) const {
    // Room for the box: the screen less a margin of horizontalTotalMargin
    // (the box's own margin) on each axis.
    const double maxWidth = screen.width() - horizontalTotalMargin;
    const double maxHeight = screen.height() - horizontalTotalMargin;
    const double chrome = rowTotalMargin + headerHeight;
    const int n = std::max(items, 0);
    Grid g;
    for (g.scale = 1.0;; g.scale -= 0.05) {
        const double tileWidth = std::floor(itemWidth * g.scale);
        const double tileHeight = std::floor(rowHeight * g.scale);
        const int fit = std::max(1, int((maxWidth - horizontalTotalMargin) / tileWidth));
        g.columns = std::max(1, std::min(n, fit));
        g.rows = std::max(1, (n + g.columns - 1) / g.columns);
        g.width = g.rows == 1 ? n * tileWidth + horizontalTotalMargin : maxWidth;
        g.height = g.rows * tileHeight + chrome;
        if (g.height <= maxHeight || g.scale <= 0.35) break;
    }
    return g;
}

double QYSwitchGroupsWindow::hintWidth(QLabel* label, double minimum) {
    if (!label || label->text().isEmpty()) return minimum;
    return std::max(minimum, double(label->fontMetrics().horizontalAdvance(label->text()) + 8));
}

void QYSwitchGroupsWindow::updateFrame() {
    std::optional<QRect> screen = mainScreenGeometry();
    QSize screenSize = screen ? screen->size() : size();
    grid_ = gridFor(itemsCount_, screenSize);
    containerViewWidthConstraint->setConstant(grid_.width);
    containerViewHeightConstraint->setConstant(grid_.height);
    const double left = hintWidth(leftTipLabel, leftTipLabelWidth);
    const double right = hintWidth(rightTipLabel, rightTipLabelWidth);
    const bool tips = grid_.width - horizontalTotalMargin >= titleLabelMinimumWidth + left + right;
    leftTipWidthConstraint->setConstant(tips ? left : 0.0);
    rightTipWidthConstraint->setConstant(tips ? right : 0.0);
    collectionView->itemSize =
        QSize(int(std::floor(itemWidth * grid_.scale)), int(std::floor(rowHeight * grid_.scale)));
    collectionView->columns = grid_.columns;
    // A fixed size: the window manager is told the one size the panel
    // takes (Qt's unbounded maximum, scaled, would overflow the size hints
    // of a manager that reads them in 16 bits).
    std::optional<QRect> target = coversScreen_ ? screen : std::optional<QRect>(boxGeometry());
    if (target) {
        setFixedSize(target->size());
        setGeometry(*target);
    }
    placeContainer();
    collectionView->reloadLayout();
}

QRect QYSwitchGroupsWindow::boxGeometry() const {
    QSize box(int(containerViewWidthConstraint->constant()), int(containerViewHeightConstraint->constant()));
    QRect area = mainScreenGeometry().value_or(geometry());
    return QRect(area.x() + (area.width() - box.width()) / 2, area.y() + (area.height() - box.height()) / 2,
                 box.width(), box.height());
}

void QYSwitchGroupsWindow::placeContainer() {
    QSize box(int(containerViewWidthConstraint->constant()), int(containerViewHeightConstraint->constant()));
    if (coversScreen_)
        containerView->setGeometry((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(),
                                   box.height());
    else
        containerView->setGeometry(0, 0, box.width(), box.height());
    visualEffectView->setGeometry(0, 0, box.width(), box.height());
    visualEffectView->lower();
    if (!coversScreen_) {
        // The box's rounded corners, cut out of the window itself, in the
        // desktop's pixels.
        const double ratio = devicePixelRatioF();
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, box.width() * ratio, box.height() * ratio), 24.0 * ratio, 24.0 * ratio);
        std::vector<platform::Rect> rects;
        for (const QRect& r : QRegion(path.toFillPolygon().toPolygon()))
            rects.push_back(platform::Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())});
        platform::ui::setWindowShape(uint64_t(winId()), rects);
    }
}

void QYSwitchGroupsWindow::resizeEvent(QResizeEvent* event) {
    QYWindow::resizeEvent(event);
    placeContainer();
}
