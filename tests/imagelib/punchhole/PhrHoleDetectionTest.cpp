// The detection flow on 200-dpi working images drawn by the test: edge
// maps of box and ring outlines traced with the pipeline's filter pairs,
// a threshold mask of 0 and a dark backing unless a case says otherwise.
#include "punchhole/PhrHoleDetection.h"
#include "punchhole/PhrMatch.h"

#include "frame/debug.h"

#include "AllocatorHooks.h"
#include "HoleKit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using phrtest::Detection;
using phrtest::Fields;
using phrtest::Plane;
using phrtest::RingPoint;
using phrtest::Store;
using phrtest::Templates;
using phrtest::TraceOutlines;

// A row of width x width box outlines at x0 = first + k x pitch.
void DrawBoxRow(Plane& p, const std::vector<int32_t>& x0s, int32_t y0, int32_t width)
{
    for (int32_t x0 : x0s)
        p.Box(x0, y0, width, width);
}

std::vector<int32_t> Pitched(int32_t first, int32_t pitch, int32_t count)
{
    std::vector<int32_t> x0s;
    for (int32_t k = 0; k < count; ++k)
        x0s.push_back(first + k * pitch);
    return x0s;
}

// Everything one case needs: the edge map, its outlines, the templates.
struct Page {
    Plane edge;
    Store store;
    Templates templates;
    Detection detection;

    Page(int32_t w, int32_t h) : edge(w, h), store(w * h), templates(w), detection(w, h) {}
    // Traces the edge map itself, or another map standing for its outlines.
    void Trace() { Trace(edge); }
    void Trace(const Plane& outlines)
    {
        ASSERT_EQ(store.status, 0);
        ASSERT_EQ(templates.status, 0);
        ASSERT_EQ(TraceOutlines(outlines, &store.g), 0);
    }
    int Run() { return detection.Run(edge, &store.g, templates.get()); }
};

// Six boxes spanning exactly 70 % of the edge make a row; one pixel less,
// five boxes or a box alone make none.
TEST(PhrHoleDetection, SquareHolesCountOnlyInARowSpanningSeventyPercent)
{
    const struct {
        const char* name;
        std::vector<int32_t> x0s;
        int32_t expected;
    } cases[] = {
        {"six at pitch 140, span 700", Pitched(100, 140, 6), 6},
        {"last box one pixel left, span 699", {100, 240, 380, 520, 660, 799}, 0},
        {"five boxes", Pitched(100, 140, 5), 0},
        {"a single box", {100}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(1000, 600);
        DrawBoxRow(page.edge, c.x0s, 60, 40);
        page.Trace();
        EXPECT_EQ(page.Run(), 0);
        ASSERT_EQ(page.detection.squareCount, c.expected);
        EXPECT_EQ(page.detection.Total(), c.expected);
        for (int32_t k = 0; k < c.expected; ++k) {
            const PHRSquareHole& s = page.detection.squares[k];
            const int32_t x0 = c.x0s[size_t(k)];
            EXPECT_EQ(Fields(s), Fields(PHRSquareHole{x0, x0 + 39, 60, 99, 150}));
            EXPECT_EQ(page.detection.tag.At(s.x0, s.y0), 255);
            EXPECT_EQ(page.detection.tag.At(s.x1, s.y1), 255);
        }
        EXPECT_EQ(page.detection.tag.Count(255), c.expected * 40 * 40);
    }
}

TEST(PhrHoleDetection, AHoleMissingFromTheOutlinesIsFoundInItsRowsGap)
{
    Page page(1000, 600);
    const std::vector<int32_t> x0s = Pitched(100, 110, 8);
    DrawBoxRow(page.edge, x0s, 60, 40);
    Plane outlines(1000, 600);
    DrawBoxRow(outlines, {100, 210, 320, 540, 650, 760, 870}, 60, 40);  // no 4th box
    page.Trace(outlines);
    EXPECT_EQ(page.Run(), 0);
    ASSERT_EQ(page.detection.squareCount, 8);
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(page.detection.squares[k].x0, x0s[size_t(k)]) << k;
}

// Rows of round holes: a ring missing from the outlines is found in the
// gap by the row, which a lone circle never is.
TEST(PhrHoleDetection, ARowOfRoundHolesFillsItsGap)
{
    Page page(800, 1000);
    Plane outlines(800, 1000);
    const std::vector<int32_t> ys = Pitched(80, 110, 8);  // span 770 of 1000
    for (size_t k = 0; k < ys.size(); ++k) {
        page.edge.Ring(60, ys[k], 24);
        if (k != 3)
            outlines.Ring(60, ys[k], 24);
    }
    page.Trace(outlines);
    EXPECT_EQ(page.Run(), 0);
    ASSERT_EQ(page.detection.circleCount, 8);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(Fields(page.detection.circles[k]),
                  Fields(PHRCircleHole{60, ys[size_t(k)], 24, 150}));
    }
    EXPECT_EQ(page.detection.Total(), 8);
}

TEST(PhrHoleDetection, ALoneRoundHoleNeedsTheSingleCircleThreshold)
{
    Page complete(800, 1000);
    complete.edge.Ring(80, 500, 24);
    complete.Trace();
    EXPECT_EQ(complete.Run(), 0);
    ASSERT_EQ(complete.detection.circleCount, 1);
    EXPECT_EQ(Fields(complete.detection.circles[0]), Fields(PHRCircleHole{80, 500, 24, 150}));
    EXPECT_EQ(complete.detection.Total(), 1);
    EXPECT_EQ(complete.detection.tag.At(80, 500), 255);

    // The complete ring's outlines, but an edge map with two arcs cleared:
    // a candidate above J whose score stays below the single threshold.
    for (int32_t single : {100, 97, 96}) {
        SCOPED_TRACE(single);
        Page broken(800, 1000);
        broken.edge.Ring(80, 500, 24);
        broken.Trace();
        broken.edge.Ring(80, 500, 24, 60, 120, 0).Ring(80, 500, 24, 240, 300, 0);
        int32_t left = 0;
        for (int32_t m = 0; m < 360; ++m) {
            const phrtest::Point p = RingPoint(24, m);
            left += broken.edge.At(80 + p.x, 500 + p.y) == 255 ? 1 : 0;
        }
        ASSERT_EQ(left, 234);
        broken.detection.singleThreshold = single;
        EXPECT_EQ(broken.Run(), 0);
        if (single >= 97) {
            EXPECT_EQ(broken.detection.Total(), 0);
        } else {
            ASSERT_EQ(broken.detection.circleCount, 1);
            EXPECT_EQ(broken.detection.circles[0].score, 234 * 150 / 360);
            EXPECT_EQ(broken.detection.circles[0].x, 80);
        }
    }
}

TEST(PhrHoleDetection, ARoundHoleCentredOnTheInnerBoxIsNotConsidered)
{
    for (int32_t y : {150, 149}) {
        SCOPED_TRACE(y);
        Page page(800, 1000);
        page.edge.Ring(400, y, 24);
        page.Trace();
        ASSERT_GT(page.store.g.OuterCount, 0);  // the outline reaches into the band
        EXPECT_EQ(page.Run(), 0);
        EXPECT_EQ(page.detection.circleCount, y == 150 ? 0 : 1);
    }
}

TEST(PhrHoleDetection, TwoOverlappingDiscsAreADoublePunch)
{
    Page page(800, 1000);
    page.edge.DiscUnion(80, 500, 110, 520, 24);
    page.Trace();
    EXPECT_EQ(page.Run(), 0);
    ASSERT_EQ(page.detection.doublePunchCount, 1);
    EXPECT_EQ(Fields(page.detection.doublePunches[0]),
              Fields(PHREllipseHole{80, 500, 110, 520, 24, 150}));
    EXPECT_EQ(page.detection.Total(), 1);
    EXPECT_EQ(page.detection.tag.At(80, 500), 255);
    EXPECT_EQ(page.detection.tag.At(110, 520), 255);
}

TEST(PhrHoleDetection, DiscsOnOneRowAreASlotFirstAndApartAreNoDoublePunch)
{
    // 40 apart: the slot pass runs first and takes them.
    Page slot(800, 1000);
    slot.edge.DiscUnion(80, 500, 120, 500, 24);
    slot.Trace();
    EXPECT_EQ(slot.Run(), 0);
    ASSERT_EQ(slot.detection.ellipseCount, 1);
    EXPECT_EQ(Fields(slot.detection.ellipses[0]),
              Fields(PHREllipseHole{80, 500, 120, 500, 24, 114}));
    EXPECT_EQ(slot.detection.doublePunchCount, 0);
    EXPECT_EQ(slot.detection.Total(), 1);
    // The left end as the slot pass looks for it in the outline's box
    // (56..144, 476..524): above the ends' threshold 60.
    PHRCircleHole end{};
    PHRCircleMatch(75, 495, 100, 505, 19, 29, slot.edge.data(), slot.detection.mask.data(), 800,
                   1000, 50, slot.templates.get(), &end);
    EXPECT_EQ(Fields(end), Fields(PHRCircleHole{80, 500, 24, 122}));

    // Exactly r1 + r2 apart the circles do not overlap.
    Page apart(800, 1000);
    apart.edge.DiscUnion(80, 500, 128, 500, 24);
    apart.Trace();
    EXPECT_EQ(apart.Run(), 0);
    EXPECT_EQ(apart.detection.doublePunchCount, 0);
}

// A vertical slot of radius 25: the upper half ring around (x, y), the
// lower one around (x, y + 60), the sides in columns x - 25 and `right`.
void DrawSlot(Plane& p, int32_t x, int32_t y, int32_t right)
{
    p.Ring(x, y, 25, 180, 359).Ring(x, y + 60, 25, 0, 179);
    p.Fill(x - 25, y, x - 25, y + 60).Fill(right, y, right, y + 60);
}

TEST(PhrHoleDetection, AnExactSlotIsOneEllipseHoleAndNothingElse)
{
    Page page(800, 1000);
    DrawSlot(page.edge, 80, 470, 80 + 25);
    page.Trace();
    EXPECT_EQ(page.Run(), 0);
    ASSERT_EQ(page.detection.ellipseCount, 1);
    EXPECT_EQ(Fields(page.detection.ellipses[0]),
              Fields(PHREllipseHole{80, 470, 80, 530, 25, 150}));
    EXPECT_EQ(page.detection.Total(), 1);
    // Its discs and body are tagged.
    EXPECT_EQ(page.detection.tag.At(80, 470), 255);
    EXPECT_EQ(page.detection.tag.At(80, 500), 255);
    EXPECT_EQ(page.detection.tag.At(80, 530), 255);
    EXPECT_EQ(page.detection.tag.At(55, 500), 255);

    // The upper end as the slot pass looks for it in the outline's box
    // (55..105, 445..555): 197 ring points, score 82, well above J; yet no
    // circle is reported.
    PHRCircleHole end{};
    PHRCircleMatch(75, 465, 85, 500, 20, 30, page.edge.data(), page.detection.mask.data(), 800,
                   1000, 50, page.templates.get(), &end);
    EXPECT_EQ(Fields(end), Fields(PHRCircleHole{80, 470, 25, 197 * 150 / 360}));
}

TEST(PhrHoleDetection, ASlotWithAShiftedSideIsNothing)
{
    Page page(800, 1000);
    DrawSlot(page.edge, 80, 470, 80 + 24);
    page.Trace();
    EXPECT_EQ(page.Run(), 0);
    EXPECT_EQ(page.detection.Total(), 0);
}

// A bright blob (60) enclosed by very dark pixels (10) on a page at 200:
// rows stay single spans, so no very dark pixel lies within the outline.
// With a round hole, a ring at (80, 300) is drawn and traced as well.
struct AmoebaPage : Page {
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;  // the blob's box

    explicit AmoebaPage(bool roundHole = false) : Page(800, 600)
    {
        Plane& g = detection.gray;
        g.Disc(300, 60, 18, 10).Fill(296, 48, 326, 70, 10);
        g.Disc(300, 60, 14, 60).Fill(300, 52, 322, 66, 60);
        minX = g.w, minY = g.h, maxX = -1, maxY = -1;
        for (int32_t y = 0; y < g.h; ++y) {
            for (int32_t x = 0; x < g.w; ++x) {
                if (g.At(x, y) == 60) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            }
        }
        // Outlines near the edges that lead to nothing in the edge map.
        Plane outlines(800, 600);
        outlines.Ring(700, 300, 24).Box(60, 400, 40, 40);
        if (roundHole) {
            edge.Ring(80, 300, 24);
            outlines.Ring(80, 300, 24);
        }
        Trace(outlines);
    }
};

TEST(PhrHoleDetection, ABrightBlobInVeryDarkPixelsIsAnAmoebaHoleAtLowSensitivity)
{
    AmoebaPage page;
    const int32_t before = page.store.g.OuterCount;
    ASSERT_GT(before, 0);
    page.detection.sensitivity = 5;
    EXPECT_EQ(page.Run(), 0);
    ASSERT_EQ(page.detection.amoebaCount, 1);
    EXPECT_EQ(Fields(page.detection.amoebas[0]),
              Fields(PHRSquareHole{page.minX, page.maxX, page.minY, page.maxY, 100}));
    EXPECT_EQ(page.detection.Total(), 1);
    EXPECT_EQ(page.detection.tag.At(page.minX, page.minY), 255);
    // The store now holds the dark mask's outlines only.
    ASSERT_EQ(page.store.g.OuterCount, 1);
    EXPECT_EQ(page.store.g.Outer[0].MinX, page.minX);
    EXPECT_EQ(page.store.g.Outer[0].MaxY, page.maxY);
}

TEST(PhrHoleDetection, TheAmoebaPassRunsOnlyBelowSensitivityTenOnADarkBacking)
{
    const struct {
        int32_t sensitivity;
        uint8_t bg;
    } cases[] = {{50, 50}, {10, 50}, {5, 200}, {5, 104}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sensitivity << " on " << int(c.bg));
        AmoebaPage page;
        const int32_t before = page.store.g.OuterCount;
        page.detection.sensitivity = c.sensitivity;
        page.detection.bgColor = c.bg;
        EXPECT_EQ(page.Run(), 0);
        EXPECT_EQ(page.detection.Total(), 0);
        EXPECT_EQ(page.store.g.OuterCount, before);  // the store is left alone
    }
}

// 56 boxes along each long edge, only 10 of the top row among the
// outlines. The top row extends to 56; the bottom row appends 44 and
// fills the list; its 12 remaining candidates rebuild the same row, which
// is accepted with the list full and ends the row pass.
TEST(PhrHoleDetection, AFullSquareListEndsTheRowPass)
{
    Page page(2600, 600);
    const std::vector<int32_t> x0s = Pitched(20, 46, 56);
    DrawBoxRow(page.edge, x0s, 20, 25);
    DrawBoxRow(page.edge, x0s, 555, 25);
    Plane outlines(2600, 600);
    DrawBoxRow(outlines, Pitched(20, 46, 10), 20, 25);
    DrawBoxRow(outlines, x0s, 555, 25);
    page.Trace(outlines);
    EXPECT_EQ(page.Run(), 0);
    ASSERT_EQ(page.detection.squareCount, 100);
    for (int32_t k = 0; k < 100; ++k) {
        const PHRSquareHole& s = page.detection.squares[k];
        EXPECT_EQ(s.x0, x0s[size_t(k % 56)]) << k;
        EXPECT_EQ(s.y0, k < 56 ? 20 : 555) << k;
    }
    EXPECT_EQ(page.detection.tag.At(x0s[43] + 12, 567), 255);
    EXPECT_EQ(page.detection.tag.At(x0s[44] + 12, 567), 0);
}

class PhrHoleDetectionMemory : public FailingAllocator {
protected:
    void SetUp() override
    {
        FailingAllocator::SetUp();
        std::snprintf(DebugPath, sizeof DebugPath, "%s", folder.path().c_str());
        nDebugLevel = LF_DEBUG_INTERFACE | 10;
    }
    void TearDown() override
    {
        nDebugLevel = 0;
        DebugPath[0] = '\0';
        FailingAllocator::TearDown();
    }
    std::string Log() const
    {
        const std::vector<uint8_t> bytes = qtxtest::ReadFile(folder.file("DebugLog.Log"));
        return std::string(bytes.begin(), bytes.end());
    }
    qtxtest::TempDir folder;
};

TEST_F(PhrHoleDetectionMemory, ALocalListThatCannotBeHadFindsNothing)
{
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        Page page(800, 1000);
        page.edge.Ring(80, 500, 24);
        page.Trace();
        const size_t live = LiveBlocks();
        FailAllocation(n);
        EXPECT_EQ(page.Run(), ERR_LOWMEMORY);
        FailAllocation(0);
        EXPECT_EQ(page.detection.Total(), 0);
        EXPECT_EQ(page.detection.tag.Count(0), 800 * 1000);
        EXPECT_EQ(LiveBlocks(), live);
    }
    EXPECT_NE(Log().find("[PHRHoleDetect:"), std::string::npos);
    EXPECT_NE(Log().find("] Error! Allocate memory fail.\n"), std::string::npos);
}

// The amoeba pass's memory (the dark mask first, then the tracing and the
// nesting) failing: the earlier passes' records stay.
TEST_F(PhrHoleDetectionMemory, TheAmoebaPassWithoutMemoryKeepsTheEarlierHoles)
{
    int n = 5;  // after the four local lists
    for (bool done = false; !done; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 20);
        const size_t live = LiveBlocks();
        {
            AmoebaPage page(true);
            page.detection.sensitivity = 5;
            FailAllocation(n);
            const int result = page.Run();
            FailAllocation(0);
            ASSERT_EQ(page.detection.circleCount, 1);
            if (result == 0) {
                EXPECT_EQ(page.detection.amoebaCount, 1);
                done = true;
            } else {
                EXPECT_EQ(result, ERR_LOWMEMORY);
                EXPECT_EQ(page.detection.amoebaCount, 0);
            }
        }
        EXPECT_EQ(LiveBlocks(), live);  // the page's own blocks gone, nothing left behind
    }
    EXPECT_GT(n, 6);
}

}  // namespace
