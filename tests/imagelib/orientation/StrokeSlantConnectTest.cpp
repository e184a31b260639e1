// The connection flags of one end of a slanted stroke, on a scene whose run
// planes the test fills by hand, so that each condition is met or missed
// on purpose. Every expectation is worked out in the comments from the
// scene: the ink connected to the end, the strongest runs over it and the
// straight strokes judged as candidates.
#include "orientation/strokes/AOstroke.h"

#include "HandStrokes.h"
#include "StrokeImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using aotest::Pt;
using aotest::StrokeImage;

constexpr int32_t kSide = 30;

// Points (row0, column0) + i x (rowStep, columnStep), i = 0..count - 1.
std::vector<Pt> Points(int32_t row0, int32_t column0, int32_t rowStep, int32_t columnStep,
                       int32_t count)
{
    std::vector<Pt> points;
    for (int32_t i = 0; i < count; ++i)
        points.push_back({row0 + i * rowStep, column0 + i * columnStep});
    return points;
}

// The base scene: a 30 x 30 image, stride 30, inked in rows 5..15 and
// columns 5..15; the end (10, 10) seen through rows 5..15 and columns
// 5..15 (offsets 10 and 10); horizontal runs 12 on row 10, columns 5..15,
// vertical runs 12 on column 10, rows 5..25, diagonal runs 0. The slanted
// stroke S falls left from (10, 10) to (20, 0), so the end is its first
// (span 10, half 5). Stroke 0 is horizontal on row 10, columns 2..8
// (middle (10, 5)), stroke 1 vertical on column 10, rows 14..20 (middle
// (17, 10)). The planes and the buffer have exactly the sizes the call may
// read.
struct Scene {
    StrokeImage image{kSide, kSide, aotest::kPaper};
    std::vector<uint8_t> horizontal, vertical, rising, falling;
    aotest::StrokeBuffer straight;  // as many records as the scene reads
    aotest::StrokeBuffer slanted{1};
    int32_t firstPassCount = 2;
    int32_t px = 10, py = 10, wx = 5, wy = 5, m = 10, o = 10;

    explicit Scene(int32_t records = 4)
        : horizontal(size_t(kSide) * kSide, 0), vertical(size_t(kSide) * kSide, 0),
          rising(size_t(kSide) * kSide, 0), falling(size_t(kSide) * kSide, 0), straight(records)
    {
        image.Fill(5, 5, 15, 15, aotest::kInk);
        Fill(horizontal, 10, 5, 10, 15, 12);
        Fill(vertical, 5, 10, 25, 10, 12);
        Slanted(AO_ORI_LEFT_FALLING, Points(10, 10, 1, -1, 11));
        Straight(0, AO_ORI_HORIZONTAL, Points(10, 2, 0, 1, 7), 1000.0);
        Straight(1, AO_ORI_VERTICAL, Points(14, 10, 1, 0, 7), 0.0);
    }

    // Paper everywhere but rows row0..row1 x columns column0..column1.
    void InkOnly(int32_t row0, int32_t column0, int32_t row1, int32_t column1)
    {
        image.Fill(0, 0, kSide - 1, kSide - 1, aotest::kPaper);
        image.Fill(row0, column0, row1, column1, aotest::kInk);
    }

    // No straight runs anywhere.
    void ClearStraightRuns()
    {
        std::fill(horizontal.begin(), horizontal.end(), 0);
        std::fill(vertical.begin(), vertical.end(), 0);
    }

    static void Fill(std::vector<uint8_t>& plane, int32_t row0, int32_t column0, int32_t row1,
                     int32_t column1, uint8_t value)
    {
        for (int32_t r = row0; r <= row1; ++r)
            for (int32_t c = column0; c <= column1; ++c)
                plane.at(size_t(r) * kSide + size_t(c)) = value;
    }

    // A straight stroke as the first pass leaves it: points, box, slant.
    AOStroke& Straight(int32_t id, uint8_t ori, const std::vector<Pt>& points, double slant)
    {
        AOStroke& s = aotest::PlaceStroke(straight, id, ori, points, 0);
        Complete(s, int32_t(points.size()));
        s.slant = slant;
        return s;
    }

    AOStroke& Slanted(uint8_t ori, const std::vector<Pt>& points)
    {
        AOStroke& s = aotest::PlaceStroke(slanted, 0, ori, points, 0);
        Complete(s, int32_t(points.size()));
        return s;
    }

    static void Complete(AOStroke& s, int32_t count)
    {
        s.pointCount = count;
        const aotest::Box box = aotest::BoxOf(s, count);
        s.maxX = uint8_t(box.maxX), s.maxY = uint8_t(box.maxY);
        s.minX = uint8_t(box.minX), s.minY = uint8_t(box.minY);
    }

    uint8_t Flags()
    {
        uint8_t flags = 0xEE;
        EXPECT_EQ(GetSlantConectOrientaion(image.data(), horizontal.data(), vertical.data(),
                                           rising.data(), falling.data(), image.stride, image.width,
                                           image.height, straight.data(), firstPassCount,
                                           &slanted[0], px, py, wx, wy, m, o, &flags),
                  0);
        return flags;
    }
};

struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    int flags;
};

void ExpectFlags(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.change(scene);
        const std::vector<uint8_t> image = scene.image.bytes;
        EXPECT_EQ(int(scene.Flags()), c.flags);
        EXPECT_EQ(scene.image.bytes, image) << "the image was written";
    }
}

// As built, the ink reaches every side of the window, so the whole image
// is the extent and both middle points lie in it. bestH = 12 on row 10,
// bestV = 12 in column 10 (the diagonal runs are 0). Stroke 0 is the left
// candidate at (10, 5): it lies on row 10 and its first row is the end's
// own. Stroke 1 is the lower candidate at (17, 10): vmax = 12, 17 - 10 <
// 12, S's point 2 is on row 12 <= 20. Nothing is mirrored (2 x 5 is not
// below 12 / 2). 12 > 20 - 10 lets 0x10 in; 0x10 is not 0x11, so 0x40
// follows.
TEST(SlantConnect, CandidatesOnTheStrongestRuns)
{
    ExpectFlags({
        {"as built", [](Scene&) {}, 0x50},
        // The pixels one column left of stroke 1 in S's middle row (15)
        // and last row (20) are both ink: no lower position.
        {"ink beside the lower candidate", [](Scene& s) { s.image.At(20, 9) = aotest::kInk; },
         0x10},
        // Only the last row's pixel is ink: the lower position stays.
        {"ink beside the lower candidate in the last row only",
         [](Scene& s) {
             s.image.At(20, 9) = aotest::kInk;
             s.image.At(15, 9) = aotest::kPaper;
         },
         0x50},
        // Vertical runs of 12 in the whole of column 10, with no lower
        // position (ink beside it) and no upper candidate: the empty
        // candidates' rows 0 and 29 give no bit though the runs there
        // equal bestV.
        {"empty vertical candidates on the strongest column",
         [](Scene& s) {
             s.image.At(20, 9) = aotest::kInk;
             Scene::Fill(s.vertical, 0, 10, kSide - 1, 10, 12);
         },
         0x10},
        // Runs of 12 on rows 10 and 13: hRow is the first, row 10, where a
        // horizontal stroke of slope 2.0 may join (were it 13, it could
        // not, being neither on it nor just above it).
        {"equal horizontal runs on two rows",
         [](Scene& s) {
             Scene::Fill(s.horizontal, 13, 5, 13, 15, 12);
             s.straight[0].slant = 2.0;
         },
         0x50},
        // No straight run beats the stroke's own diagonal run of 13.
        {"diagonal runs above every straight run",
         [](Scene& s) { Scene::Fill(s.rising, 0, 0, kSide - 1, kSide - 1, 13); }, 0x00},
        {"no first-pass strokes", [](Scene& s) { s.firstPassCount = 0; }, 0x00},
        {"no horizontal or vertical stroke",
         [](Scene& s) {
             s.straight[0].ori = AO_ORI_LEFT_FALLING;
             s.straight[1].ori = AO_ORI_LEFT_FALLING;
         },
         0x00},
        // bestH must exceed sL - s0 = 10 for either horizontal bit.
        {"bestH 10 not above the stroke's rows",
         [](Scene& s) { Scene::Fill(s.horizontal, 10, 5, 10, 15, 10); }, 0x40},
        {"bestH 11 above them", [](Scene& s) { Scene::Fill(s.horizontal, 10, 5, 10, 15, 11); },
         0x50},
        // Run values of 128 and more are large, not negative.
        {"runs of 200",
         [](Scene& s) {
             Scene::Fill(s.horizontal, 10, 5, 10, 15, 200);
             Scene::Fill(s.vertical, 5, 10, 25, 10, 200);
         },
         0x50},
        // Window columns 5..25 (span 20, half 10), inked so far. A
        // vertical run of 30 in column 21, more than m = 10 columns from
        // the end, is not looked at: bestV stays 12 in column 10 (were it
        // 30 in column 21, stroke 1 would lie 11 > half columns off it).
        {"vertical runs beyond m columns",
         [](Scene& s) {
             s.image.Fill(5, 5, 15, 25, aotest::kInk);
             Scene::Fill(s.vertical, 5, 21, 5, 21, 30);
             s.o = 20;
         },
         0x50},
        // With the stroke running right-falling from the end the own
        // diagonal runs are the falling ones.
        {"falling runs for a right-falling stroke",
         [](Scene& s) {
             Scene::Fill(s.falling, 0, 0, kSide - 1, kSide - 1, 13);
             s.Slanted(AO_ORI_RIGHT_FALLING, Points(10, 10, 1, 1, 11));
             s.firstPassCount = 1;
         },
         0x00},
    });
}

// The connected ink bounds where a joining stroke's middle point may lie.
// Each flood is one pass over its quadrant, so ink that is reached only by
// a way back towards the end is not taken in.
TEST(SlantConnect, ExtentOfTheConnectedInk)
{
    ExpectFlags({
        // Ink rows 8..12, columns 8..12: the floods stop 2 short of every
        // window side; the middle points of stroke 0 (10, 5), stroke 1
        // (17, 10) and stroke 2, on row 10 to the right, (10, 15), lie
        // outside rows 8..12 x columns 8..12, though the runs are as
        // before.
        {"closed on every side",
         [](Scene& s) {
             s.InkOnly(8, 8, 12, 12);
             s.Straight(2, AO_ORI_HORIZONTAL, Points(10, 12, 0, 1, 7), 1000.0);
             s.firstPassCount = 3;
         },
         0x00},
        // Reaching the window's left side opens the left: stroke 0's
        // middle (10, 5) lies in it, stroke 1's (17, 10) stays below row 12.
        {"open on the left only", [](Scene& s) { s.InkOnly(8, 5, 12, 12); }, 0x10},
        // The ink reaches the window's first row, so the top is open to
        // row 0: a vertical stroke in rows 0..6 of column 10 (middle row
        // 3, above the window) is the upper candidate, with vertical runs
        // of 12 there.
        {"open at the top",
         [](Scene& s) {
             Scene::Fill(s.vertical, 0, 10, 4, 10, 12);
             s.Straight(0, AO_ORI_VERTICAL, Points(0, 10, 1, 0, 7), 0.0);
             s.firstPassCount = 1;
         },
         0x04},
        // With paper in rows 5..6 the ink stops at row 7: the stroke's
        // middle row 3 lies above the extent.
        {"closed at the top",
         [](Scene& s) {
             s.image.Fill(5, 5, 6, 15, aotest::kPaper);
             Scene::Fill(s.vertical, 0, 10, 4, 10, 12);
             s.Straight(0, AO_ORI_VERTICAL, Points(0, 10, 1, 0, 7), 0.0);
             s.firstPassCount = 1;
         },
         0x00},
        // A pocket in rows 12..15, columns 12..13, walled off by paper in
        // column 11 (rows 11..15) and row 11 (columns 11..13), joins the
        // rest only through columns 14..15. The down-right pass reaches its
        // cells from the left or from above only: none is marked, and the
        // run of 20 placed in it is not the strongest (were it, bestH
        // would lie on row 13 and stroke 0 would not be on it: 0x40).
        {"pocket behind the flood",
         [](Scene& s) {
             s.image.Fill(11, 11, 15, 11, aotest::kPaper).Fill(11, 11, 11, 13, aotest::kPaper);
             Scene::Fill(s.horizontal, 13, 12, 13, 12, 20);
         },
         0x50},
    });
}

// Horizontal candidates: the side, the end they belong to, the mirrored
// candidate.
TEST(SlantConnect, HorizontalCandidates)
{
    ExpectFlags({
        // Middle point (10, 10) in the end's column: a left candidate, so
        // 0x10. Mirrored (2 x 0 < 6), the right one lands on column
        // 10 + 2 x 5 = 20, where the horizontal run is 0: no 0x01.
        {"middle point in the end's column",
         [](Scene& s) { s.Straight(0, AO_ORI_HORIZONTAL, Points(10, 7, 0, 1, 7), 1000.0); }, 0x50},
        // First row 14 is nearer this end's row 10 than the last end's 20;
        // row 15 is as near to both, so it belongs to neither end.
        {"first row nearer this end",
         [](Scene& s) { s.Straight(0, AO_ORI_HORIZONTAL, Points(14, 2, 0, 1, 7), 1000.0); }, 0x50},
        {"first row as near the other end",
         [](Scene& s) { s.Straight(0, AO_ORI_HORIZONTAL, Points(15, 2, 0, 1, 7), 1000.0); }, 0x40},
        // A slope of 0.5 passes on any row within half of the strongest
        // run's, 2.0 only on that row or the row just above it.
        {"slope 0.5 off the strongest row",
         [](Scene& s) { s.Straight(0, AO_ORI_HORIZONTAL, Points(12, 2, 0, 1, 7), 0.5); }, 0x50},
        {"slope 2.0 off the strongest row",
         [](Scene& s) { s.Straight(0, AO_ORI_HORIZONTAL, Points(12, 2, 0, 1, 7), 2.0); }, 0x40},
        {"slope 2.0 one row above it",
         [](Scene& s) { s.Straight(0, AO_ORI_HORIZONTAL, Points(9, 2, 0, 1, 7), 2.0); }, 0x50},
        // Left candidate alone at column 8, 2 from the end: mirrored to
        // column 10 + 2 x 5 = 20, the only right-hand cell with a run of
        // 12. The vertical stroke is left out.
        {"left mirrored to twice half",
         [](Scene& s) {
             s.Straight(0, AO_ORI_HORIZONTAL, Points(10, 5, 0, 1, 7), 1000.0);
             Scene::Fill(s.horizontal, 10, 20, 10, 20, 12);
             s.firstPassCount = 1;
         },
         0x11},
        // bestH 40: left candidate at column 4, 6 from the end (2 x 6 <
        // 20, 6 > half): mirrored to 10 + 5 + 6 = 21.
        {"left mirrored beyond half",
         [](Scene& s) {
             s.Straight(0, AO_ORI_HORIZONTAL, Points(10, 1, 0, 1, 7), 1000.0);
             Scene::Fill(s.horizontal, 10, 4, 10, 15, 40);
             Scene::Fill(s.horizontal, 10, 21, 10, 21, 40);
             s.firstPassCount = 1;
         },
         0x11},
        // Right candidate alone at column 15 (|15 - 10 - 5| = 0): the
        // mirrored left column 10 - 5 = 5 is not above S's first column
        // minus its last, 10 - 0: no left candidate after all.
        {"right not mirrored for a left-falling stroke",
         [](Scene& s) {
             s.Straight(0, AO_ORI_HORIZONTAL, Points(10, 12, 0, 1, 7), 1000.0);
             s.firstPassCount = 1;
         },
         0x01},
        // S falling right to (20, 20): 5 is above 10 - 20.
        {"right mirrored for a right-falling stroke",
         [](Scene& s) {
             s.Straight(0, AO_ORI_HORIZONTAL, Points(10, 12, 0, 1, 7), 1000.0);
             s.Slanted(AO_ORI_RIGHT_FALLING, Points(10, 10, 1, 1, 11));
             s.firstPassCount = 1;
         },
         0x11},
    });
}

// Vertical candidates and the split of the vertical bits by the columns
// that the horizontal candidates cover.
TEST(SlantConnect, VerticalCandidates)
{
    // Horizontal candidates on both sides: stroke 0 on the left (columns
    // 2..8) and stroke 2 on the right (row 10, columns 11..13, middle
    // (10, 12), run 12): flags 0x11, columns 2..13 covered. Upper
    // candidates are vertical strokes over rows 2..8 (middle row 5, above
    // row 10) in a column given runs of 12 there; column 10 comes first in
    // raster order, so vCol stays 10.
    const auto bothSides = [](Scene& s) {
        s.Straight(2, AO_ORI_HORIZONTAL, Points(10, 11, 0, 1, 3), 1000.0);
        s.firstPassCount = 3;
    };
    const auto upperIn = [](Scene& s, int32_t column) {
        Scene::Fill(s.vertical, 2, column, 8, column, 12);
        s.Straight(3, AO_ORI_VERTICAL, Points(2, column, 1, 0, 7), 0.0);
        s.firstPassCount = 4;
    };
    const auto lowerIn = [](Scene& s, int32_t column) {
        Scene::Fill(s.vertical, 14, column, 20, column, 12);
        s.Straight(1, AO_ORI_VERTICAL, Points(14, column, 1, 0, 7), 0.0);
    };
    ExpectFlags({
        // Lower candidate first column 10, inside 2..13: 0x40 despite
        // 0x11; then the upper one, column 14 outside, needs no range.
        {"lower inside, upper outside",
         [&](Scene& s) {
             bothSides(s);
             upperIn(s, 14);
         },
         0x55},
        // Lower candidate in column 14 (runs of 12 there), outside the
        // range: no 0x40, and the upper one in column 14 needs the range
        // too.
        {"lower outside, upper outside",
         [&](Scene& s) {
             bothSides(s);
             lowerIn(s, 14);
             upperIn(s, 14);
         },
         0x11},
        {"lower outside, upper inside",
         [&](Scene& s) {
             bothSides(s);
             lowerIn(s, 14);
             upperIn(s, 12);
         },
         0x15},
        // S falling right from the end: a lower stroke meets it from the
        // left. Stroke 1 in column 8 has no vertical run of its own; the
        // run of 12 two columns right of its middle, (17, 10), is its vmax.
        {"vmax two columns right",
         [](Scene& s) {
             s.Slanted(AO_ORI_RIGHT_FALLING, Points(10, 10, 1, 1, 11));
             s.Straight(1, AO_ORI_VERTICAL, Points(14, 8, 1, 0, 7), 0.0);
         },
         0x50},
        // Range by the horizontal candidates' own ends: left stroke
        // columns 6..12 (middle column 9), right stroke 11..13, so 6..13.
        // A lower stroke whose first point is in column 6 lies on the
        // range's edge, not inside; one starting in column 7 is inside.
        {"lower first column on the range's first",
         [&](Scene& s) {
             bothSides(s);
             s.Straight(0, AO_ORI_HORIZONTAL, Points(10, 6, 0, 1, 7), 1000.0);
             s.Straight(1, AO_ORI_VERTICAL,
                        {{14, 6},
                         {15, 7},
                         {16, 8},
                         {17, 9},
                         {18, 10},
                         {19, 10},
                         {20, 10},
                         {21, 10},
                         {22, 10}},
                        0.0);
         },
         0x11},
        {"lower first column inside the range",
         [&](Scene& s) {
             bothSides(s);
             s.Straight(0, AO_ORI_HORIZONTAL, Points(10, 6, 0, 1, 7), 1000.0);
             s.Straight(1, AO_ORI_VERTICAL,
                        {{15, 7}, {16, 8}, {17, 9}, {18, 10}, {19, 10}, {20, 10}, {21, 10}}, 0.0);
         },
         0x51},
    });
}

// An end as far from the stroke's first row as from its last is the last
// end for horizontal candidates and admits no vertical one. S falls right
// from (4, 4) to (15, 15) (the end is nearer the last row) or from (5, 5)
// to (15, 15) (a tie). Stroke 0 on row 11 starts nearer the last row (4
// against 6 or 7) and is the left candidate; bestH 12 exceeds 11 and 10.
TEST(SlantConnect, TieEndTakesNoVerticalStroke)
{
    const auto change = [](int32_t first) {
        return [first](Scene& s) {
            s.Slanted(AO_ORI_RIGHT_FALLING, Points(first, first, 1, 1, 16 - first));
            s.Straight(0, AO_ORI_HORIZONTAL, Points(11, 2, 0, 1, 7), 1000.0);
        };
    };
    ExpectFlags({
        {"nearer the last row", change(4), 0x50},
        {"as near to both", change(5), 0x10},
    });
}

// While no horizontal run beats the diagonal one (runs 0 on row 10), the
// end's own row splits the vertical strokes: below it lower (0x40), above
// it upper (0x04), on it neither. One vertical stroke in column 10 each
// time.
TEST(SlantConnect, WithoutHorizontalRunsTheEndsRowSplitsVerticalStrokes)
{
    const auto only = [](int32_t firstRow) {
        return [firstRow](Scene& s) {
            Scene::Fill(s.horizontal, 10, 5, 10, 15, 0);
            s.Straight(0, AO_ORI_VERTICAL, Points(firstRow, 10, 1, 0, 7), 0.0);
            s.firstPassCount = 1;
        };
    };
    ExpectFlags({
        {"below the end", only(14), 0x40},
        {"above the end", only(2), 0x04},
        {"middle on the end's row", only(7), 0x00},
    });
}

// Reads past the planes and the image answer 0 and background. The planes
// and image are exactly 30 x 30 with stride 30, so a read one column past
// a row lands on the next row's first bytes, where the tests put values
// that would change the answer.
TEST(SlantConnect, ReadsOutsideAnswerNothing)
{
    ExpectFlags({
        // End (10, 29) on the last column, window columns 19..29; the ink
        // and runs shifted there. Stroke 1 in column 29, middle (17, 29):
        // vmax reads columns 30 and 31, which are outside (0), not the
        // 200s at (18, 0) and (18, 1) (vmax 200 would not be as close to
        // bestV as the empty candidate's 0).
        {"vmax past the last column",
         [](Scene& s) {
             s.InkOnly(5, 19, 15, 29);
             s.ClearStraightRuns();
             Scene::Fill(s.vertical, 5, 29, 25, 29, 12);
             Scene::Fill(s.vertical, 18, 0, 18, 1, 200);
             s.Slanted(AO_ORI_LEFT_FALLING, Points(10, 29, 1, -1, 11));
             s.Straight(1, AO_ORI_VERTICAL, Points(14, 29, 1, 0, 7), 0.0);
             s.py = 29, s.wy = 19;
         },
         0x40},
        // S falls left from (5, 10) to (15, 0); the end (12, 3), nearer its
        // last row, seen through rows 7..17 and columns 0..8, inked there;
        // vertical runs 12 in column 0. Stroke 1 in column 0, middle
        // (17, 0), is the lower candidate (no horizontal run: split at row
        // 12). The pixels left of its column are outside the image, not
        // the ink put at (9, 29) and (14, 29), which would take the lower
        // position away.
        {"image left of column 0",
         [](Scene& s) {
             s.InkOnly(7, 0, 17, 8);
             s.image.At(9, 29) = aotest::kInk;
             s.image.At(14, 29) = aotest::kInk;
             s.ClearStraightRuns();
             Scene::Fill(s.vertical, 5, 0, 25, 0, 12);
             s.Slanted(AO_ORI_LEFT_FALLING, Points(5, 10, 1, -1, 11));
             s.Straight(1, AO_ORI_VERTICAL, Points(14, 0, 1, 0, 7), 0.0);
             s.firstPassCount = 2;
             s.px = 12, s.py = 3, s.wx = 7, s.wy = 0, s.m = 10, s.o = 8;
         },
         0x40},
    });

    // More first-pass strokes than a buffer holds: the whole buffer is
    // read (strokes 2 on hold no class), nothing past it.
    Scene whole(AO_STROKE_BUFFER_STROKES);
    whole.firstPassCount = 5000;
    EXPECT_EQ(int(whole.Flags()), 0x50);
}

// Arguments a call cannot work with give the flags 0.
TEST(SlantConnect, ArgumentsOutOfRangeGiveNoFlags)
{
    ExpectFlags({
        {"window past the last row", [](Scene& s) { s.m = 25; }, 0x00},
        {"window past the last column", [](Scene& s) { s.o = 25; }, 0x00},
        {"window before the first row", [](Scene& s) { s.wx = -1, s.m = 11; }, 0x00},
        {"negative offset", [](Scene& s) { s.o = -1; }, 0x00},
        {"end outside the window", [](Scene& s) { s.px = 16; }, 0x00},
        {"stroke without points", [](Scene& s) { s.slanted[0].pointCount = 0; }, 0x00},
        {"stroke over capacity",
         [](Scene& s) { s.slanted[0].pointCount = AO_STROKE_MAX_POINTS + 1; }, 0x00},
    });

    Scene scene;
    const auto call = [&](uint8_t* image, uint8_t* runs, int32_t stride, int32_t width,
                          int32_t height, AOStroke* strokes, uint8_t* flags) {
        return GetSlantConectOrientaion(image, runs, scene.vertical.data(), scene.rising.data(),
                                        scene.falling.data(), stride, width, height, strokes,
                                        scene.firstPassCount, &scene.slanted[0], scene.px, scene.py,
                                        scene.wx, scene.wy, scene.m, scene.o, flags);
    };
    uint8_t* image = scene.image.data();
    uint8_t* runs = scene.horizontal.data();
    AOStroke* strokes = scene.straight.data();
    const struct {
        const char* name;
        std::function<int32_t(uint8_t*)> run;
    } calls[] = {
        {"no image", [&](uint8_t* f) { return call(nullptr, runs, 30, 30, 30, strokes, f); }},
        {"no plane", [&](uint8_t* f) { return call(image, nullptr, 30, 30, 30, strokes, f); }},
        {"no buffer", [&](uint8_t* f) { return call(image, runs, 30, 30, 30, nullptr, f); }},
        {"stride below width",
         [&](uint8_t* f) { return call(image, runs, 29, 30, 30, strokes, f); }},
        {"width 257", [&](uint8_t* f) { return call(image, runs, 300, 257, 30, strokes, f); }},
        {"height 0", [&](uint8_t* f) { return call(image, runs, 30, 30, 0, strokes, f); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        uint8_t flags = 0xEE;
        EXPECT_EQ(c.run(&flags), 0);
        EXPECT_EQ(flags, 0);
    }
    EXPECT_EQ(call(image, runs, 30, 30, 30, strokes, nullptr), 0);
}

}  // namespace
