// PhrSlotMatch - two-ended holes (PhrMatch.h): a slot, two half rings
// joined by straight sides, and a double punch, two overlapping rings.
#include "punchhole/PhrMatch.h"

#include <algorithm>

namespace {

constexpr int32_t kSmallestInnerRadius = 15;
constexpr int32_t kLargestSlotRadius = 40;

struct Rect {
    int32_t left, top, right, bottom;  // inclusive
};

// Each side is clamped on its own and is never swapped, so a rectangle lying wholly off the image
// comes back empty. For example, with left = right = -5 the result is left 0 and right -5, and the
// loops of SumRect then run zero times.
Rect ClampToImage(Rect r, int32_t w, int32_t h)
{
    return Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, w - 1),
                std::min(r.bottom, h - 1)};
}

// Sums the raw 0/255 map values, so callers divide the result by 255 to get a pixel count.
int32_t SumRect(const uint8_t* map, int32_t w, const Rect& r)
{
    int32_t sum = 0;
    for (int32_t y = r.top; y <= r.bottom; ++y)
        for (int32_t x = r.left; x <= r.right; ++x)
            sum += map[static_cast<int64_t>(y) * w + x];
    return sum;
}

bool AnyEdge(const uint8_t* map, int32_t w, const Rect& r)
{
    return SumRect(map, w, r) != 0;
}

// The side count of a slot body: for each column (horizontal) or row
// (vertical) one for an edge pixel within c of the top (left) side and one
// for an edge pixel within c of the bottom (right) side.
int32_t SideCount(const uint8_t* edge, int32_t w, int32_t h, const Rect& body, int32_t c,
                  bool horizontal)
{
    int32_t count = 0;
    if (horizontal) {
        for (int32_t x = body.left; x <= body.right; ++x) {
            // Each probe is a strip of 2c + 1 pixels across the side, clipped to the image. A
            // column therefore adds at most 2, and the whole count is at most twice the body's
            // length along the axis.
            count += AnyEdge(edge, w, ClampToImage({x, body.top - c, x, body.top + c}, w, h));
            count += AnyEdge(edge, w, ClampToImage({x, body.bottom - c, x, body.bottom + c}, w, h));
        }
    } else {
        for (int32_t y = body.top; y <= body.bottom; ++y) {
            count += AnyEdge(edge, w, ClampToImage({body.left - c, y, body.left + c, y}, w, h));
            count += AnyEdge(edge, w, ClampToImage({body.right - c, y, body.right + c, y}, w, h));
        }
    }
    return count;
}

}  // namespace

// Averages the two radii into R, takes the inner radius d and the outline band width c = R - d,
// and snaps both ends onto one line. The result is written with score 0 before any early return.
// Callers therefore always get the snapped ends and R, and a score of 0 whenever the slot cannot
// be measured.
void PHREllipseMatch(int32_t x1, int32_t y1, int32_t r1, int32_t x2, int32_t y2, int32_t r2,
                     const uint8_t* edge, const uint8_t* mask, int32_t w, int32_t h,
                     uint8_t bgColor, const PHRCircleTemplate* templates, PHREllipseHole* result)
{
    const PhrWeights weights = PhrSlotWeights(bgColor);
    const int32_t R = (r1 + r2) >> 1;
    const int32_t d = PhrInnerRadius(R);
    const int32_t c = R - d;
    const int32_t n = PhrTemplateOf(templates, d).discCount;
    const bool horizontal = PhrSlotIsHorizontal(x1, y1, x2, y2);
    // The snapped coordinate is the truncated mean: for y1 = 10 and y2 = 13, both become 11.
    if (horizontal)
        y1 = y2 = (y1 + y2) >> 1;
    else
        x1 = x2 = (x1 + x2) >> 1;
    *result = PHREllipseHole{x1, y1, x2, y2, R, 0};
    if (d < kSmallestInnerRadius || R > kLargestSlotRadius || n == 0)
        return;

    // Each end's outer half ring.
    int32_t arcs;
    // A horizontal slot takes the half ring from 90 to 269 around the first end. Around the second
    // end it takes the opposite half in two calls, 270 to 359 and 0 to 89, because that range
    // wraps past 0.
    if (horizontal) {
        arcs = PhrRingSum(templates, R, 90, 269, 1, edge, w, h, x1, y1) +
               PhrRingSum(templates, R, 270, 359, 1, edge, w, h, x2, y2) +
               PhrRingSum(templates, R, 0, 89, 1, edge, w, h, x2, y2);
    } else {
        arcs = PhrRingSum(templates, R, 180, 359, 1, edge, w, h, x1, y1) +
               PhrRingSum(templates, R, 0, 179, 1, edge, w, h, x2, y2);
    }
    // Edges and mask pixels inside either end's inner disc count against the slot; the disc terms
    // below divide them by 2n for the two discs.
    const int32_t discEdges =
        PhrDiscSum(templates, d, edge, w, h, x1, y1) + PhrDiscSum(templates, d, edge, w, h, x2, y2);
    const int32_t discMask =
        PhrDiscSum(templates, d, mask, w, h, x1, y1) + PhrDiscSum(templates, d, mask, w, h, x2, y2);

    const Rect body = ClampToImage(
        horizontal ? Rect{x1, y1 - R, x2, y1 + R} : Rect{x1 - R, y1, x1 + R, y2}, w, h);
    const int32_t bodyW = body.right - body.left + 1, bodyH = body.bottom - body.top + 1;
    // The interior must keep at least one pixel after insetting by c on every side. This also
    // keeps area above zero for the division in the score.
    if (bodyW - 2 * c < 1 || bodyH - 2 * c < 1)
        return;

    // The SideCount total is weighted here. A clean horizontal body 30 pixels long gives a count
    // of 60, and sides / (2 * length) then equals weights.outline.
    int32_t sides = SideCount(edge, w, h, body, c, horizontal) * weights.outline;
    if (horizontal ? x2 < x1 : y2 < y1)
        sides = 0;
    const int32_t length = horizontal ? bodyW : bodyH;

    const Rect interior{body.left + c, body.top + c, body.right - c, body.bottom - c};
    const int32_t area = (bodyW - 2 * c) * (bodyH - 2 * c);
    const int32_t innerEdges = SumRect(edge, w, interior);
    const int32_t innerMask = SumRect(mask, w, interior);

    // Two rewards are doubled: ring hits per kPhrRingPoints and side hits per side pixel. The
    // penalties are per pixel: disc edges and mask per disc pixel, interior edges and mask per
    // interior pixel. The sum is shifted right by 2, which divides a negative total by 4 rounding
    // downwards.
    result->score =
        (-(discMask / 255) * weights.mask / (2 * n) - (discEdges / 255) * weights.edge / (2 * n) +
         2 * (((arcs / 255) * weights.outline) / kPhrRingPoints + sides / (2 * length)) -
         (innerEdges / 255) * weights.edge / area - (innerMask / 255) * weights.mask / area) >>
        2;
}

// Puts a ring of radius R around each end. Only ring points that fall outside the other end's
// circle are counted, so the overlap between the two rings is ignored. No early return is taken;
// the outline term and the disc terms are each added only when their divisor is nonzero.
void PHRDoublePunchMatch(int32_t x1, int32_t y1, int32_t r1, int32_t x2, int32_t y2, int32_t r2,
                         const uint8_t* edge, const uint8_t* mask, int32_t w, int32_t h,
                         uint8_t bgColor, const PHRCircleTemplate* templates,
                         PHREllipseHole* result)
{
    const PhrWeights weights = PhrShapeWeights(bgColor);
    const int32_t R = (r1 + r2) >> 1;
    const int32_t d = PhrInnerRadius(R);
    const int32_t n = PhrTemplateOf(templates, d).discCount;
    const PHRCircleTemplate& ring = PhrTemplateOf(templates, R);

    int32_t outside = 0, outsideEdges = 0;
    // Each row pairs a centre with the other centre, for the outside test.
    const int32_t ends[2][4] = {{x1, y1, x2, y2}, {x2, y2, x1, y1}};
    for (const auto& end : ends) {
        for (int32_t m = 0; m < ring.ringCount; ++m) {
            const int32_t px = end[0] + ring.ringPoints[m].x, py = end[1] + ring.ringPoints[m].y;
            const int32_t dx = px - end[2], dy = py - end[3];
            // For example, with ends 30 apart and R = 20, points of one ring lying within 20 of
            // the other centre are skipped.
            if (dx * dx + dy * dy <= R * R)
                continue;
            ++outside;
            // Points beyond the image still count in outside but never as edges, which lowers the
            // outline term.
            if (px >= 0 && px < w && py >= 0 && py < h &&
                edge[static_cast<int64_t>(py) * w + px] != 0)
                ++outsideEdges;
        }
    }
    const int32_t discEdges =
        PhrDiscSum(templates, d, edge, w, h, x1, y1) + PhrDiscSum(templates, d, edge, w, h, x2, y2);
    const int32_t discMask =
        PhrDiscSum(templates, d, mask, w, h, x1, y1) + PhrDiscSum(templates, d, mask, w, h, x2, y2);

    // An empty disc or no ring point outside (radii without a template,
    // coinciding ends) leaves its term at 0 instead of dividing by zero.
    int32_t score = 0;
    if (n > 0)
        score += ((discEdges / -255) * weights.edge) / (4 * n) +
                 ((discMask / -255) * weights.mask) / (4 * n);
    // For example, 30 edge pixels among 40 outside points give 30 * weights.outline / 40.
    if (outside > 0)
        score += (outsideEdges * weights.outline) / outside;
    *result = PHREllipseHole{x1, y1, x2, y2, R, score};
}
