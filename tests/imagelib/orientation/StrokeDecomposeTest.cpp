// The decomposition of character images into strokes. Every expectation is
// worked out by hand from the run values of the picture (a run value
// counts the further ink pixels on its line), as the comments show; n is
// the stroke-width estimate.
#include "orientation/strokes/AOstroke.h"

#include "DecomposedStrokes.h"
#include "HandStrokes.h"
#include "StrokeImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using aotest::Cuts;
using aotest::Decompose;
using aotest::Line;
using aotest::PointsOf;
using aotest::StrokeImage;

constexpr uint8_t kPapers[] = {aotest::kPaper, 128};

// Side sums as a slanted trace leaves them: over every point it wrote,
// the last one (the stop point) included, then read for the kept ones.
void ExpectSideSums(const AOStroke& s, int32_t width)
{
    AOStroke expected = s;
    aotest::FillSideSums(expected, s.pointCount + 1, width);
    for (int32_t i = 0; i < s.pointCount; ++i) {
        EXPECT_EQ(s.leftArea[i], expected.leftArea[i]) << "point " << i;
        EXPECT_EQ(s.rightArea[i], expected.rightArea[i]) << "point " << i;
    }
}

void ExpectBox(const AOStroke& s, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY)
{
    EXPECT_EQ(s.minX, minX);
    EXPECT_EQ(s.maxX, maxX);
    EXPECT_EQ(s.minY, minY);
    EXPECT_EQ(s.maxY, maxY);
}

// n = 3. Column 5 holds 20 ink pixels: V = 19 at every left-edge point,
// far above the diagonal runs (at most 2) and the row runs (2). The top
// and bottom rows are vertical points too (the pixel below or above has
// V 19 > H + 2n), so they mark and give no stroke; every diagonal-map
// pixel is marked. Drawn on 255 or 128, at rows 5..24 or touching the last
// row (10..29, where the maps see background below the image).
TEST(StrokeDecompose, VerticalBarGivesOneVerticalStroke)
{
    for (const uint8_t paper : kPapers) {
        for (const int32_t firstRow : {5, 10}) {
            SCOPED_TRACE(::testing::Message() << "paper " << int(paper) << " row " << firstRow);
            StrokeImage image = aotest::VerticalBarImage(paper, firstRow);
            auto d = Decompose(image, 3);
            ASSERT_EQ(d->count, 1);
            const AOStroke& s = (*d)[0];
            EXPECT_EQ(s.ori, AO_ORI_VERTICAL);
            EXPECT_EQ(s.id, 0);
            EXPECT_EQ(PointsOf(s), Line(firstRow, 5, 1, 0, 20));
            EXPECT_EQ(s.runLength, 19);
            EXPECT_DOUBLE_EQ(s.slant, 0.0);
            ExpectBox(s, firstRow, firstRow + 19, 5, 5);
            for (int32_t i = 0; i < 20; ++i) {
                EXPECT_EQ(s.straightSteps[i], i);
                EXPECT_EQ(s.downLeftSteps[i] + s.downRightSteps[i], 0);
            }
            EXPECT_EQ(d->word.longestVertical, 0);
            EXPECT_EQ(d->word.leftFallOtherCount + d->word.leftFallBend1Count, 0);
        }
    }
}

// n = 3. Along the top edge H = 19 and H' (the largest H of the point and
// the three pixels below) 19, against V = 2: horizontal points, traced
// left to right. The vertical traces down the left end see horizontal
// points only, and the bottom-edge walk marks the bottom row.
TEST(StrokeDecompose, HorizontalBarGivesOneHorizontalStroke)
{
    for (const uint8_t paper : kPapers) {
        SCOPED_TRACE(::testing::Message() << "paper " << int(paper));
        StrokeImage image = aotest::HorizontalBarImage(paper);
        auto d = Decompose(image, 3);
        ASSERT_EQ(d->count, 1);
        const AOStroke& s = (*d)[0];
        EXPECT_EQ(s.ori, AO_ORI_HORIZONTAL);
        EXPECT_EQ(PointsOf(s), Line(5, 5, 0, 1, 20));
        EXPECT_EQ(s.runLength, 19);
        EXPECT_DOUBLE_EQ(s.slant, 1000.0);
        ExpectBox(s, 5, 5, 5, 24);
    }
}

// n = 3. Row r holds columns 27 - r..29 - r. Every pixel lies on a rising
// line of 20 (run 19, > n and above every V and H, at most 2), so the
// first pass marks nothing and stores nothing. The second pass follows the two
// upper-left edges (r, 27 - r) and (r, 28 - r) down-left over 20 rows; each
// keeps 19 points, one less than it wrote, straight (bulge 0, bend type 3
// as 19 > 3n), runLength 19 from the rising plane. A third trace from
// (2, 27) runs left over the two start pixels and ends with 3 points.
TEST(StrokeDecompose, DiagonalBarGivesTwoLeftFallingStrokes)
{
    for (const uint8_t paper : kPapers) {
        SCOPED_TRACE(::testing::Message() << "paper " << int(paper));
        StrokeImage image = aotest::DiagonalBarImage(paper);
        auto d = Decompose(image, 3);
        ASSERT_EQ(d->count, 2);
        for (int32_t id = 0; id < 2; ++id) {
            SCOPED_TRACE(::testing::Message() << "stroke " << id);
            const AOStroke& s = (*d)[id];
            EXPECT_EQ(s.ori, AO_ORI_LEFT_FALLING);
            EXPECT_EQ(s.id, id);
            EXPECT_EQ(PointsOf(s), Line(2, 25 + id, 1, -1, 19));
            // The stop point stays just past the kept ones.
            EXPECT_EQ(s.list_x[19], 21);
            EXPECT_EQ(s.list_y[19], 6 + id);
            EXPECT_EQ(s.runLength, 19);
            EXPECT_DOUBLE_EQ(s.slant, -1.0);
            EXPECT_EQ(s.bendType, AO_BEND_STRAIGHT);
            EXPECT_EQ(s.startConnect, 0);
            EXPECT_EQ(s.endConnect, 0);
            // Box over every written point, the stop point included.
            ExpectBox(s, 2, 21, 6 + id, 25 + id);
            for (int32_t i = 0; i < 19; ++i) {
                EXPECT_EQ(s.downLeftSteps[i], i);
                EXPECT_EQ(s.straightSteps[i] + s.downRightSteps[i], 0);
                // Three ink pixels from the left edge, two from the middle
                // one (the last row's ink run is the same).
                EXPECT_EQ(s.inkRun[i], 3 - id);
            }
            ExpectSideSums(s, 30);
        }
        EXPECT_EQ(d->word.leftFallOtherCount, 2);
        EXPECT_EQ(d->word.leftFallOther[0], 0);
        EXPECT_EQ(d->word.leftFallOther[1], 1);
        EXPECT_EQ(d->word.leftFallBend1Count, 0);
        EXPECT_EQ(d->word.rightFallOtherCount + d->word.rightFallBend1Count, 0);
    }
}

// The mirrored bar (row r at columns r..r + 2, n = 3) runs down to the
// right. Right-falling traces prefer down-right, then right: the first,
// from (2, 2), goes down to (21, 21) and on right along the last row to
// (21, 23) (22 points written, 21 kept); the second, from (2, 3), finds
// (21, 22) taken and stops at (20, 21) (19 written, 18 kept). The last
// steps along the row write their right-hand sums back over the row.
TEST(StrokeDecompose, MirroredDiagonalBarGivesTwoRightFallingStrokes)
{
    StrokeImage image = aotest::DiagonalBarImage(aotest::kPaper, true);
    auto d = Decompose(image, 3);
    ASSERT_EQ(d->count, 2);
    std::vector<std::pair<int32_t, int32_t>> first = Line(2, 2, 1, 1, 20);
    first.emplace_back(21, 22);
    EXPECT_EQ(PointsOf((*d)[0]), first);
    EXPECT_EQ(PointsOf((*d)[1]), Line(2, 3, 1, 1, 18));
    EXPECT_EQ((*d)[0].list_x[21], 21);
    EXPECT_EQ((*d)[0].list_y[21], 23);
    for (int32_t id = 0; id < 2; ++id) {
        SCOPED_TRACE(::testing::Message() << "stroke " << id);
        const AOStroke& s = (*d)[id];
        EXPECT_EQ(s.ori, AO_ORI_RIGHT_FALLING);
        EXPECT_EQ(s.runLength, 19);
        ExpectSideSums(s, 30);
    }
    EXPECT_EQ((*d)[0].downRightSteps[20], 19);
    EXPECT_EQ((*d)[0].straightSteps[20], 1);
    EXPECT_EQ(d->word.rightFallOtherCount, 2);
    EXPECT_EQ(d->word.leftFallOtherCount + d->word.leftFallBend1Count, 0);
}

// n = 1. A one-pixel column at column 2, rows 1..4 (V = 4), a plate on row
// 5, columns 2..12 (H = 10), and a two-wide column at columns 3..4, rows
// 6..12 (V = 7). The trace down the left edge has vertical points 0..3,
// a horizontal point at (5, 2), then at (6, 3) a vertical point again,
// after a gap and with another value: the trace ends there. Its stroke
// keeps points 0..3 with the box of all six points looked at; (6, 3) was
// taken, so the column's own trace starts below it, at (7, 3).
TEST(StrokeTrackers, PointAfterAGapWithAnotherValueEndsTheTrace)
{
    StrokeImage image(16, 16, aotest::kPaper);
    image.Fill(1, 2, 4, 2, aotest::kInk).Fill(5, 2, 5, 12, aotest::kInk);
    image.Fill(6, 3, 12, 4, aotest::kInk);
    auto d = Decompose(image, 1);
    ASSERT_EQ(d->count, 3);
    EXPECT_EQ((*d)[0].ori, AO_ORI_VERTICAL);
    EXPECT_EQ(PointsOf((*d)[0]), Line(1, 2, 1, 0, 4));
    EXPECT_EQ((*d)[0].runLength, 4);
    ExpectBox((*d)[0], 1, 6, 2, 3);
    EXPECT_EQ((*d)[1].ori, AO_ORI_HORIZONTAL);
    EXPECT_EQ(PointsOf((*d)[1]), Line(5, 3, 0, 1, 10));
    EXPECT_EQ((*d)[1].runLength, 10);
    EXPECT_EQ((*d)[2].ori, AO_ORI_VERTICAL);
    EXPECT_EQ(PointsOf((*d)[2]), Line(7, 3, 1, 0, 6));
    EXPECT_EQ((*d)[2].runLength, 7);
}

// n = 1. Column 2, rows 1..12 (V = 11), crossed at its left edge by a plate
// on row 4 reaching column 20 (H = 18) and one on row 8 reaching column 25
// (H = 23). Rows 1..3 are a vertical stretch (value 11); (4, 2) starts the
// horizontal tracker at 18. Rows 5..7 come back to the vertical tracker
// after a gap with its own value, but 11 is below 18: the stretch would
// restart, except that a primary stretch of 2n points or more stays as it
// is. At (8, 2) the horizontal tracker, holding one point, meets 23 after
// a gap: the trace ends. The stroke keeps rows 1..3 and the box of rows
// 1..8 looked at.
TEST(StrokeTrackers, HeldStretchThenASinglePointMeetingAnotherValue)
{
    StrokeImage image(32, 16, aotest::kPaper);
    image.Fill(1, 2, 12, 2, aotest::kInk).Fill(4, 2, 4, 20, aotest::kInk);
    image.Fill(8, 2, 8, 25, aotest::kInk);
    auto d = Decompose(image, 1);
    ASSERT_GE(d->count, 1);
    const AOStroke& s = (*d)[0];
    EXPECT_EQ(s.ori, AO_ORI_VERTICAL);
    EXPECT_EQ(PointsOf(s), Line(1, 2, 1, 0, 3));
    EXPECT_EQ(s.runLength, 11);
    ExpectBox(s, 1, 8, 2, 2);
}

// n = 1. Column 2, rows 1..6 (V = 5), then columns 3..4, rows 7..14 (V = 7),
// touching only corner to corner. Every point of the left edge is
// vertical; (7, 3) follows the last one directly and extends the stretch
// though its value differs. The stroke keeps the value of its first point.
TEST(StrokeTrackers, DirectlyFollowingPointExtendsTheStretch)
{
    StrokeImage image(16, 16, aotest::kPaper);
    image.Fill(1, 2, 6, 2, aotest::kInk).Fill(7, 3, 14, 4, aotest::kInk);
    auto d = Decompose(image, 1);
    ASSERT_EQ(d->count, 1);
    const AOStroke& s = (*d)[0];
    std::vector<std::pair<int32_t, int32_t>> points = Line(1, 2, 1, 0, 6);
    for (const auto& p : Line(7, 3, 1, 0, 8))
        points.push_back(p);
    EXPECT_EQ(PointsOf(s), points);
    EXPECT_EQ(s.runLength, 5);
    ExpectBox(s, 1, 14, 2, 3);
    for (int32_t i = 0; i < 14; ++i) {
        SCOPED_TRACE(::testing::Message() << "point " << i);
        EXPECT_EQ(s.downRightSteps[i], i < 6 ? 0 : 1);
        EXPECT_EQ(s.straightSteps[i], i < 6 ? i : i - 1);
        EXPECT_EQ(s.downLeftSteps[i], 0);
    }
}

// n = 0, so a point's window is the point itself. A bar on row 10 of ten
// pixels (H = 9) with a two-wide diagonal hanging from one end: from its
// left end down to the right (front), or mirrored, from its right end
// down to the left (behind). The two bar pixels over the diagonal have a
// diagonal run of 14 above H: a diagonal stretch in the bar's row, with no
// vertical stretch anywhere. In front of the horizontal stretch it joins
// it; behind it, it joins a stretch of two points or more. Either way the
// stroke is the whole bar.
TEST(StrokeDecompose, HorizontalTraceTakesInADiagonalStretchOfItsRow)
{
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "behind" : "in front");
        StrokeImage image(32, 32, aotest::kPaper);
        auto column = [&](int32_t y) { return behind ? 31 - y : y; };
        image.Fill(10, behind ? 8 : 14, 10, behind ? 17 : 23, aotest::kInk);
        for (int32_t j = 0; j <= 14; ++j) {
            image.At(10 + j, column(14 + j)) = aotest::kInk;
            image.At(10 + j, column(15 + j)) = aotest::kInk;
        }
        auto d = Decompose(image, 0);
        ASSERT_GE(d->count, 1);
        const AOStroke& s = (*d)[0];
        EXPECT_EQ(s.ori, AO_ORI_HORIZONTAL);
        EXPECT_EQ(PointsOf(s), Line(10, behind ? 8 : 14, 0, 1, 10));
        EXPECT_EQ(s.runLength, 9);
    }
}

// n = 1. A bar on row 10, columns 14..23 (the last column), with a
// one-pixel diagonal from (11, 13) down to (16, 8). The top-edge map goes
// on down-left of the start (10, 14), so the trace runs leftwards from the
// bar's last pixel: points (10, 23) to (10, 14) are horizontal (H' = 9 is
// at least the diagonal's rising run 6), the diagonal points after them
// change rows and stay apart. The stroke starts at point 0 and so keeps
// the box of the whole trace. The diagonal gives a left-falling stroke.
TEST(StrokeDecompose, HorizontalTraceGoesLeftFromTheEndOfItsRun)
{
    StrokeImage image(24, 20, aotest::kPaper);
    image.Fill(10, 14, 10, 23, aotest::kInk);
    for (int32_t j = 1; j <= 6; ++j)
        image.At(10 + j, 14 - j) = aotest::kInk;
    auto d = Decompose(image, 1);
    ASSERT_EQ(d->count, 2);
    const AOStroke& s = (*d)[0];
    EXPECT_EQ(s.ori, AO_ORI_HORIZONTAL);
    EXPECT_EQ(PointsOf(s), Line(10, 23, 0, -1, 10));
    EXPECT_EQ(s.runLength, 9);
    ExpectBox(s, 10, 16, 8, 23);
    EXPECT_EQ((*d)[1].ori, AO_ORI_LEFT_FALLING);
    EXPECT_EQ(PointsOf((*d)[1]), Line(11, 13, 1, -1, 5));
}

// n = 1. Row 5, columns 5..14 (H = 9) over row 6, columns 3..20 (H = 17).
// Along the top edge H' is the larger H of the point and the pixel below:
// 17. The top-edge map goes on down-left of (5, 5), so the trace runs left
// from (5, 14), steps down to (6, 4) and ends at (6, 3); every point is
// horizontal and the stroke weighs 17.
TEST(StrokeDecompose, HorizontalTraceWeighsTheRowsBelow)
{
    StrokeImage image(24, 12, aotest::kPaper);
    image.Fill(5, 5, 5, 14, aotest::kInk).Fill(6, 3, 6, 20, aotest::kInk);
    auto d = Decompose(image, 1);
    ASSERT_GE(d->count, 1);
    const AOStroke& s = (*d)[0];
    EXPECT_EQ(s.ori, AO_ORI_HORIZONTAL);
    std::vector<std::pair<int32_t, int32_t>> points = Line(5, 14, 0, -1, 10);
    points.emplace_back(6, 4);
    points.emplace_back(6, 3);
    EXPECT_EQ(PointsOf(s), points);
    EXPECT_EQ(s.runLength, 17);
    ExpectBox(s, 5, 6, 3, 14);
}

// A decomposition whose word's counters and stroke count hold stale values
// that the call must clear.
std::unique_ptr<aotest::Decomposition> StaleDecomposition(size_t imageBytes)
{
    auto d = std::make_unique<aotest::Decomposition>();
    d->work.assign(size_t(aotest::kDecomposePlanes) * imageBytes, 0);
    std::memset(d->word.zoneCount, 0xEE, sizeof d->word.zoneCount);
    std::memset(d->word.borderCount, 0xEE, sizeof d->word.borderCount);
    InitialAOWord(&d->word);
    d->count = 77;
    return d;
}

void ExpectNoStrokes(const aotest::Decomposition& d)
{
    EXPECT_EQ(d.count, 0);
    const AOWord zero{};
    EXPECT_EQ(std::memcmp(d.word.zoneCount, zero.zoneCount, sizeof zero.zoneCount), 0);
    EXPECT_EQ(std::memcmp(d.word.borderCount, zero.borderCount, sizeof zero.borderCount), 0);
    EXPECT_EQ(d.word.longestHorizontal + d.word.longestVertical + d.word.longestLeftFalling +
                  d.word.longestRightFalling + d.word.longestStroke,
              0);
    EXPECT_EQ(d.word.leftFallBend1Count + d.word.leftFallOtherCount + d.word.rightFallBend1Count +
                  d.word.rightFallOtherCount,
              0);
}

// No ink: no stroke, the longest fields stay 0 and the counters are
// cleared.
TEST(StrokeDecompose, EmptyImage)
{
    StrokeImage image(20, 20, aotest::kPaper);
    auto d = StaleDecomposition(image.bytes.size());
    StrokeDecompose(image.data(), d->work.data(), d->strokes.data(), &d->count, &d->word, 20, 20,
                    20, 3, 0);
    ExpectNoStrokes(*d);
}

// Images the stroke coordinates cannot hold, sizes below one, a stride
// below the width or a missing image: no stroke, counters cleared, the
// buffer untouched, although each image holds a bar.
TEST(StrokeDecompose, InputsOutsideItsRange)
{
    const struct {
        const char* name;
        int32_t imageWidth, imageHeight;  // the image drawn, rows imageWidth bytes apart
        int32_t width, height, stride;    // what the call is told
        bool noImage;
    } cases[] = {
        {"width 257", 257, 30, 257, 30, 257, false},
        {"height 257", 30, 257, 30, 257, 30, false},
        {"width 0", 30, 30, 0, 30, 30, false},
        {"height 0", 30, 30, 30, 0, 30, false},
        {"stride below width", 30, 30, 30, 30, 29, false},
        {"no image", 30, 30, 30, 30, 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeImage image(c.imageWidth, c.imageHeight, aotest::kPaper);
        image.Fill(5, 5, 24, 7, aotest::kInk);
        auto d = StaleDecomposition(image.bytes.size());
        (*d)[0].pointCount = 77;
        StrokeDecompose(c.noImage ? nullptr : image.data(), d->work.data(), d->strokes.data(),
                        &d->count, &d->word, c.width, c.height, c.stride, 3, 0);
        ExpectNoStrokes(*d);
        EXPECT_EQ((*d)[0].pointCount, 77);
    }
}

// A width estimate below 0 makes every trace long enough; a slanted trace
// that wrote a single point (the right-falling one from the diagonal's
// lowest pixel) would keep none, and is not stored.
TEST(StrokeDecompose, NegativeWidthEstimateStoresNoEmptyStroke)
{
    StrokeImage image(8, 8, aotest::kPaper);
    for (int32_t k = 0; k < 4; ++k)
        image.At(1 + k, 4 - k) = aotest::kInk;
    for (const int32_t n : {-1, -5}) {
        SCOPED_TRACE(::testing::Message() << "n " << n);
        auto d = Decompose(image, n);
        ASSERT_GE(d->count, 1);
        for (int32_t id = 0; id < d->count; ++id) {
            EXPECT_GE((*d)[id].pointCount, 1) << "stroke " << id;
            EXPECT_LE((*d)[id].pointCount, AO_STROKE_MAX_POINTS - 1) << "stroke " << id;
        }
    }
}

// n = 3, a 256 x 256 image. A bar 3 wide and 250 tall: its left edge is
// one vertical stretch of 250 points, more than a stroke keeps, so it is
// dropped; the marks leave nothing for the second pass.
TEST(StrokeLongTraces, StretchOver199PointsIsDropped)
{
    StrokeImage image(256, 256, aotest::kPaper);
    image.Fill(3, 100, 252, 102, aotest::kInk);
    auto d = Decompose(image, 3);
    EXPECT_EQ(d->count, 0);
}

// n = 3, a 256 x 256 image. A bar at columns 150..152, rows 10..159, going
// on as a diagonal 3 wide down to the left over rows 160..229 (row r at
// columns 309 - r..311 - r). The left-edge trace runs 220 points down to
// (229, 80). Column 150 is ink over rows 10..161 (V = 151); at (160, 149)
// the pixel to the right has V 151 > 2 + 2n, so it is the stretch's last
// vertical point; the diagonal stretch after it changes columns and is not
// taken in. The stroke keeps points 0..150, and as its stretch starts at
// point 0, the box of the whole trace.
TEST(StrokeLongTraces, LongTraceKeepsItsVerticalStretch)
{
    StrokeImage image(256, 256, aotest::kPaper);
    image.Fill(10, 150, 159, 152, aotest::kInk);
    for (int32_t r = 160; r <= 229; ++r)
        image.Fill(r, 309 - r, r, 311 - r, aotest::kInk);
    auto d = Decompose(image, 3);
    ASSERT_GE(d->count, 2);
    const AOStroke& s = (*d)[0];
    EXPECT_EQ(s.ori, AO_ORI_VERTICAL);
    std::vector<std::pair<int32_t, int32_t>> points = Line(10, 150, 1, 0, 150);
    points.emplace_back(160, 149);
    EXPECT_EQ(PointsOf(s), points);
    EXPECT_EQ(s.runLength, 151);
    ExpectBox(s, 10, 229, 80, 150);
    for (int32_t id = 1; id < d->count; ++id)
        EXPECT_EQ((*d)[id].ori, AO_ORI_LEFT_FALLING) << "stroke " << id;
}

// n = 1, a 256 x 256 image with 42 x 42 one-pixel diagonals of 4 pixels,
// diagonal (i, j) from (6i + 1, 6j + 4) down to the left to (6i + 4,
// 6j + 1). The first pass sees diagonal points only; each left-falling
// trace writes 4 points and keeps 3. The buffer holds the first 1000 (23
// rows of 42 and 34 more); the list takes 200 ids. Counters, with every
// middle point in the top row third and the right column third: 1000 long
// strokes (runLength 3 >= 3n) wrap to 232 in 8 bits; the top margin is
// reached by row i = 1 (rows 7..10: 42 strokes), the right margin by
// column j = 41 (columns 247..250) in rows 0..22 (23 strokes).
TEST(StrokeCapacity, ThousandStrokesFillTheBuffer)
{
    StrokeImage image(256, 256, aotest::kPaper);
    for (int32_t i = 0; i < 42; ++i)
        for (int32_t j = 0; j < 42; ++j)
            for (int32_t k = 0; k < 4; ++k)
                image.At(6 * i + 1 + k, 6 * j + 4 - k) = aotest::kInk;
    auto d = Decompose(image, 1, Cuts{256, 256}, Cuts{0, 0});
    ASSERT_EQ(d->count, AO_STROKE_BUFFER_STROKES);
    for (int32_t id = 0; id < AO_STROKE_BUFFER_STROKES; ++id) {
        const AOStroke& s = (*d)[id];
        const int32_t i = id / 42, j = id % 42;
        ASSERT_EQ(s.ori, AO_ORI_LEFT_FALLING) << "stroke " << id;
        ASSERT_EQ(PointsOf(s), Line(6 * i + 1, 6 * j + 4, 1, -1, 3)) << "stroke " << id;
        ASSERT_EQ(s.runLength, 3) << "stroke " << id;
    }
    EXPECT_EQ(d->word.leftFallOtherCount, AO_WORD_LIST_MAX);
    EXPECT_EQ(d->word.leftFallOther[AO_WORD_LIST_MAX - 1], AO_WORD_LIST_MAX - 1);

    AOWord expected{};
    expected.zoneCount[0][2][2] = uint8_t(1000 % 256);
    expected.borderCount[0][2] = 42;
    expected.borderCount[3][2] = 23;
    EXPECT_EQ(std::memcmp(d->word.zoneCount, expected.zoneCount, sizeof expected.zoneCount), 0);
    EXPECT_EQ(std::memcmp(d->word.borderCount, expected.borderCount, sizeof expected.borderCount),
              0);
}

// Zone and border counters of one stroke, by the thirds of its middle
// point. Horizontal bar (rows 7..9, columns 5..24 of 30 x 30, n = 3): one
// stroke on row 7, middle point (7, 15), runLength 19. Vertical bar (rows
// 10..29): middle point (20, 5). Classes: 0 horizontal, 1 vertical; sides:
// 0 top, 1 bottom, 2 left, 3 right.
TEST(StrokeCounters, ZonesAndBordersByThirds)
{
    struct Entry {
        int32_t a, b, c;
    };
    const struct {
        const char* name;
        bool vertical;
        int32_t firstRow, n;
        Cuts xCut, yCut;
        std::vector<Entry> zones;    // [row third][column third][class]
        std::vector<Entry> borders;  // [side][class], c unused
    } cases[] = {
        // clang-format off
        //  name                                vertical row  n   xCut      yCut      zones        borders
        {"middle of the top third",           false,   7,  3, {10, 20}, {10, 20}, {{0, 1, 0}}, {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        // Row 2: minX 2 <= 7, but maxX 2 is not above 6.
        {"above the top margin's inner row",  false,   2,  3, {10, 20}, {10, 20}, {{0, 1, 0}}, {{2, 0, 0}, {3, 0, 0}}},
        // ym 15 is below yCut[0] = 20 but not below yCut[1] = 10: right.
        {"crossed column cuts",               false,   7,  3, {10, 20}, {20, 10}, {{0, 2, 0}}, {{0, 0, 0}, {3, 0, 0}}},
        // 19 < 3n: not long, but above n.
        {"short of long",                     false,   7,  7, {10, 20}, {10, 20}, {},          {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        // xm 20 >= xCut[1]: bottom; maxY 5 is not above 6: no left count.
        {"vertical at the bottom",            true,   10,  3, {10, 20}, {10, 20}, {{2, 0, 1}}, {{1, 1, 0}}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeImage image = c.vertical ? aotest::VerticalBarImage(aotest::kPaper, c.firstRow)
                                       : aotest::HorizontalBarImage(aotest::kPaper, c.firstRow);
        auto d = Decompose(image, c.n, c.xCut, c.yCut);
        ASSERT_EQ(d->count, 1);
        AOWord expected{};
        for (const Entry& e : c.zones)
            expected.zoneCount[e.a][e.b][e.c] = 1;
        for (const Entry& e : c.borders)
            expected.borderCount[e.a][e.b] = 1;
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t col = 0; col < 3; ++col)
                for (int32_t k = 0; k < 4; ++k)
                    EXPECT_EQ(d->word.zoneCount[r][col][k], expected.zoneCount[r][col][k])
                        << "zone " << r << col << k;
        for (int32_t side = 0; side < 4; ++side)
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_EQ(d->word.borderCount[side][k], expected.borderCount[side][k])
                    << "border " << side << k;
    }
}

}  // namespace
