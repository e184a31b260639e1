// Drawing the hole lists over the grey working image in colour.
#include "punchhole/PhrPlotHole.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include "lumenforge.h"

#include <algorithm>
#include <cstdint>

namespace {

// Pen ties a three-byte-per-pixel image of w x h to one colour, and every Dot clips on its own, so
// callers may pass centres plus offsets that fall off the image or below zero. Coordinates are
// 64-bit so a centre plus a ring offset, or y x w, cannot overflow.
struct Pen {
    uint8_t* image;
    int32_t w;
    int32_t h;
    uint8_t c[3];

    void Dot(int64_t x, int64_t y) const
    {
        if (x < 0 || x >= w || y < 0 || y >= h)
            return;
        uint8_t* p = image + (y * w + x) * 3;
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
    }
    // Only the part inside the image is walked.
    void Row(int64_t y, int64_t x0, int64_t x1) const
    {
        // The span is clamped to columns 0..w-1 before the walk, and Dot still drops a row outside
        // 0..h-1; when x0 > x1 nothing is drawn.
        for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min<int64_t>(x1, w - 1); ++x)
            Dot(x, y);
    }
    void Column(int64_t x, int64_t y0, int64_t y1) const
    {
        for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min<int64_t>(y1, h - 1); ++y)
            Dot(x, y);
    }
};

// Whether the radius has a template to draw with.
bool Drawable(int32_t radius)
{
    // The header gives the template radii as 10..44; any radius outside them makes a circle, slot
    // or double punch draw nothing rather than reach past the template table.
    return radius >= kPhrFirstTemplateRadius && radius < kPhrTemplateCount;
}

// Ring points first..last (indexes into the 360) around (x, y).
void Arc(const Pen& pen, const PHRCircleTemplate& tpl, int32_t first, int32_t last, int64_t x,
         int64_t y)
{
    // The walk also stops at the template's ringCount, so an index range past the points it holds
    // draws only those that exist.
    for (int32_t m = first; m <= last && m < tpl.ringCount; ++m)
        pen.Dot(x + tpl.ringPoints[m].x, y + tpl.ringPoints[m].y);
}

uint8_t ScoreByte(int32_t score)
{
    // Only the low 8 bits of the score reach the colour: a score of 300 shows as 44, and -1 as
    // 255.
    return static_cast<uint8_t>(score & 0xFF);
}

}  // namespace

void PHRPlotCircleHole(const PHRCircleTemplate* templates, const PHRCircleHole& hole, uint8_t c0,
                       uint8_t c1, uint8_t c2, uint8_t* colour, int32_t w, int32_t h)
{
    if (!Drawable(hole.radius))
        return;
    const Pen pen{colour, w, h, {c0, c1, c2}};
    Arc(pen, PhrTemplateOf(templates, hole.radius), 0, kPhrRingPoints - 1, hole.x, hole.y);
}

void PHRPlotSquareHole(const PHRSquareHole& hole, uint8_t c0, uint8_t c1, uint8_t c2,
                       uint8_t* colour, int32_t w, int32_t h)
{
    const Pen pen{colour, w, h, {c0, c1, c2}};
    // Both columns run from y0 to y1 inclusive and both rows from x0 to x1, so each corner is
    // drawn twice; when x0 > x1 or y0 > y1 the matching sides draw nothing.
    pen.Column(hole.x0, hole.y0, hole.y1);
    pen.Column(hole.x1, hole.y0, hole.y1);
    pen.Row(hole.y0, hole.x0, hole.x1);
    pen.Row(hole.y1, hole.x0, hole.x1);
}

void PHRPlotEllipseHole(const PHRCircleTemplate* templates, const PHREllipseHole& hole, uint8_t c0,
                        uint8_t c1, uint8_t c2, uint8_t* colour, int32_t w, int32_t h)
{
    if (!Drawable(hole.radius))
        return;
    const Pen pen{colour, w, h, {c0, c1, c2}};
    const PHRCircleTemplate& tpl = PhrTemplateOf(templates, hole.radius);
    const int64_t r = hole.radius;
    // For a horizontal slot the far end's half ring is drawn in two calls because its indexes wrap
    // past 359 to 0. Both straight rows sit at y1 -+ r, so the second end's row is not read for
    // them. Any slot with x1 >= x2 takes the vertical branch, whose columns run from y1 to y2 and
    // draw nothing when y1 > y2.
    if (hole.x1 < hole.x2) {
        Arc(pen, tpl, 90, 269, hole.x1, hole.y1);
        Arc(pen, tpl, 270, 359, hole.x2, hole.y2);
        Arc(pen, tpl, 0, 89, hole.x2, hole.y2);
        pen.Row(hole.y1 - r, hole.x1, hole.x2);
        pen.Row(hole.y1 + r, hole.x1, hole.x2);
    } else {
        Arc(pen, tpl, 180, 359, hole.x1, hole.y1);
        Arc(pen, tpl, 0, 179, hole.x2, hole.y2);
        pen.Column(hole.x1 - r, hole.y1, hole.y2);
        pen.Column(hole.x1 + r, hole.y1, hole.y2);
    }
}

void PHRPlotDoublePunchHole(const PHRCircleTemplate* templates, const PHREllipseHole& hole,
                            uint8_t c0, uint8_t c1, uint8_t c2, uint8_t* colour, int32_t w,
                            int32_t h)
{
    if (!Drawable(hole.radius))
        return;
    const Pen pen{colour, w, h, {c0, c1, c2}};
    const PHRCircleTemplate& tpl = PhrTemplateOf(templates, hole.radius);
    // The squared radius is 64-bit. A ring point is kept when its squared distance from the other
    // centre is at least r², meaning on or outside that circle. For example, with ends 30 apart
    // and radius 20, the point of the first ring facing the second end lies 10 from it; 100 < 400,
    // so it is skipped.
    const int64_t r2 = int64_t(hole.radius) * hole.radius;
    // The ring around one end without its points inside the other circle.
    auto openRing = [&](int64_t x, int64_t y, int64_t ox, int64_t oy) {
        for (int32_t m = 0; m < tpl.ringCount; ++m) {
            const int64_t px = x + tpl.ringPoints[m].x, py = y + tpl.ringPoints[m].y;
            if ((px - ox) * (px - ox) + (py - oy) * (py - oy) >= r2)
                pen.Dot(px, py);
        }
    };
    openRing(hole.x1, hole.y1, hole.x2, hole.y2);
    openRing(hole.x2, hole.y2, hole.x1, hole.y1);
}

int32_t PHRPlotHole(const PHRCircleTemplate* templates, const PHRCircleHole* circles,
                    int32_t circleCount, const PHRSquareHole* squares, int32_t squareCount,
                    const PHREllipseHole* doublePunches, int32_t doublePunchCount,
                    const PHREllipseHole* ellipses, int32_t ellipseCount,
                    const PHRSquareHole* amoebas, int32_t amoebaCount, const uint8_t* gray,
                    uint8_t** colour, int32_t w, int32_t h)
{
    if (colour == nullptr)
        return ERR_BADVALUE;
    // The pixel count is 64-bit so 3 x w x h cannot overflow; a zero or negative side gives 0,
    // leaving nothing to copy.
    const uint64_t pixels = w > 0 && h > 0 ? uint64_t(w) * uint64_t(h) : 0;
    // A colour image the caller already holds is reused and must hold 3 x w x h bytes; a new one
    // becomes the caller's to free.
    if (*colour == nullptr) {
        *colour = static_cast<uint8_t*>(LFAllocateSize(nullptr, pixels * 3, LF_ALLOC_ZEROFILL));
        if (*colour == nullptr) {
            MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] Error! Allocate memory fail.\n",
                 kPhrDetectUnit, __LINE__);
            return ERR_LOWMEMORY;
        }
    }
    uint8_t* out = *colour;
    // Each grey byte fills all three channels, so anything drawn before in a reused image is
    // wiped.
    for (uint64_t i = 0; i < pixels; ++i)
        out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = gray[i];
    // Later lists overwrite earlier ones where outlines cross, so amoeba boxes end up on top.
    for (int32_t i = 0; i < circleCount; ++i)
        PHRPlotCircleHole(templates, circles[i], 255, ScoreByte(circles[i].score), 0, out, w, h);
    for (int32_t i = 0; i < squareCount; ++i)
        PHRPlotSquareHole(squares[i], 255, ScoreByte(squares[i].score), 0, out, w, h);
    for (int32_t i = 0; i < ellipseCount; ++i)
        PHRPlotEllipseHole(templates, ellipses[i], 255, ScoreByte(ellipses[i].score), 255, out, w,
                           h);
    for (int32_t i = 0; i < doublePunchCount; ++i)
        PHRPlotDoublePunchHole(templates, doublePunches[i], 0, 255,
                               ScoreByte(doublePunches[i].score), out, w, h);
    for (int32_t i = 0; i < amoebaCount; ++i)
        PHRPlotSquareHole(amoebas[i], 255, 255, ScoreByte(amoebas[i].score), out, w, h);
    return 0;
}
