/*
 * Draws a signature-like group of pen strokes into an ink mask. SetStrokeGroup checks the spec and
 * sizes a blank mask to the group's box, widened by the pen's reach and cut at the page. For each
 * stroke it places seeded points across that stroke's share of the box. Curve turns the points
 * into a polyline, and Stroke rasterises the polyline, raising each pixel's coverage to the
 * highest that any segment gives it. DrawStrokeGroup then lays the finished mask into an image at
 * the spec's ink level.
 */
#include "PenStrokes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "FixtureRandom.h"

namespace qtxtest {
namespace {

constexpr int kSamplesPerSpan = 12;
// Each curve gets width / strokes pixels but spans only 85% of them, so the last 15% keeps
// neighbouring curves apart.
constexpr double kGapShare = 0.15;  // of a curve's share left free after it

struct P {
    double x, y;
};

// Uniform Catmull-Rom segment from b (t = 0) to c (t = 1), with a and d shaping the tangents at
// those ends.
P CatmullRom(const P& a, const P& b, const P& c, const P& d, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    const auto blend = [&](double p0, double p1, double p2, double p3) {
        return 0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                      (-p0 + 3 * p1 - 3 * p2 + p3) * t3);
    };
    return {blend(a.x, b.x, c.x, d.x), blend(a.y, b.y, c.y, d.y)};
}

double DistanceToSegment(const P& p, const P& a, const P& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // t is p's projection onto the line, clamped to the segment's ends; a zero-length segment
    // measures the distance to a.
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// The curve through the points, as a polyline.
std::vector<P> Curve(const std::vector<P>& points)
{
    std::vector<P> line;
    const size_t n = points.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        // The first and last spans have no outer neighbour, so the end point itself stands in for
        // it.
        const P& a = points[i == 0 ? 0 : i - 1];
        const P& d = points[i + 2 < n ? i + 2 : n - 1];
        // t runs over 0, 1/12, ..., 11/12; each span's end is the next span's start, and the final
        // point is appended after the loop.
        for (int s = 0; s < kSamplesPerSpan; ++s)
            line.push_back(CatmullRom(a, points[i], points[i + 1], d,
                                      static_cast<double>(s) / kSamplesPerSpan));
    }
    line.push_back(points.back());
    return line;
}

void Stroke(InkMask& mask, const std::vector<P>& line, double radius)
{
    // No pixel more than radius + 1 from the segment's box gets any cover, so only that widened
    // box, cut at the mask, is visited.
    const int reach = static_cast<int>(std::ceil(radius + 1.0));
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const P& a = line[i];
        const P& b = line[i + 1];
        const int x0 =
            std::max(mask.left, static_cast<int>(std::floor(std::min(a.x, b.x))) - reach);
        const int x1 =
            std::min(mask.right, static_cast<int>(std::ceil(std::max(a.x, b.x))) + reach);
        const int y0 = std::max(mask.top, static_cast<int>(std::floor(std::min(a.y, b.y))) - reach);
        const int y1 =
            std::min(mask.bottom, static_cast<int>(std::ceil(std::max(a.y, b.y))) + reach);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const double d = DistanceToSegment({x + 0.5, y + 0.5}, a, b);
                // Coverage falls linearly over one pixel at the pen's edge: with radius 1.5, a
                // pixel centre at distance 1.0 or less is full, at 1.5 it gets 128, and at 2.0 or
                // more it gets none.
                const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
                uint8_t& c = mask.coverage[static_cast<size_t>(y - mask.top) * mask.Width() +
                                           (x - mask.left)];
                // Taking the maximum stops overlapping segments and strokes from adding up past
                // the strongest single cover.
                c = std::max(c, static_cast<uint8_t>(std::lround(cover * 255.0)));
            }
        }
    }
}

}  // namespace

InkMask SetStrokeGroup(const StrokeGroupSpec& spec, int pageWidth, int pageHeight)
{
    // Turns below 2 would leave a curve with no span and make the spacing below divide by zero.
    if (spec.width < 1 || spec.height < 1 || spec.strokes < 1 || spec.turns < 2 ||
        !(spec.penWidth > 0.0) || spec.inkLevel < 0 || spec.inkLevel > 255)
        throw std::invalid_argument("stroke group sizes out of range");
    const int reach = static_cast<int>(std::ceil(spec.penWidth / 2.0 + 1.0));
    InkMask mask = BlankInkMask(std::max(spec.left - reach, 0), std::max(spec.top - reach, 0),
                                std::min(spec.left + spec.width + reach, pageWidth),
                                std::min(spec.top + spec.height + reach, pageHeight));
    // A group lying wholly off the page gives an empty mask, which is returned before any drawing.
    if (mask.Empty())
        return mask;
    FixtureRandom rng(spec.seed);
    const double share = static_cast<double>(spec.width) / spec.strokes;
    const double span = share * (1.0 - kGapShare);
    for (int s = 0; s < spec.strokes; ++s) {
        std::vector<P> points;
        for (int k = 0; k < spec.turns; ++k) {
            // Example: width 300, 3 strokes and 5 turns give share 100 and span 85, so stroke 1
            // passes x = 100, 121.25, 142.5, 163.75 and 185.
            const double x = spec.left + s * share + span * k / (spec.turns - 1);
            // Heights come from one seeded generator in draw order, so the same seed gives the
            // same curves, and each stroke's heights depend on the draws before it.
            const double y = spec.top + rng.Uniform(0, spec.height - 1) + 0.5;
            points.push_back({x, y});
        }
        Stroke(mask, Curve(points), spec.penWidth / 2.0);
    }
    return mask;
}

InkMask DrawStrokeGroup(RawImage& image, const StrokeGroupSpec& spec)
{
    InkMask mask = SetStrokeGroup(spec, image.width, image.height);
    LayInk(image, mask, spec.inkLevel);
    return mask;
}

}  // namespace qtxtest
