// The decomposition by tracing and joining on small stroke images (255
// stroke pixels on 0, label 1 everywhere unless a case says otherwise)
// whose paths and joins are worked out by hand in the comments; (row,
// column) throughout.
#include "orientation/strokes/AOstroke.h"

#include "AllocatorHooks.h"
#include "StrokeLog.h"
#include "TracerKit.h"

#include "frame/CreateBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using aotest::Draw;
using aotest::Join;
using aotest::kDead;
using aotest::kFree;
using aotest::kStart;
using aotest::kTaken;
using aotest::ListedPoints;
using aotest::Pt;
using aotest::Segment;
using aotest::StrokeBuffer;
using aotest::StrokeImage;

const auto MaxDistLine = aotest::LogLine;

struct Labelled {
    Pt at;
    uint8_t label;
};

std::vector<uint8_t> Labels(const StrokeImage& image, const std::vector<Labelled>& changes)
{
    std::vector<uint8_t> labels(image.bytes.size(), 1);
    for (const Labelled& c : changes)
        labels[size_t(c.at.x) * size_t(image.stride) + size_t(c.at.y)] = c.label;
    return labels;
}

int32_t Decompose(StrokeImage& image, const std::vector<uint8_t>& labels, StrokeBuffer& strokes,
                  AOWord& word)
{
    int32_t count = -1;
    StrokeDecomposeMaxDist(labels.data(), image.data(), strokes.data(), &count, &word, image.width,
                           image.height, image.stride);
    return count;
}

TEST_F(StrokeLog, DecomposeTracesAndJoins)
{
    const struct {
        const char* name;
        std::vector<Pt> picture;
        std::vector<Labelled> labels;
        std::vector<std::vector<Pt>> strokes;  // by id; point 0 is marked 60, the rest 128
        std::vector<Pt> dead;                  // pixels that become 20
        std::string lines;                     // at level 1, when given
    } cases[] = {
        {"row",
         Segment({5, 3}, {5, 8}),
         {},
         {Segment({5, 3}, {5, 8})},
         {},
         MaxDistLine(2597, "StrokeDecomposeMaxDist in \n") + MaxDistLine(1854, "strokeConnectByUnClockEx in \n") +
             MaxDistLine(2245, "strokeConnectByUnClockEx out\n") +
             MaxDistLine(2795, "StrokeDecomposeMaxDist out \n")},
        // The first path takes (5,7), of label 2, as its last point. The
        // path from (5,8) starts beside it and is short, and both boxes are
        // wide: it is joined to stroke 0, and that call writes no exit line.
        {"label change along a row",
         Segment({5, 3}, {5, 10}),
         {{{5, 7}, 2}, {{5, 8}, 2}, {{5, 9}, 2}, {{5, 10}, 2}},
         {Segment({5, 3}, {5, 10})},
         {},
         MaxDistLine(2597, "StrokeDecomposeMaxDist in \n") + MaxDistLine(1854, "strokeConnectByUnClockEx in \n") +
             MaxDistLine(2245, "strokeConnectByUnClockEx out\n") +
             MaxDistLine(1854, "strokeConnectByUnClockEx in \n") +
             MaxDistLine(2795, "StrokeDecomposeMaxDist out \n")},
        // (6,6) has label 0 and is reached diagonally: the first path ends
        // before it. The path from (6,6) starts below-right of (5,5); its
        // box and stroke 0's are both square.
        {"gap of label 0 on a diagonal",
         Segment({3, 3}, {8, 8}),
         {{{6, 6}, 0}},
         {Segment({3, 3}, {8, 8})},
         {},
         ""},
        // The step straight down is kept through (5,5); (5,4) is left with
        // no neighbour to take.
        {"column with a side pixel",
         Join({Segment({3, 5}, {8, 5}), {{5, 4}}}),
         {},
         {Segment({3, 5}, {8, 5})},
         {{5, 4}},
         ""},
        // The left arm's start has nothing traced above it; the right arm
        // starts beside the bar, whose last point (9,6) is far away.
        {"plus",
         Join({Segment({6, 3}, {6, 9}), Segment({3, 6}, {9, 6})}),
         {},
         {Segment({3, 6}, {9, 6}), Segment({6, 3}, {6, 5}), Segment({6, 7}, {6, 9})},
         {},
         ""},
        {"V",
         Join({Segment({3, 3}, {7, 7}), Segment({3, 11}, {6, 8})}),
         {},
         {Segment({3, 3}, {7, 7}), Segment({3, 11}, {6, 8})},
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeImage image = Draw(14, 14, c.picture);
        const std::vector<uint8_t> labels = Labels(image, c.labels);
        StrokeBuffer strokes;
        AOWord word = aotest::EmptyWord();
        RemoveLog();
        nDebugLevel = 1;
        ASSERT_EQ(Decompose(image, labels, strokes, word), int32_t(c.strokes.size()));
        if (!c.lines.empty()) {
            EXPECT_EQ(Lines(), c.lines);
        }
        nDebugLevel = 0;

        StrokeImage expected = Draw(14, 14, c.picture);
        for (size_t id = 0; id < c.strokes.size(); ++id) {
            const AOStroke& s = strokes[int32_t(id)];
            const std::vector<Pt>& points = c.strokes[id];
            EXPECT_EQ(s.id, int32_t(id));
            EXPECT_EQ(s.pointCount, int32_t(points.size())) << "stroke " << id;
            EXPECT_EQ(ListedPoints(s, points.size()), points) << "stroke " << id;
            const aotest::Box box = aotest::BoxOf(s, int32_t(points.size()));
            EXPECT_EQ(s.maxX, box.maxX);
            EXPECT_EQ(s.maxY, box.maxY);
            EXPECT_EQ(s.minX, box.minX);
            EXPECT_EQ(s.minY, box.minY);
            for (size_t i = 0; i < points.size(); ++i)
                expected.At(points[i].x, points[i].y) = i == 0 ? kStart : kTaken;
        }
        for (const Pt& p : c.dead)
            expected.At(p.x, p.y) = kDead;
        EXPECT_EQ(image.bytes, expected.bytes);
    }
}

// The completion runs once for a single run: its lines at level 10.
TEST_F(StrokeLog, DecomposeCompletesEachStrokeOnce)
{
    StrokeImage image = Draw(14, 14, Segment({5, 3}, {5, 8}));
    StrokeBuffer strokes;
    AOWord word = aotest::EmptyWord();
    nDebugLevel = 10;
    ASSERT_EQ(Decompose(image, Labels(image, {}), strokes, word), 1);
    const std::string lines = Lines();
    const std::string completion = MaxDistLine(243, "AssignStrokeEx in \n");
    const size_t first = lines.find(completion);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(lines.find(completion, first + 1), std::string::npos);
}

class ConnectEx : public StrokeLog {
protected:
    // Stroke 0 as an earlier call leaves it, its pixels marked 128.
    void PlaceEarlier(StrokeImage& image, const std::vector<Pt>& points, uint8_t ori)
    {
        aotest::PlaceStroke(strokes, 0, ori, points, 0);
        aotest::Complete(strokes, 0, int32_t(points.size()), word, image.width, 100);
        for (const Pt& p : points)
            image.At(p.x, p.y) = kTaken;
    }
    int32_t Connect(StrokeImage& image, const std::vector<uint8_t>& labels, Pt start, int32_t id)
    {
        strokes[id].id = id;
        return strokeConnectByUnClockEx(labels.data(), &image.At(start.x, start.y), start.x,
                                        start.y, image.width, image.height, image.stride,
                                        &strokes[id], id, &word);
    }

    StrokeBuffer strokes;
    AOWord word = aotest::EmptyWord();
};

TEST_F(ConnectEx, DeadStartWritesNoExitLine)
{
    StrokeImage image = Draw(14, 14, {{5, 5}});
    nDebugLevel = 1;
    EXPECT_EQ(Connect(image, Labels(image, {}), {5, 5}, 0), 0);
    EXPECT_EQ(Lines(), MaxDistLine(1854, "strokeConnectByUnClockEx in \n"));
    EXPECT_EQ(image.At(5, 5), kDead);
    EXPECT_EQ(strokes[0].pointCount, 0);
}

// A one-point stroke ending next to the start would take any path. Below-
// left of the start it is not looked at; above-left it is.
TEST_F(ConnectEx, OnlyAStartWithTracedPixelsAboveIsJoined)
{
    const struct {
        const char* name;
        Pt earlier;
        int32_t result;
        int32_t earlierCount;
    } cases[] = {
        {"below-left", {8, 6}, 1, 1},
        {"above-left", {6, 6}, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strokes = StrokeBuffer();
        StrokeImage image = Draw(14, 14, Segment({7, 7}, {7, 9}));
        PlaceEarlier(image, {c.earlier}, AO_ORI_HORIZONTAL);
        EXPECT_EQ(Connect(image, Labels(image, {}), {7, 7}, 1), c.result);
        EXPECT_EQ(strokes[0].pointCount, c.earlierCount);
        const std::vector<Pt> path = Segment({7, 7}, {7, 9});
        if (c.result == 1) {
            EXPECT_EQ(strokes[1].pointCount, 3);
            EXPECT_EQ(ListedPoints(strokes[1], 3), path);
        } else {
            EXPECT_EQ(ListedPoints(strokes[0], 4), Join({{c.earlier}, path}));
        }
    }
}

// A pixel of label 0 reached straight along a row is still taken as the
// path's last point.
TEST_F(ConnectEx, LabelZeroAlongARowIsTheLastPoint)
{
    StrokeImage image = Draw(14, 14, Segment({5, 3}, {5, 8}));
    EXPECT_EQ(Connect(image, Labels(image, {{{5, 6}, 0}}), {5, 3}, 0), 1);
    EXPECT_EQ(strokes[0].pointCount, 4);
    EXPECT_EQ(image.At(5, 6), kTaken);
    EXPECT_EQ(image.At(5, 7), kFree);
}

// A two-point path beside the end of a long row: joined while the stroke
// stays within 200 points, else a stroke of its own.
TEST_F(ConnectEx, JoinKeepsAStrokeWithinTwoHundredPoints)
{
    for (const int32_t earlierCount : {198, 199}) {
        SCOPED_TRACE(earlierCount);
        strokes = StrokeBuffer();
        const Pt start{5, 1 + earlierCount};
        StrokeImage image = Draw(256, 12, Segment(start, {5, start.y + 1}));
        PlaceEarlier(image, Segment({5, 1}, {5, earlierCount}), AO_ORI_HORIZONTAL);
        const bool joins = earlierCount + 2 <= AO_STROKE_MAX_POINTS;
        EXPECT_EQ(Connect(image, Labels(image, {}), start, 1), joins ? 0 : 1);
        EXPECT_EQ(strokes[0].pointCount, joins ? 200 : earlierCount);
        EXPECT_EQ(strokes[1].pointCount, joins ? 0 : 2);
    }
}

// A right-falling stroke (2,2)..(6,6) and a path (7,7)..(13,13) of 6 steps:
// neither is short, so the slopes decide. The path's slope is 8 eighths;
// the stroke's is taken from its point 0 and its last point 4, also 8.
// Later points of the record, whatever they hold, are not read.
TEST_F(ConnectEx, SlopeComparisonReadsTheEarlierStrokesLastPoint)
{
    const struct {
        const char* name;
        Pt stale;  // what the record holds at points 5 and 6
    } cases[] = {{"zeros", {0, 0}}, {"old values", {2, 250}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strokes = StrokeBuffer();
        StrokeImage image = Draw(20, 20, Segment({7, 7}, {13, 13}));
        PlaceEarlier(image, Segment({2, 2}, {6, 6}), AO_ORI_RIGHT_FALLING);
        for (int32_t i = 5; i <= 6; ++i) {
            strokes[0].list_x[i] = uint8_t(c.stale.x);
            strokes[0].list_y[i] = uint8_t(c.stale.y);
        }
        EXPECT_EQ(Connect(image, Labels(image, {}), {7, 7}, 1), 0);
        EXPECT_EQ(strokes[0].pointCount, 12);
        EXPECT_EQ(ListedPoints(strokes[0], 12), Segment({2, 2}, {13, 13}));
        EXPECT_EQ(strokes[0].maxX, 13);
        EXPECT_EQ(strokes[0].minY, 2);
        EXPECT_EQ(image.At(7, 7), kTaken);
    }
}

// A run of 203 pixels: the first path ends at 200 points; the path from
// (5,201) starts beside it but would take stroke 0 past 200 points.
TEST(StrokeDecomposeMaxDist, PathsAndJoinsStayWithinTwoHundredPoints)
{
    StrokeImage image = Draw(256, 12, Segment({5, 1}, {5, 203}));
    StrokeBuffer strokes;
    AOWord word = aotest::EmptyWord();
    ASSERT_EQ(Decompose(image, Labels(image, {}), strokes, word), 2);
    EXPECT_EQ(strokes[0].pointCount, 200);
    EXPECT_EQ(ListedPoints(strokes[0], 200), Segment({5, 1}, {5, 200}));
    EXPECT_EQ(strokes[1].pointCount, 3);
    EXPECT_EQ(ListedPoints(strokes[1], 3), Segment({5, 201}, {5, 203}));
}

// Images whose coordinates the records cannot hold, or whose stride is
// below the width: no stroke, the image and the buffer untouched, although
// each holds a run to trace.
TEST(StrokeDecomposeMaxDist, ImagesOutsideTheRecordsRangeAreRefused)
{
    const struct {
        const char* name;
        int32_t width, height, stride;  // what the call is told
    } cases[] = {
        {"width 257", 257, 12, 257},
        {"height 257", 12, 257, 12},
        {"stride below width", 12, 12, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeImage image = Draw(std::max(c.width, c.stride), c.height, Segment({5, 1}, {5, 8}));
        const StrokeImage before = image;
        const std::vector<uint8_t> labels = Labels(image, {});
        StrokeBuffer strokes;
        strokes[0].pointCount = 77;
        AOWord word = aotest::EmptyWord();
        int32_t count = -1;
        StrokeDecomposeMaxDist(labels.data(), image.data(), strokes.data(), &count, &word, c.width,
                               c.height, c.stride);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(image.bytes, before.bytes);
        EXPECT_EQ(strokes[0].pointCount, 77);
    }
}

// Two-pixel runs every third column on every second row: over 10,000
// strokes. The scan stops at 1000, leaves the image to the caller and
// writes no record beyond the buffer's last.
TEST_F(FailingAllocator, DecomposeStopsAtAThousandStrokes)
{
    constexpr int32_t kSide = 256, kRunsPerRow = 85;  // columns 1-2, 4-5, ... 253-254
    unsigned char* image = nullptr;
    ASSERT_EQ(MUCCreateArray(kSide * kSide, &image), 1);
    for (int32_t row = 1; row < kSide - 1; row += 2)
        for (int32_t run = 0; run < kRunsPerRow; ++run) {
            image[row * kSide + 1 + 3 * run] = kFree;
            image[row * kSide + 2 + 3 * run] = kFree;
        }
    const std::vector<uint8_t> labels(size_t(kSide) * kSide, 1);
    std::vector<AOStroke> strokes(AO_STROKE_BUFFER_STROKES);
    AOWord word = aotest::EmptyWord();
    int32_t count = -1;
    const size_t liveBefore = LiveBlocks();

    StrokeDecomposeMaxDist(labels.data(), image, strokes.data(), &count, &word, kSide, kSide,
                           kSide);
    EXPECT_EQ(count, AO_STROKE_BUFFER_STROKES);
    for (int32_t k = 0; k < AO_STROKE_BUFFER_STROKES; ++k) {
        const Pt first{1 + 2 * (k / kRunsPerRow), 1 + 3 * (k % kRunsPerRow)};
        ASSERT_EQ(strokes[size_t(k)].pointCount, 2) << k;
        ASSERT_EQ(ListedPoints(strokes[size_t(k)], 2),
                  (std::vector<Pt>{first, Pt{first.x, first.y + 1}}))
            << k;
    }
    // Stroke 999 is the run at (23,193); the next one is still untraced.
    EXPECT_EQ(image[23 * kSide + 196], kFree);
    EXPECT_EQ(LiveBlocks(), liveBefore);
    MUCDeleteArray(&image);
    EXPECT_EQ(LiveBlocks(), liveBefore - 1);
}

}  // namespace
