// Direction labels of stroke pixels and the corner search of a stroke, on
// small stroke images (255 on 0) and hand-made strokes. The expected run
// counts are worked out in the comments: a pixel i from the top of a
// vertical or diagonal run counts i, a horizontal run its length.
#include "orientation/strokes/AOstroke.h"

#include "AllocatorHooks.h"
#include "HandStrokes.h"
#include "StrokeImages.h"
#include "StrokeLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using aotest::Pt;
using aotest::StrokeImage;

constexpr uint8_t kUntouched = 7;
constexpr uint8_t kColumnOne = 99;  // the caller's value in column 1 of every row

// A label plane of the image's geometry holding 7, and 99 in column 1.
StrokeImage CallerLabels(const StrokeImage& image)
{
    StrokeImage labels(image.width, image.height, kUntouched, image.stride);
    labels.Fill(0, 1, image.height - 1, 1, kColumnOne);
    return labels;
}

StrokeImage Blank(int32_t width, int32_t height)
{
    return StrokeImage(width, height, aotest::kTracerBackground);
}

StrokeImage Labelled(const StrokeImage& image)
{
    StrokeImage labels = CallerLabels(image);
    StrokeAnalysis(image.data(), labels.data(), image.width, image.height, image.stride);
    return labels;
}

// Every pixel of the plane as the caller left it, except those listed.
void ExpectLabels(const StrokeImage& labels, const std::vector<std::pair<Pt, uint8_t>>& written)
{
    StrokeImage expected(labels.width, labels.height, kUntouched, labels.stride);
    expected.Fill(0, 1, labels.height - 1, 1, kColumnOne);
    for (const auto& w : written)
        expected.At(w.first.x, w.first.y) = w.second;
    for (int32_t r = 0; r < labels.height; ++r)
        for (int32_t c = 0; c < labels.width; ++c)
            EXPECT_EQ(labels.At(r, c), expected.At(r, c)) << "row " << r << ", column " << c;
}

std::vector<std::pair<Pt, uint8_t>> Label(const std::vector<Pt>& points, uint8_t label)
{
    std::vector<std::pair<Pt, uint8_t>> written;
    for (const Pt& p : points)
        written.push_back({p, label});
    return written;
}

TEST(StrokeLabels, ImagesOfTwoRowsOrTwoColumnsAreNotLabelled)
{
    for (const auto& size : {Pt{12, 2}, Pt{2, 12}, Pt{2, 2}}) {
        SCOPED_TRACE(::testing::Message() << size.x << " x " << size.y);
        StrokeImage ink(size.x, size.y, aotest::kStrokePixel);
        ExpectLabels(Labelled(ink), {});
    }
}

TEST(StrokeLabels, VerticalBarLabelledFromItsNinthPixelDown)
{
    // Column 5, rows 3..14: pixel i from the top has V = i, H = R = L = 1.
    // V dominates from i = 4; only i = 9..12 reach the vertical threshold.
    // Pixels 4..8 keep the caller's 7 (not column 1's 99).
    StrokeImage image = Blank(20, 20).Fill(3, 5, 14, 5, aotest::kStrokePixel);
    ExpectLabels(Labelled(image), Label(aotest::Steps({11, 5}, 1, 0, 4), 30));
}

TEST(StrokeLabels, HorizontalBarLabelledWholeFromNinePixels)
{
    // H is the run's length at each pixel; V = R = L = 1.
    StrokeImage ten = Blank(20, 20).Fill(5, 3, 5, 12, aotest::kStrokePixel);
    ExpectLabels(Labelled(ten), Label(aotest::Steps({5, 3}, 0, 1, 10), 60));
    StrokeImage eight = Blank(20, 20).Fill(5, 3, 5, 10, aotest::kStrokePixel);
    ExpectLabels(Labelled(eight), {});
}

TEST(StrokeLabels, TiedDirectionsGiveNoLabel)
{
    // A vertical run of 9 ending on a horizontal run of 9: the meeting
    // pixel (10, 6) has V = H = 9 and gets nothing; the rest of the row
    // is horizontal, the upper vertical pixels stay below 9.
    StrokeImage image = Blank(20, 20)
                            .Fill(2, 6, 10, 6, aotest::kStrokePixel)
                            .Fill(10, 6, 10, 14, aotest::kStrokePixel);
    ExpectLabels(Labelled(image), Label(aotest::Steps({10, 7}, 0, 1, 8), 60));
}

TEST(StrokeLabels, VerticalRunFromRowZeroCountsNothing)
{
    StrokeImage image = Blank(20, 20).Fill(0, 5, 15, 5, aotest::kStrokePixel);
    ExpectLabels(Labelled(image), {});
}

TEST(StrokeLabels, DiagonalsLabelledFromTheirFifthPixelDown)
{
    // Eight pixels up to the right, top (7, 10): pixel i from the top has
    // R = i and V = H = L = 1; the mirrored run up to the left the same
    // in L.
    StrokeImage rising = Blank(20, 20);
    StrokeImage falling = Blank(20, 20);
    const std::vector<Pt> up = aotest::Steps({7, 10}, 1, -1, 8);
    const std::vector<Pt> upLeft = aotest::Steps({7, 5}, 1, 1, 8);
    for (const Pt& p : up)
        rising.At(p.x, p.y) = aotest::kStrokePixel;
    for (const Pt& p : upLeft)
        falling.At(p.x, p.y) = aotest::kStrokePixel;
    ExpectLabels(Labelled(rising), Label({up.begin() + 4, up.end()}, 90));
    ExpectLabels(Labelled(falling), Label({upLeft.begin() + 4, upLeft.end()}, 120));
}

TEST(StrokeLabels, DiagonalReachingASideOnInkCountsNothing)
{
    // Images allocated exactly (stride = width): the runs end on the last
    // or the first column, so a walk that went on would leave the image.
    StrokeImage rising = Blank(12, 14);
    for (const Pt& p : aotest::Steps({5, 11}, 1, -1, 8))
        rising.At(p.x, p.y) = aotest::kStrokePixel;
    ExpectLabels(Labelled(rising), {});
    StrokeImage falling = Blank(12, 14);
    for (const Pt& p : aotest::Steps({5, 0}, 1, 1, 8))
        falling.At(p.x, p.y) = aotest::kStrokePixel;
    ExpectLabels(Labelled(falling), {});
}

TEST(StrokeLabels, RowsFartherApartThanTheWidth)
{
    // Stride 25 with pad bytes of ink: a run that reaches the last column
    // (row 8) counts 0 and is not continued into the pads; the vertical
    // bar in column 2, rows 9..18, reaches V = 9 and 10 in rows 17, 18.
    StrokeImage image(20, 20, aotest::kTracerBackground, 25, aotest::kStrokePixel);
    image.Fill(5, 3, 5, 12, aotest::kStrokePixel)
        .Fill(8, 10, 8, 19, aotest::kStrokePixel)
        .Fill(9, 2, 18, 2, aotest::kStrokePixel);
    StrokeImage labels = CallerLabels(image);
    StrokeAnalysis(image.data(), labels.data(), image.width, image.height, image.stride);
    auto written = Label(aotest::Steps({5, 3}, 0, 1, 10), 60);
    written.push_back({Pt{17, 2}, 30});
    written.push_back({Pt{18, 2}, 30});
    ExpectLabels(labels, written);
}

TEST_F(StrokeLog, LabellingWritesItsEntryAndExitLines)
{
    nDebugLevel = 1;
    StrokeImage image = Blank(20, 20).Fill(5, 3, 5, 12, aotest::kStrokePixel);
    Labelled(image);
    EXPECT_EQ(Lines(), "[AOstroke:8310] StrokeAnalysis in \n[AOstroke:8579] StrokeAnalysis out\n");
}

TEST_F(FailingAllocator, LabellingWithoutAPlaneLabelsNothing)
{
    StrokeImage image = Blank(20, 20).Fill(5, 3, 5, 12, aotest::kStrokePixel);
    for (int plane = 1; plane <= 4; ++plane) {
        SCOPED_TRACE(plane);
        const int before = Allocations();
        FailAllocation(plane);
        ExpectLabels(Labelled(image), {});
        EXPECT_EQ(Allocations() - before, plane);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
    FailAllocation(0);
    ExpectLabels(Labelled(image), Label(aotest::Steps({5, 3}, 0, 1, 10), 60));
    EXPECT_EQ(LiveBlocks(), 0u);
}

// --- Corner search -----------------------------------------------------------------

struct Box {
    uint8_t maxX, maxY, minX, minY;
};

AOStroke Stroke(const std::vector<Pt>& points, Box box)
{
    AOStroke s = aotest::StrokeOf(points);
    s.maxX = box.maxX;
    s.maxY = box.maxY;
    s.minX = box.minX;
    s.minY = box.minY;
    return s;
}

// Down column 3, then right along row 6.
AOStroke LStroke()
{
    return Stroke({{3, 3}, {4, 3}, {5, 3}, {6, 3}, {6, 4}, {6, 5}, {6, 6}}, Box{6, 6, 3, 3});
}

constexpr int32_t kIndexBefore = -5;

TEST(StrokeCorner, WholeStroke)
{
    // From A = (0, 0) to B = (10, 1) a point (x, y) spans |10y - x|; the
    // box {maxX 20, maxY 3, minX 0, minY 0} holds the points with y = 3
    // or y = 0 (weight + a fifth, rounded down).
    const Box box{20, 3, 0, 0};
    const struct {
        const char* what;
        AOStroke stroke;
        int32_t result, index;
    } cases[] = {
        {"straight", Stroke({{2, 2}, {3, 3}, {4, 4}, {5, 5}}, Box{5, 5, 2, 2}), 0, kIndexBefore},
        {"two points", Stroke({{2, 2}, {3, 3}}, Box{3, 3, 2, 2}), 0, kIndexBefore},
        // (6, 3) spans 9, on the box 10; (5, 3) and (6, 4) 6, on it 7.
        {"L", LStroke(), 1, 3},
        // (2, 1) and (2, 3) both span 8, on the box 9; (1, 2) spans 4.
        {"tie", Stroke({{0, 0}, {2, 1}, {1, 2}, {2, 3}, {0, 4}}, Box{2, 4, 0, 0}), 1, 1},
        // (16, 3): 14 on the box weighs 16, above (5, 2)'s 15 ...
        {"14 on the box over 15", Stroke({{0, 0}, {16, 3}, {5, 2}, {10, 1}}, box), 1, 1},
        // ... below (3, 2)'s 17 ...
        {"14 on the box under 17", Stroke({{0, 0}, {16, 3}, {3, 2}, {10, 1}}, box), 1, 2},
        // ... and level with (4, 2)'s 16 before it.
        {"14 on the box equals 16", Stroke({{0, 0}, {4, 2}, {16, 3}, {10, 1}}, box), 1, 1},
        // (4, 0): 4 on the box weighs 4, level with (6, 1)'s 4 before it.
        {"4 on the box equals 4", Stroke({{0, 0}, {6, 1}, {4, 0}, {10, 1}}, box), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t index = kIndexBefore;
        EXPECT_EQ(strokeAnalysis(&c.stroke, &index), c.result);
        EXPECT_EQ(index, c.index);
    }
}

TEST(StrokeCorner, FromAGivenPoint)
{
    const AOStroke l = LStroke();
    const struct {
        int32_t from, result, index;
    } cases[] = {
        // From (4, 3) to (6, 6): (6, 3) spans 6, on the box 7; (5, 3) 3,
        // (6, 4) 4 and (6, 5) 2.
        {1, 1, 3},
        {0, 1, 3},
        // From (6, 3) every inner point lies on the chord.
        {3, 0, kIndexBefore},
        {4, 0, kIndexBefore},
        // from + 1 >= N - 1: no candidate.
        {5, 0, kIndexBefore},
        {6, 0, kIndexBefore},
        {-1, 0, kIndexBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        int32_t index = kIndexBefore;
        EXPECT_EQ(strokeAnalysisEx(&l, &index, c.from), c.result);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(StrokeLog, CornerSearchLinesSayWhetherACornerWasFound)
{
    nDebugLevel = 1;
    const AOStroke l = LStroke();
    const AOStroke straight = Stroke({{2, 2}, {3, 3}, {4, 4}}, Box{4, 4, 2, 2});
    int32_t index = 0;
    // Called in this order: an aggregate's initialisers run left to right.
    const struct {
        int32_t result, expected;
        const char* text;
    } cases[] = {
        {strokeAnalysis(&l, &index), 1,
         "[AOstroke:2275] strokeAnalysis in \n[AOstroke:2303] strokeAnalysis out\n"},
        {strokeAnalysis(&straight, &index), 0,
         "[AOstroke:2275] strokeAnalysis in \n[AOstroke:2297] strokeAnalysis out\n"},
        {strokeAnalysisEx(&l, &index, 1), 1,
         "[AOstroke:2331] strokeAnalysisEx in \n[AOstroke:2359] strokeAnalysisEx out\n"},
        {strokeAnalysisEx(&l, &index, 3), 0,
         "[AOstroke:2331] strokeAnalysisEx in \n[AOstroke:2353] strokeAnalysisEx out\n"},
    };
    std::string all;
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.text;
        all += c.text;
    }
    EXPECT_EQ(Lines(), all);
}

}  // namespace
