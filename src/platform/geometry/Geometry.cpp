#include "platform/geometry/Geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/foundation/Value.h"

namespace platform {

double Rect::minX() const { return std::min(origin.x, origin.x + size.width); }
double Rect::minY() const { return std::min(origin.y, origin.y + size.height); }
double Rect::maxX() const { return std::max(origin.x, origin.x + size.width); }
double Rect::maxY() const { return std::max(origin.y, origin.y + size.height); }
double Rect::midX() const { return origin.x + size.width / 2; }
double Rect::midY() const { return origin.y + size.height / 2; }
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }
bool Rect::isEmpty() const { return size.width == 0 || size.height == 0; }

Rect Rect::standardized() const { return Rect(minX(), minY(), width(), height()); }

bool rectContainsPoint(const Rect& r, const Point& p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

bool rectEqualToRect(const Rect& a, const Rect& b) { return a.standardized() == b.standardized(); }

Value pointDictionary(const Point& p) { return Value::Dictionary{{"X", p.x}, {"Y", p.y}}; }
Value sizeDictionary(const Size& s) { return Value::Dictionary{{"Width", s.width}, {"Height", s.height}}; }
Value rectDictionary(const Rect& r) {
    return Value::Dictionary{{"X", r.origin.x}, {"Y", r.origin.y}, {"Width", r.size.width}, {"Height", r.size.height}};
}

namespace {
// The number under `key`: any number kind answers; absent or not a number
// gives nothing.
std::optional<double> numberAt(const Value& v, const char* key) {
    const Value* item = v.find(key);
    if (!item) return std::nullopt;
    return item->numberValue();
}

std::string num(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}
}  // namespace

std::optional<Point> pointFromDictionary(const Value& v) {
    auto x = numberAt(v, "X"), y = numberAt(v, "Y");
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

std::optional<Size> sizeFromDictionary(const Value& v) {
    auto w = numberAt(v, "Width"), h = numberAt(v, "Height");
    if (!w || !h) return std::nullopt;
    return Size{*w, *h};
}

std::optional<Rect> rectFromDictionary(const Value& v) {
    auto p = pointFromDictionary(v);
    auto s = sizeFromDictionary(v);
    if (!p || !s) return std::nullopt;
    return Rect(*p, *s);
}

std::string describe(const Point& p) { return "{" + num(p.x) + ", " + num(p.y) + "}"; }
std::string describe(const Size& s) { return "{" + num(s.width) + ", " + num(s.height) + "}"; }
std::string describe(const Rect& r) { return "{" + describe(r.origin) + ", " + describe(r.size) + "}"; }

}  // namespace platform
