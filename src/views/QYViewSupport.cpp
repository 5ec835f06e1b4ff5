/*
 * Gathers what the views share: text and alpha helpers, conversion of platform images to pixmaps,
 * placement of popups, translation of device pixels to Qt coordinates, and two QLabel subclasses.
 * QYImageView takes its pixels from QYPixmap or QYNamedPixmap, keeps them unscaled and derives the
 * shown picture from them in refresh. Popup placement works on plain rectangles in one coordinate
 * space, so places given in device pixels have to go through QYToolkitPoint or QYToolkitRect
 * first.
 */
#include "views/QYViewSupport.h"

#include <QFile>
#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include <unordered_map>

QString QYLocalized(const char* key) { return QString::fromUtf8(key); }
QString QYLocalized(const std::string& key) { return QString::fromStdString(key); }

void QYSetAlphaValue(QWidget* widget, double alpha) {
    if (!widget) return;
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        // The widget owns the effect, and setting it replaces an effect of another kind. Later
        // calls find it again and change just the opacity.
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

double QYAlphaValue(const QWidget* widget) {
    if (!widget) return 1.0;
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void QYSetHeadingFont(QWidget* widget, double scale) {
    QFont font = widget->font();
    // The scale applies to the present size, so repeated calls add up: 10 points at 1.2 give 12,
    // then 14.4.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(true);
    widget->setFont(font);
}

QPixmap QYPixmap(const platform::ImageRef& image) {
    // The QImage below reads straight from the buffer, so one that is too short is turned away
    // here: 16 by 16 needs 256 entries.
    if (!image || image->isEmpty() ||
        image->pixels.size() < static_cast<size_t>(image->width) * static_cast<size_t>(image->height))
        return {};
    // One picture per platform image while it lives: many views show the
    // same few icons, and Qt shares a pixmap's pixels between copies.
    struct Converted {
        std::weak_ptr<const platform::Image> image;
        QPixmap pixmap;
    };
    // Never freed, so its pixmaps are not destroyed at exit after the QGuiApplication is gone. It
    // has no lock; like QPixmap itself, it belongs on the GUI thread.
    static auto* converted = new std::unordered_map<const platform::Image*, Converted>();
    auto it = converted->find(image.get());
    // The address alone is not enough: a new image may get the address of a freed one, and then
    // the expired weak pointer fails this test.
    if (it != converted->end() && it->second.image.lock() == image) return it->second.pixmap;
    if (converted->size() >= 256) {
        for (auto e = converted->begin(); e != converted->end();) e = e->second.image.expired() ? converted->erase(e) : std::next(e);
    }
    QImage picture(reinterpret_cast<const uchar*>(image->pixels.data()), image->width, image->height,
                   image->width * 4, QImage::Format_ARGB32);
    // The QImage merely wraps the platform buffer; copy() gives the pixmap pixels of its own.
    QPixmap pixmap = QPixmap::fromImage(picture.copy());
    (*converted)[image.get()] = Converted{image, pixmap};
    return pixmap;
}

QPixmap QYNamedPixmap(const QString& name) {
    // Bundle images live in the program's Qt resources under images/.
    const QString path = QStringLiteral(":/images/") + name + QStringLiteral(".png");
    if (!QFile::exists(path)) return {};
    return QPixmap(path);
}

QRect QYPlacePopup(QSize size, const QRect& anchor, QYPopupEdge edge, const QRect& available) {
    auto at = [&](QYPopupEdge e) {
        switch (e) {
            // right() is the last pixel inside the anchor, hence the + 1. An anchor at (100, 100),
            // 20 by 20, and a popup of 50 by 30 give (120, 94) for maxX, (50, 94) for minX, (84,
            // 120) for minY, which is below, and (84, 70) for maxY.
            case QYPopupEdge::maxX:
                return QRect(QPoint(anchor.right() + 1, anchor.center().y() - size.height() / 2), size);
            case QYPopupEdge::minX:
                return QRect(QPoint(anchor.left() - size.width(), anchor.center().y() - size.height() / 2), size);
            case QYPopupEdge::minY:
                return QRect(QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1), size);
            case QYPopupEdge::maxY:
                return QRect(QPoint(anchor.center().x() - size.width() / 2, anchor.top() - size.height()), size);
        }
        return QRect(anchor.topLeft(), size);
    };
    auto opposite = [](QYPopupEdge e) {
        switch (e) {
            case QYPopupEdge::maxX: return QYPopupEdge::minX;
            case QYPopupEdge::minX: return QYPopupEdge::maxX;
            case QYPopupEdge::minY: return QYPopupEdge::maxY;
            case QYPopupEdge::maxY: return QYPopupEdge::minY;
        }
        return e;
    };
    // Whether the popup fits on the axis that the edge points along.
    auto fits = [&](const QRect& r, QYPopupEdge e) {
        bool horizontal = e == QYPopupEdge::maxX || e == QYPopupEdge::minX;
        return horizontal ? r.left() >= available.left() && r.right() <= available.right()
                          : r.top() >= available.top() && r.bottom() <= available.bottom();
    };
    QRect place = at(edge);
    // The side flips only if the opposite one fits; otherwise the popup is pushed inward below. In
    // an area from 0 to 199, an anchor from 150 to 169 and a width of 50 put maxX at 170 to 219,
    // so minX at 100 to 149 is taken.
    if (!fits(place, edge) && fits(at(opposite(edge)), opposite(edge))) place = at(opposite(edge));
    // Inside the area, the top-left corner winning when the popup is larger.
    place.moveLeft(std::max(available.left(), std::min(place.left(), available.right() - place.width() + 1)));
    place.moveTop(std::max(available.top(), std::min(place.top(), available.bottom() - place.height() + 1)));
    return place;
}

QRect QYAvailableGeometryAt(const QPoint& point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(point, QSize(1, 1));
}

namespace {

// The Qt screen whose device pixels hold a place, else the primary one.
QScreen* screenAtDevicePoint(const QPointF& place) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        // Takes the screen's origin as the same in both spaces and scales just the size: a 1280 by
        // 720 screen at (1920, 0) with ratio 2 covers device x from 1920 to 4480.
        const QRectF device(QPointF(logical.topLeft()), QSizeF(logical.size()) * screen->devicePixelRatio());
        if (device.contains(place)) return screen;
    }
    return QGuiApplication::primaryScreen();
}

QPointF toolkitPoint(const QPointF& place, QScreen* screen) {
    if (!screen || screen->devicePixelRatio() <= 0) return place;
    const QPointF origin(screen->geometry().topLeft());
    // With that origin and ratio, device point (2120, 200) becomes (2020, 100).
    return origin + (place - origin) / screen->devicePixelRatio();
}

}  // namespace

QPointF QYToolkitPoint(const platform::Point& devicePixels) {
    const QPointF place(devicePixels.x, devicePixels.y);
    return toolkitPoint(place, screenAtDevicePoint(place));
}

QRect QYToolkitRect(const platform::Rect& devicePixels) {
    const QPointF topLeft(devicePixels.origin.x, devicePixels.origin.y);
    const QPointF bottomRight = topLeft + QPointF(devicePixels.size.width, devicePixels.size.height);
    // The centre picks one screen for both corners, so a rectangle across two screens is scaled by
    // a single ratio.
    QScreen* screen = screenAtDevicePoint((topLeft + bottomRight) / 2);
    const QPointF a = toolkitPoint(topLeft, screen), b = toolkitPoint(bottomRight, screen);
    // Whole pixels inside the rectangle: a box placed in it stays inside.
    const int left = int(std::ceil(a.x() - 1e-6)), top = int(std::ceil(a.y() - 1e-6));
    // At ratio 1.5 from origin 0, device x 10 to 41 is 6.67 to 27.33 and gives left 7, width 20.
    // The 1e-6 keeps rounding noise on a whole number from costing a pixel.
    return QRect(left, top, int(std::floor(b.x() + 1e-6)) - left, int(std::floor(b.y() + 1e-6)) - top);
}

QIcon QYProgramIcon() {
    QPixmap image = QYNamedPixmap(QStringLiteral("menubar_icon"));
    QIcon fallback;
    if (!image.isNull()) {
        QPainter painter(&image);
        // SourceIn keeps the picture's alpha and replaces its colour, so the shape comes out in
        // the selection colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), QYSelectionBackgroundColor());
        painter.end();
        fallback = QIcon(image);
    }
    return QIcon::fromTheme(QStringLiteral("app.quillary.Quillary"), fallback);
}

QColor QYSelectionBackgroundColor() { return QColor(0, 92, 200); }

QColor QYTextColor(const QLabel* label) {
    return label ? label->palette().color(QPalette::WindowText) : QColor();
}

void QYSetTextColor(QLabel* label, const QColor& color) {
    if (!label) return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QYElidingLabel::QYElidingLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    // Ignored lets a layout make the label narrower than its text, which paintEvent then shortens;
    // text() stays whole.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString QYElidingLabel::displayedText() const {
    const int room = contentsRect().width();
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
}

QSize QYElidingLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void QYElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), displayedText(),
                          foregroundRole());
}

QYImageView::QYImageView(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(0, 0);
}

void QYImageView::setImage(platform::ImageRef image) {
    image_ = std::move(image);
    imageName_.clear();
    pixmap_ = QYPixmap(image_);
    refresh();
}

void QYImageView::setNamedImage(const QString& name) {
    image_.reset();
    imageName_ = name;
    pixmap_ = QYNamedPixmap(name);
    refresh();
}

void QYImageView::setImageScaling(Scaling scaling) {
    scaling_ = scaling;
    refresh();
}

void QYImageView::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh();
}

void QYImageView::refresh() {
    // A view without room shows nothing until resizeEvent brings it back here.
    if (pixmap_.isNull() || width() <= 0 || height() <= 0) {
        setPixmap(QPixmap());
        return;
    }
    switch (scaling_) {
        case Scaling::none:
            setPixmap(pixmap_);
            break;
        case Scaling::axesIndependently:
            setPixmap(pixmap_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            break;
        case Scaling::proportionallyDown:
            // A 16 by 16 picture stays as it is in a 32 by 20 view, where proportionallyUpOrDown
            // would enlarge it to 20 by 20; one of 64 by 64 falls through and shrinks to 20 by 20.
            if (pixmap_.width() <= width() && pixmap_.height() <= height()) {
                setPixmap(pixmap_);
                break;
            }
            [[fallthrough]];
        case Scaling::proportionallyUpOrDown:
            setPixmap(pixmap_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            break;
    }
}
