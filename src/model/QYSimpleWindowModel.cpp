/*
 * Turns window frames into fractions of a screen and back, so that a frame recorded on one screen
 * layout can be applied to another. setFrame and the dictionary constructor fill the record;
 * position() and size() multiply the fractions out on the screen that best matches, or fall back
 * to the absolute values. Window positions count down from the top of the primary screen while
 * screen frames count up from its bottom, and topYIn converts between the two. Code that holds the
 * lock must read the fields directly, because the getters lock the same non-recursive mutex.
 */
#include "model/QYSimpleWindowModel.h"

#include <utility>

#include "model/QYRecordFields.h"

using platform::Point;
using platform::Rect;
using platform::Screen;
using platform::Size;
using platform::Value;

namespace {

// Fractions are taken of, and applied to, screens with an area only.
bool hasArea(const Rect& r) { return r.size.width != 0 && r.size.height != 0; }

Point centre(const Point& p, const Size& z) { return Point{p.x + z.width * 0.5, p.y + z.height * 0.5}; }

}  // namespace

QYSimpleWindowModel::QYSimpleWindowModel() = default;

QYSimpleWindowModel::QYSimpleWindowModel(const Value::Dictionary& dictionary) {
    // The main screen stands in only for keys that are missing; a record
    // that has them all never asks for it (a load reads thousands).
    std::optional<std::optional<Screen>> asked;
    // The outer optional tells whether the platform was asked, the inner one whether it had a main
    // screen, so even an absent screen is looked up once.
    auto main = [&]() -> const std::optional<Screen>& {
        if (!asked) asked = platform::windows::mainScreen();
        return *asked;
    };
    auto entry = [&](const char* key) { return qyrecord::entry(dictionary, key); };

    if (const Value* v = entry("screenRect")) {
        screenRect_ = platform::rectFromDictionary(*v);
    } else if (main()) {
        screenRect_ = main()->frame;
    }

    if (const Value* v = entry("position")) {
        realPosition_ = platform::pointFromDictionary(*v);
    } else {
        realPosition_ = Point{0, 0};
    }

    if (const Value* v = entry("percentPosition")) {
        percentPosition_ = platform::pointFromDictionary(*v);
    } else if (realPosition_ && main() && hasArea(main()->frame)) {
        const Rect& frame = main()->frame;
        // With a main screen of 1920 by 1080, a stored position of (480, 270) without fractions
        // gives (0.25, 0.25).
        percentPosition_ = Point{realPosition_->x / frame.size.width, realPosition_->y / frame.size.height};
    }

    if (const Value* v = entry("size")) {
        realSize_ = platform::sizeFromDictionary(*v);
    } else {
        realSize_ = Size{0, 0};
    }

    if (const Value* v = entry("percentSize")) {
        percentSize_ = platform::sizeFromDictionary(*v);
    } else if (realSize_ && main() && hasArea(main()->frame)) {
        const Rect& frame = main()->frame;
        percentSize_ = Size{realSize_->width / frame.size.width, realSize_->height / frame.size.height};
    }

    if (const Value* v = entry("isFullscreen")) isFullscreen_ = v->boolean().value_or(false);
}

QYSimpleWindowModel::~QYSimpleWindowModel() = default;

// Each setter replaces its one field: after setRealPosition the old percentPosition remains, and
// position() goes on preferring it. Only setFrame renews them together.
QY_LOCKED_FIELD(QYSimpleWindowModel, std::optional<Rect>, screenRect, setScreenRect, screenRect_)
QY_LOCKED_FIELD(QYSimpleWindowModel, std::optional<int64_t>, windowId, setWindowId, windowId_)
QY_LOCKED_FIELD(QYSimpleWindowModel, std::shared_ptr<UIElement>, axWindow, setAxWindow, axWindow_)
QY_LOCKED_FIELD(QYSimpleWindowModel, bool, isFullscreen, setIsFullscreen, isFullscreen_)
QY_LOCKED_FIELD(QYSimpleWindowModel, std::optional<Point>, realPosition, setRealPosition, realPosition_)
QY_LOCKED_FIELD(QYSimpleWindowModel, std::optional<Point>, percentPosition, setPercentPosition, percentPosition_)
QY_LOCKED_FIELD(QYSimpleWindowModel, std::optional<Size>, realSize, setRealSize, realSize_)
QY_LOCKED_FIELD(QYSimpleWindowModel, std::optional<Size>, percentSize, setPercentSize, percentSize_)

// Each operation below reads the screen list once (on the real desktop a
// read asks the X server) and answers from that one list.
namespace {

using Screens = std::vector<Screen>;

std::optional<Screen> primaryIn(const Screens& screens) {
    for (const Screen& s : screens) {
        if (s.frame.origin.x == 0 && s.frame.origin.y == 0) return s;
    }
    return std::nullopt;
}

// Flips a frame measured from the bottom left into its top edge measured from the top. With a
// primary screen 1080 high, a 900 high screen standing on top of it has origin y 1080 and gives
// 1080 - 1080 - 900 = -900.
double topYIn(const Rect& s, const Screens& screens) {
    std::optional<Screen> primary = primaryIn(screens);
    if (!primary) return 0;
    return primary->frame.size.height - s.origin.y - s.size.height;
}

// A screen frame in accessibility coordinates.
Rect converted(const Rect& s, const Screens& screens) {
    return Rect(s.origin.x, topYIn(s, screens), s.size.width, s.size.height);
}

// The centre is compared with converted frames because it is in accessibility coordinates, but the
// frame returned is the unconverted one, the form kept in screenRect.
std::optional<Rect> screenFrameIn(const Point& position, const Size& size, const Screens& screens) {
    Point c = centre(position, size);
    for (const Screen& s : screens) {
        if (platform::rectContainsPoint(converted(s.frame, screens), c)) return s.frame;
    }
    if (auto main = platform::windows::mainScreen()) return main->frame;
    return std::nullopt;
}

// The screen whose frame equals the rectangle, else one of its size, else the main screen.
std::optional<Screen> screenFor(const std::optional<Rect>& rect, const Screens& screens) {
    // Every screen is tried for an equal frame before size alone counts, so of two equally large
    // screens the one at the recorded origin wins.
    if (rect) {
        for (const Screen& s : screens) {
            if (platform::rectEqualToRect(s.frame, *rect)) return s;
        }
        for (const Screen& s : screens) {
            if (s.frame.size.width == rect->size.width && s.frame.size.height == rect->size.height) return s;
        }
    }
    return platform::windows::mainScreen();
}

}  // namespace

std::optional<Screen> QYSimpleWindowModel::primaryScreen() { return primaryIn(platform::windows::screens()); }

double QYSimpleWindowModel::topY(const Rect& s) { return topYIn(s, platform::windows::screens()); }

std::optional<Rect> QYSimpleWindowModel::screenFrame(const Point& position, const Size& size) {
    return screenFrameIn(position, size, platform::windows::screens());
}

bool QYSimpleWindowModel::fillsScreen(const Point& position, const Size& size) {
    return fillsScreen(position, size, platform::windows::screens());
}

bool QYSimpleWindowModel::fillsScreen(const Point& position, const Size& size, const Screens& screens) {
    Point c = centre(position, size);
    for (const Screen& s : screens) {
        // A screen that holds the centre but differs in size does not end the search, since a
        // later one with an overlapping frame may match. Position is not compared: a 1920 by 1080
        // window at (10, 0) fills a primary screen of that size.
        if (!platform::rectContainsPoint(converted(s.frame, screens), c)) continue;
        if (s.frame.size.width == size.width && s.frame.size.height == size.height) return true;
    }
    return false;
}

void QYSimpleWindowModel::setFrame(const Point& p, const Size& z) {
    const Screens screens = platform::windows::screens();
    std::optional<Rect> rect = screenFrameIn(p, z, screens);
    std::optional<Point> percentPosition;
    std::optional<Size> percentSize;
    if (rect && hasArea(*rect)) {
        const Rect& r = *rect;
        // On a 1280 by 900 screen at (1920, 180) beside a primary screen 1080 high, the top edge
        // is 1080 - 180 - 900 = 0, so a window at (2240, 225) gets (320 / 1280, 225 / 900) =
        // (0.25, 0.25).
        percentPosition = Point{(p.x - r.origin.x) / r.size.width, (p.y - topYIn(r, screens)) / r.size.height};
        percentSize = Size{z.width / r.size.width, z.height / r.size.height};
    }
    bool fills = fillsScreen(p, z, screens);

    // The screen queries are done before locking, and the six fields then change under one lock,
    // so dictionaryRepresentation cannot catch half of a new frame.
    std::lock_guard<std::mutex> lock(mutex_);
    realPosition_ = p;
    realSize_ = z;
    screenRect_ = rect;
    percentPosition_ = percentPosition;
    percentSize_ = percentSize;
    isFullscreen_ = fills;
}

std::optional<Screen> QYSimpleWindowModel::screen() const { return screenFor(screenRect(), platform::windows::screens()); }

// Reverses setFrame's division on the screen found now: (0.25, 0.25) becomes (640, 360) on a 2560
// by 1440 primary screen.
std::optional<Point> QYSimpleWindowModel::position() const {
    std::optional<Point> percent = percentPosition();
    if (percent) {
        const Screens screens = platform::windows::screens();
        std::optional<Screen> s = screenFor(screenRect(), screens);
        if (s && hasArea(s->frame)) {
            const Rect& f = s->frame;
            return Point{f.origin.x + percent->x * f.size.width, topYIn(f, screens) + percent->y * f.size.height};
        }
    }
    return realPosition();
}

std::optional<Size> QYSimpleWindowModel::size() const {
    std::optional<Size> percent = percentSize();
    if (percent) {
        std::optional<Screen> s = screen();
        if (s && hasArea(s->frame)) return Size{percent->width * s->frame.size.width, percent->height * s->frame.size.height};
    }
    return realSize();
}

// An empty field writes no key, and the constructor later treats that key as missing and applies
// its default. The window id and accessibility element are left out.
Value::Dictionary QYSimpleWindowModel::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Value::Dictionary d;
    if (realSize_) d["size"] = platform::sizeDictionary(*realSize_);
    if (percentSize_) d["percentSize"] = platform::sizeDictionary(*percentSize_);
    if (realPosition_) d["position"] = platform::pointDictionary(*realPosition_);
    if (percentPosition_) d["percentPosition"] = platform::pointDictionary(*percentPosition_);
    if (screenRect_) d["screenRect"] = platform::rectDictionary(*screenRect_);
    d["isFullscreen"] = isFullscreen_;
    return d;
}
