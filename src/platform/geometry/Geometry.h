#pragma once
// Points, sizes and rectangles in double precision, as the desktop platform
// defines them: rectangles are origin + size, containment is half-open and
// equality is exact. Dictionary forms use the keys "X", "Y", "Width", "Height".

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class Value;

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;
    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    bool operator==(const Rect&) const = default;

    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const;
    double midY() const;
    double width() const;   // absolute width
    double height() const;  // absolute height
    bool isEmpty() const;
    Rect standardized() const;  // non-negative width and height
};

struct Range {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const Range&) const = default;
};

// CGRectContainsPoint: the point lies in [minX, maxX) x [minY, maxY).
bool rectContainsPoint(const Rect& r, const Point& p);
// CGRectEqualToRect: equal after standardising both.
bool rectEqualToRect(const Rect& a, const Rect& b);

// Dictionary forms ({"X","Y"}, {"Width","Height"}, {"X","Y","Width","Height"})
// and back. A dictionary without the keys, or with values that are not
// numbers, gives no value.
Value pointDictionary(const Point& p);
Value sizeDictionary(const Size& s);
Value rectDictionary(const Rect& r);
std::optional<Point> pointFromDictionary(const Value& v);
std::optional<Size> sizeFromDictionary(const Value& v);
std::optional<Rect> rectFromDictionary(const Value& v);

std::string describe(const Point& p);
std::string describe(const Size& s);
std::string describe(const Rect& r);

}  // namespace platform
