/*
 * intersection returns an empty default Rect when the overlap has no positive width or height, so
 * (0,0,10,10) and (10,0,5,5), which only share an edge, give (0,0,0,0). unite ignores an empty
 * side, so a zero-sized rectangle at a far origin does not stretch the result.
 */
#include "kit/core/Geometry.h"

#include <algorithm>
#include <ostream>

namespace kit {

Rect Rect::intersection(const Rect& r) const
{
    double x0 = std::max(minX(), r.minX());
    double y0 = std::max(minY(), r.minY());
    double x1 = std::min(maxX(), r.maxX());
    double y1 = std::min(maxY(), r.maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

Rect Rect::unite(const Rect& r) const
{
    if (isEmpty())
        return r;
    if (r.isEmpty())
        return *this;
    double x0 = std::min(minX(), r.minX());
    double y0 = std::min(minY(), r.minY());
    double x1 = std::max(maxX(), r.maxX());
    double y1 = std::max(maxY(), r.maxY());
    return { x0, y0, x1 - x0, y1 - y0 };
}

std::ostream& operator<<(std::ostream& out, const Point& p)
{
    return out << '(' << p.x << ", " << p.y << ')';
}

std::ostream& operator<<(std::ostream& out, const Size& s)
{
    return out << '(' << s.width << " x " << s.height << ')';
}

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

std::ostream& operator<<(std::ostream& out, const EdgeInsets& i)
{
    return out << '{' << i.top << ", " << i.left << ", " << i.bottom << ", " << i.right << '}';
}

}
