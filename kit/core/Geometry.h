/*
 * Value types for layout in doubles: a Rect is an origin plus a size, and every edge, centre and
 * test is derived from those four numbers. Rectangles are half-open: minX and minY lie inside
 * while maxX and maxY lie outside, so (0,0,10,10) contains (0,0) but not (10,5). For the same
 * reason, rectangles that only touch do not intersect. A width or height of zero or less counts as
 * empty, which insetBy can produce: (0,0,10,10).insetBy(2,3) gives (2,3,6,4), and an inset of 6
 * gives a negative width. f32 rounds a constant to the nearest float before widening it, so
 * f32(3.335) is not exactly 3.335.
 */
#pragma once

#include <iosfwd>

namespace kit {

// Widens a single-precision constant the way the layout rules use them: W / f32(3.335).
constexpr double f32(double x) { return static_cast<double>(static_cast<float>(x)); }

struct Point {
    double x { 0 };
    double y { 0 };
    bool operator==(const Point&) const = default;
};

struct Size {
    double width { 0 };
    double height { 0 };
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h)
        : origin { x, y }
        , size { w, h }
    {
    }
    constexpr Rect(Point o, Size s)
        : origin(o)
        , size(s)
    {
    }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return { midX(), midY() }; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& r) const { return minX() < r.maxX() && r.minX() < maxX() && minY() < r.maxY() && r.minY() < maxY(); }
    Rect intersection(const Rect& r) const;
    Rect unite(const Rect& r) const;
    Rect offsetBy(double dx, double dy) const { return { origin.x + dx, origin.y + dy, size.width, size.height }; }
    Rect insetBy(double dx, double dy) const { return { origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy }; }
    bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };
    bool operator==(const EdgeInsets&) const = default;
};

// Readable forms for logs and test failures: "(x, y)", "(w x h)", "(x, y, w, h)", "{t, l, b, r}".
std::ostream& operator<<(std::ostream&, const Point&);
std::ostream& operator<<(std::ostream&, const Size&);
std::ostream& operator<<(std::ostream&, const Rect&);
std::ostream& operator<<(std::ostream&, const EdgeInsets&);

}
