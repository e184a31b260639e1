/*
 * Implements the fixture geometry: turning points, box corners, mirroring, signed area, and the
 * IoU of two convex quadrilaterals. IoU puts both quads into positive orientation, clips one
 * against the other with Sutherland-Hodgman and scores the shoelace areas. Orientation matters
 * because Clip treats the non-negative side of each clip edge as inside.
 */
#include "FixtureGeometry.h"

#include <cmath>
#include <vector>

namespace qtxtest {
namespace {

constexpr double kPi = 3.14159265358979323846;

using Polygon = std::vector<Point>;

// Shoelace sum over consecutive corners, wrapping to the first. BoxCorners of {0, 0, 100, 100}
// gives 0 + 10000 + 10000 + 0, halved to +10000, so TL, TR, BR, BL order is positive.
double PolygonArea(const Polygon& p)
{
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2.0;
}

// Which side of the directed edge a -> b the point lies on (> 0 left).
double Side(Point a, Point b, Point p)
{
    // Cross product of a->b with a->p. For edge (0,0)->(100,0) and p (50,50) it is 5000, so the
    // inside of a positive quad lies on the > 0 side.
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

Point Crossing(Point a, Point b, Point p, Point q)
{
    const double sp = Side(a, b, p);
    const double sq = Side(a, b, q);
    // Only called when p and q lie on different sides, so sp - sq is non-zero; t is the fraction
    // of p->q at which the edge line is met.
    const double t = sp / (sp - sq);
    return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
}

// Sutherland-Hodgman: subject clipped by a convex clip polygon of positive
// orientation.
Polygon Clip(const Polygon& subject, const Polygon& clip)
{
    Polygon out = subject;
    // Clips edge by edge, stopping early once the subject has been clipped away completely.
    for (size_t i = 0; i < clip.size() && !out.empty(); ++i) {
        const Point a = clip[i];
        const Point b = clip[(i + 1) % clip.size()];
        Polygon in;
        in.swap(out);
        for (size_t j = 0; j < in.size(); ++j) {
            const Point p = in[j];
            const Point q = in[(j + 1) % in.size()];
            // A point on the clip edge counts as inside, so shapes that share an edge keep its
            // points.
            const bool pIn = Side(a, b, p) >= 0.0;
            const bool qIn = Side(a, b, q) >= 0.0;
            if (pIn)
                out.push_back(p);
            if (pIn != qIn)
                out.push_back(Crossing(a, b, p, q));
        }
    }
    return out;
}

// A quad listed the other way round has negative area and is reversed, so any corner order clips
// correctly.
Polygon Positive(const Quad& q)
{
    Polygon p(q.begin(), q.end());
    if (PolygonArea(p) < 0.0)
        p.assign(q.rbegin(), q.rend());
    return p;
}

}  // namespace

Point TurnPoint(Point p, Point centre, double angleDeg)
{
    const double a = angleDeg * kPi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    // Counter-clockwise on a page whose rows grow downwards.
    return {centre.x + dx * c + dy * s, centre.y - dx * s + dy * c};
}

Quad BoxCorners(const Box& b)
{
    return {Point{b.left, b.top}, Point{b.right, b.top}, Point{b.right, b.bottom},
            Point{b.left, b.bottom}};
}

Box InsetBox(const Box& b, double left, double top, double right, double bottom)
{
    return {b.left + left, b.top + top, b.right - right, b.bottom - bottom};
}

Quad BoxInTurnedFrame(const Box& box, double angleDeg)
{
    Quad q = BoxCorners(box);
    for (Point& p : q)
        p = TurnPoint(p, Point{}, angleDeg);
    return q;
}

Quad MirrorQuad(const Quad& q, int width)
{
    const auto m = [width](Point p) { return Point{width - p.x, p.y}; };
    // x becomes width - x, and the corners are swapped in pairs: the mirrored TR becomes the new
    // TL, and BR becomes BL.
    return {m(q[1]), m(q[0]), m(q[3]), m(q[2])};
}

double SignedArea(const Quad& q)
{
    return PolygonArea(Polygon(q.begin(), q.end()));
}

double IntersectionOverUnion(const Quad& a, const Quad& b)
{
    const Polygon pa = Positive(a);
    const Polygon pb = Positive(b);
    const double areaA = PolygonArea(pa);
    const double areaB = PolygonArea(pb);
    const Polygon common = Clip(pa, pb);
    // Fewer than three points, such as disjoint quads, mean no common area.
    const double inter = common.size() < 3 ? 0.0 : std::fabs(PolygonArea(common));
    const double uni = areaA + areaB - inter;
    // Both quads empty make the union 0, which scores 0 rather than dividing by zero.
    return uni <= 0.0 ? 0.0 : inter / uni;
}

}  // namespace qtxtest
