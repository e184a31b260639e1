// The punched pages' ground truth: coverage adds up to the holes' areas,
// the page differs from the hole-free sheet only where a hole covers it,
// and the layouts keep to their recipes.
#include "PunchedPage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qtxtest {
namespace {

// Three recipes covering each pattern, both backings, grey and colour, and three of the four
// edges. Every recipe is on a 120 mm wide sheet with seed 5.
TEST(PunchedPage, GroundTruthMatchesThePicture)
{
    const struct {
        PunchPattern pattern;
        PunchEdge edge;
        bool dark;
        int components;
    } cases[] = {{PunchPattern::TwoRound, PunchEdge::Left, true, 1},
                 {PunchPattern::FourRound, PunchEdge::Right, false, 3},
                 {PunchPattern::SquareRow, PunchEdge::Top, true, 3}};
    for (const auto& c : cases) {
        PunchedPageSpec spec;
        spec.pattern = c.pattern;
        spec.edge = c.edge;
        spec.darkBacking = c.dark;
        spec.components = c.components;
        spec.widthMm = 120.0;
        spec.seed = 5;
        SCOPED_TRACE(spec.Describe());
        const PunchedPage p = DrawPunchedPage(spec);
        // At the default 200 dpi this is 200 / 25.4 ≈ 7.874 pixels per millimetre; hole sizes and
        // edge distances are turned back into millimetres with it.
        const double pxPerMm = spec.dpi / 25.4;
        double area = 0.0;
        for (const PunchedHole& h : p.holes) {
            // The analytic area in pixels: π d² / 4 for a round hole of diameter d, width × height
            // for a square one.
            area += h.round ? M_PI * h.width * h.width / 4.0 : h.width * h.height;
            const double size = h.width / pxPerMm;
            EXPECT_GE(size, h.round ? 5.5 - 1e-9 : 4.0 - 1e-9);
            EXPECT_LE(size, h.round ? 8.0 + 1e-9 : 6.0 + 1e-9);
        }
        if (c.pattern == PunchPattern::SquareRow) {
            ASSERT_GE(p.holes.size(), 6u);
            // The outer extent of the square row: from the first centre to the last centre, plus
            // one hole width for the two half-holes at the ends.
            const double span = p.holes.back().centreX - p.holes.front().centreX + p.holes[0].width;
            EXPECT_GE(span, 0.7 * p.page.width);
        } else {
            EXPECT_EQ(p.holes.size(), c.pattern == PunchPattern::TwoRound ? 2u : 4u);
            const double away =
                c.edge == PunchEdge::Left ? p.holes[0].centreX : p.page.width - p.holes[0].centreX;
            EXPECT_GE(away / pxPerMm, 10.0 - 0.01);
            EXPECT_LE(away / pxPerMm, 12.0 + 0.01);
        }
        double covered = 0.0;
        for (size_t i = 0; i < p.coverage.size(); ++i) {
            covered += p.coverage[i] / 16.0;
            // Where no hole reaches, every component must equal the hole-free sheet byte for byte,
            // noise included.
            if (p.coverage[i] != 0)
                continue;
            for (int k = 0; k < c.components; ++k) {
                ASSERT_EQ(p.page.pixels[i * c.components + k],
                          p.clean.pixels[i * c.components + k]);
            }
        }
        // Coverage is counted in sixteenths per pixel, so its sum should match the analytic area
        // to within 1 %.
        EXPECT_NEAR(covered, area, 0.01 * area);
        // A fully covered pixel shows the backing.
        const PunchedHole& h = p.holes[0];
        // Truncating the centre's coordinates picks the pixel that holds the centre; that pixel is
        // taken as wholly inside the hole.
        const size_t centre = size_t(h.centreY) * size_t(p.page.width) + size_t(h.centreX);
        // Only the first component is compared with the grey backing level, within 2 levels.
        EXPECT_LE(std::abs(p.page.pixels[centre * c.components] - p.backing), 2);
    }
}

}  // namespace
}  // namespace qtxtest
