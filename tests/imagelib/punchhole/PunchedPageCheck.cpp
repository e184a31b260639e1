// PunchedPageCheck - see the header.
#include "PunchedPageCheck.h"

#include "frame/Public.h"

#include "lumenforge.h"

#include "TestPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace phrtest {

namespace {

// Marks every pixel within distance r of the centre, boundary included, clipped to the image. The
// 64-bit math keeps the squared distances from overflowing for large radii.
void MarkDisc(std::vector<uint8_t>& m, int32_t w, int32_t h, int64_t cx, int64_t cy, int64_t r)
{
    for (int64_t y = std::max<int64_t>(0, cy - r); y <= std::min<int64_t>(h - 1, cy + r); ++y)
        for (int64_t x = std::max<int64_t>(0, cx - r); x <= std::min<int64_t>(w - 1, cx + r); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                m[size_t(y) * size_t(w) + size_t(x)] = 1;
}

// Marks the box with both corners included, clipped to the image. The box is empty when x0 > x1 or
// y0 > y1.
void MarkBox(std::vector<uint8_t>& m, int32_t w, int32_t h, int64_t x0, int64_t y0, int64_t x1,
             int64_t y1)
{
    for (int64_t y = std::max<int64_t>(0, y0); y <= std::min<int64_t>(h - 1, y1); ++y)
        for (int64_t x = std::max<int64_t>(0, x0); x <= std::min<int64_t>(w - 1, x1); ++x)
            m[size_t(y) * size_t(w) + size_t(x)] = 1;
}

}  // namespace

std::vector<uint8_t> MappedCoverage(const PhrHoleLists& l, int32_t w, int32_t h)
{
    std::vector<uint8_t> m(size_t(w) * size_t(h), 0);
    for (int32_t i = 0; i < l.squareCount; ++i)
        MarkBox(m, w, h, l.squares[i].x0, l.squares[i].y0, l.squares[i].x1, l.squares[i].y1);
    for (int32_t i = 0; i < l.amoebaCount; ++i)
        MarkBox(m, w, h, l.amoebas[i].x0, l.amoebas[i].y0, l.amoebas[i].x1, l.amoebas[i].y1);
    for (int32_t i = 0; i < l.circleCount; ++i)
        MarkDisc(m, w, h, l.circles[i].x, l.circles[i].y, l.circles[i].radius);
    // A double punch gets only its two end discs, with nothing between them.
    for (int32_t i = 0; i < l.doublePunchCount; ++i) {
        const PHREllipseHole& e = l.doublePunches[i];
        MarkDisc(m, w, h, e.x1, e.y1, e.radius);
        MarkDisc(m, w, h, e.x2, e.y2, e.radius);
    }
    for (int32_t i = 0; i < l.ellipseCount; ++i) {
        const PHREllipseHole& e = l.ellipses[i];
        MarkDisc(m, w, h, e.x1, e.y1, e.radius);
        MarkDisc(m, w, h, e.x2, e.y2, e.radius);
        // A slot wider than it is tall gets a body from x1 to x2, grown by the radius above and
        // below. Otherwise the body runs from y1 to y2, grown by the radius left and right.
        if (e.y2 - e.y1 < e.x2 - e.x1)
            MarkBox(m, w, h, e.x1, e.y1 - e.radius, e.x2, e.y2 + e.radius);
        else
            MarkBox(m, w, h, e.x1 - e.radius, e.y1, e.x2 + e.radius, e.y2);
    }
    return m;
}

// Counts pixels, not bytes. The break stops a pixel from being counted once per differing
// component.
int64_t ChangedOutside(const uint8_t* a, const uint8_t* b, int components,
                       const std::vector<uint8_t>& marked)
{
    int64_t changed = 0;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] != 0)
            continue;
        for (int c = 0; c < components; ++c)
            if (a[i * components + c] != b[i * components + c]) {
                ++changed;
                break;
            }
    }
    return changed;
}

RunFigures RunOnPunchedPage(const qtxtest::PunchedPageSpec& spec, const qtxtest::PunchedPage& page,
                            int32_t* result)
{
    RunFigures f;
    const int32_t w = page.page.width, h = page.page.height;
    const int comps = page.page.components;
    // A dark backing asks for level 20 and a light one for 250. The same level feeds the margin
    // below.
    const uint8_t bg = spec.darkBacking ? 20 : 250;
    PhrHoleLists lists;
    void* out = nullptr;
    *result = PhrRemovePunchHoles(page.page.pixels.data(), w, h, static_cast<uint16_t>(spec.dpi),
                                  comps == 1 ? 2 : 4, bg, 50, &out, &lists);
    // With no output block, all figures stay zero and only *result tells what happened.
    if (out == nullptr)
        return f;
    // The output block came from the library, so it goes back through the library's free.
    const std::unique_ptr<uint8_t, lftest::FreeMemoryDeleter> block(static_cast<uint8_t*>(out));
    const uint8_t* repaired = block.get();
    f.holesFound = lists.circleCount + lists.squareCount + lists.doublePunchCount +
                   lists.ellipseCount + lists.amoebaCount;

    for (size_t i = 0; i < page.coverage.size(); ++i) {
        // Pixels with coverage below 8 are not hole pixels and are not scored.
        if (page.coverage[i] < 8)
            continue;
        ++f.holePixels;
        // A pixel counts as repaired only when every component is within 10 of the clean page.
        bool near = true;
        for (int c = 0; c < comps; ++c)
            near =
                near && std::abs(repaired[i * comps + c] - page.clean.pixels[i * comps + c]) <= 10;
        f.repairedPixels += near ? 1 : 0;
    }

    // The ground-truth holes grown by the margin and the 200-dpi search
    // tolerance of 0.5 mm.
    const double grow = PhrMargin(spec.dpi, bg) + 0.5 * spec.dpi / 25.4;
    std::vector<uint8_t> grown(size_t(w) * size_t(h), 0);
    for (const qtxtest::PunchedHole& hole : page.holes) {
        const double hw = hole.width / 2.0 + grow, hh = hole.height / 2.0 + grow;
        // The loop bounds are padded by one pixel around the grown hole and clipped to the page.
        // The exact test below then decides each pixel.
        for (int y = std::max(0, int(hole.centreY - hh) - 1);
             y <= std::min(h - 1, int(hole.centreY + hh) + 1); ++y)
            for (int x = std::max(0, int(hole.centreX - hw) - 1);
                 x <= std::min(w - 1, int(hole.centreX + hw) + 1); ++x) {
                // Distances are measured from the pixel's centre, hence the 0.5.
                const double dx = x + 0.5 - hole.centreX, dy = y + 0.5 - hole.centreY;
                // Round holes use only the grown half-width as their radius.
                const bool in = hole.round ? dx * dx + dy * dy <= hw * hw
                                           : std::fabs(dx) <= hw && std::fabs(dy) <= hh;
                if (in)
                    grown[size_t(y) * size_t(w) + size_t(x)] = 1;
            }
    }
    f.changedOutside = ChangedOutside(repaired, page.page.pixels.data(), comps, grown);
    // The same count against what the run itself reported, so the two figures can be compared.
    f.changedOutsideMapped =
        ChangedOutside(repaired, page.page.pixels.data(), comps, MappedCoverage(lists, w, h));
    return f;
}

}  // namespace phrtest
