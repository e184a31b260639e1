// The quarter turn of a stroke buffer and its word: single strokes turned
// by hand, the turn of the join flags, four turns of decomposed characters
// back to where they started, the word's counters and lists.
#include "orientation/strokes/AOstroke.h"

#include "DecomposedStrokes.h"
#include "HandStrokes.h"
#include "StrokeImages.h"
#include "StrokeLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using aotest::Pt;

constexpr uint8_t kStale = 0x5A;  // bytes of a destination slot before the turn

// A destination buffer whose records hold stale bytes, as a reused buffer
// may.
aotest::StrokeBuffer StaleBuffer(int32_t records)
{
    aotest::StrokeBuffer buffer(records);
    std::memset(static_cast<void*>(buffer.data()), kStale, sizeof(AOStroke) * size_t(records));
    return buffer;
}

// A stroke at id 0 of a one-record buffer, its box and point count set.
AOStroke& PutStroke(aotest::StrokeBuffer& buffer, uint8_t ori, const std::vector<Pt>& points)
{
    AOStroke& s = aotest::PlaceStroke(buffer, 0, ori, points, 0);
    const aotest::Box box = aotest::BoxOf(s, int32_t(points.size()));
    s.maxX = uint8_t(box.maxX), s.maxY = uint8_t(box.maxY);
    s.minX = uint8_t(box.minX), s.minY = uint8_t(box.minY);
    s.pointCount = int32_t(points.size());
    return s;
}

std::vector<Pt> Points(const AOStroke& s)
{
    std::vector<Pt> points;
    for (int32_t i = 0; i < s.pointCount; ++i)
        points.push_back(Pt{s.list_x[i], s.list_y[i]});
    return points;
}

void TurnOne(aotest::StrokeBuffer& src, aotest::StrokeBuffer& dst, int32_t a,
             AOWord srcWord = aotest::EmptyWord())
{
    AOWord dstWord = aotest::EmptyWord();
    StrokeRotate90(src.data(), dst.data(), &srcWord, &dstWord, 1, 0, a);
}

TEST(StrokeRotate, VerticalStrokeBecomesHorizontal)
{
    aotest::StrokeBuffer src(1);
    AOStroke& s = PutStroke(src, AO_ORI_VERTICAL, aotest::Steps({2, 5}, 1, 0, 8));
    s.startConnect = AO_JOIN_ABOVE;  // straight strokes carry no flags after a turn
    aotest::StrokeBuffer dst = StaleBuffer(1);

    TurnOne(src, dst, 20);

    const AOStroke& d = dst[0];
    EXPECT_EQ(d.ori, AO_ORI_HORIZONTAL);
    EXPECT_EQ(Points(d), aotest::Steps({15, 2}, 0, 1, 8));  // (15, 2) to (15, 9)
    EXPECT_EQ(d.maxX, 15);
    EXPECT_EQ(d.minX, 15);
    EXPECT_EQ(d.minY, 2);
    EXPECT_EQ(d.maxY, 9);
    EXPECT_EQ(d.startConnect, 0);
    EXPECT_EQ(d.endConnect, 0);
    EXPECT_EQ(d.pointCount, 8);
}

// A right-falling stroke (2, 3) .. (6, 7) turned in an image 20 wide: the
// points go to (17, 2) .. (13, 6) and are read backwards, so the turned
// left-falling stroke starts at its top end (13, 6); the ends swap with
// their flags. Everything that is not turned is copied or left alone.
TEST(StrokeRotate, RightFallingStrokeIsReversed)
{
    aotest::StrokeBuffer src(1);
    AOStroke& s = PutStroke(src, AO_ORI_RIGHT_FALLING, aotest::Steps({2, 3}, 1, 1, 5));
    s.id = 0;
    s.startConnect = AO_JOIN_RIGHT;
    s.endConnect = AO_JOIN_BELOW;
    s.bendOffset = 2.5;
    s.bulge = 1.75;
    s.slant = 1.0;
    s.farX = 4, s.farY = 5, s.farIndex = 2;
    s.bendType = AO_BEND_BELOW_CHORD;
    s.runLength = 17;
    for (int32_t j = 0; j < 5; ++j) {
        s.leftArea[j] = 10 + j;
        s.rightArea[j] = 20 + j;
    }
    aotest::StrokeBuffer dst = StaleBuffer(1);
    const AOStroke stale = dst[0];

    TurnOne(src, dst, 20);

    const AOStroke& d = dst[0];
    EXPECT_EQ(d.ori, AO_ORI_LEFT_FALLING);
    EXPECT_EQ(Points(d), aotest::Steps({13, 6}, 1, -1, 5));
    EXPECT_EQ(d.startConnect, AO_JOIN_RIGHT);  // the old end's join below
    EXPECT_EQ(d.endConnect, AO_JOIN_ABOVE);    // the old start's join on the right
    EXPECT_EQ(d.bendOffset, -2.5);
    EXPECT_EQ(d.maxX, 17);
    EXPECT_EQ(d.minX, 13);
    EXPECT_EQ(d.maxY, 6);
    EXPECT_EQ(d.minY, 2);
    EXPECT_EQ(d.farX, 15);
    EXPECT_EQ(d.farY, 4);
    EXPECT_EQ(d.farIndex, stale.farIndex);
    EXPECT_EQ(d.bendType, AO_BEND_BELOW_CHORD);
    EXPECT_EQ(d.bulge, 1.75);
    EXPECT_EQ(d.slant, -1.0);
    EXPECT_EQ(d.runLength, 17);
    EXPECT_EQ(d.pointCount, 5);
    EXPECT_EQ(d.id, 0);
    // |slant| 1: the side sums go, crossed, to the other pair of arrays,
    // in the same index order.
    for (int32_t j = 0; j < 5; ++j) {
        EXPECT_EQ(d.altLeftArea[j], 20 + j);
        EXPECT_EQ(d.altRightArea[j], 10 + j);
        EXPECT_EQ(d.leftArea[j], stale.leftArea[j]);
        EXPECT_EQ(d.rightArea[j], stale.rightArea[j]);
    }
    EXPECT_EQ(std::memcmp(d.downLeftSteps, stale.downLeftSteps, sizeof d.downLeftSteps), 0);
    EXPECT_EQ(std::memcmp(d.downRightSteps, stale.downRightSteps, sizeof d.downRightSteps), 0);
    EXPECT_EQ(std::memcmp(d.straightSteps, stale.straightSteps, sizeof d.straightSteps), 0);
    EXPECT_EQ(std::memcmp(d.inkRun, stale.inkRun, sizeof d.inkRun), 0);
    EXPECT_EQ(d.widestIndex, stale.widestIndex);
}

// A stroke with |slant| below 1 takes back the sums an earlier turn put
// aside; the slant turns to -1 / slant, 1000.0 for an upright one.
TEST(StrokeRotate, SideSumsAndSlantOfASteepStroke)
{
    const struct {
        double slant, turned;
    } cases[] = {{0.5, -2.0}, {-0.25, 4.0}, {0.0, 1000.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slant);
        aotest::StrokeBuffer src(1);
        AOStroke& s = PutStroke(src, AO_ORI_LEFT_FALLING, aotest::Steps({2, 9}, 1, -1, 4));
        s.slant = c.slant;
        for (int32_t j = 0; j < 4; ++j) {
            s.altLeftArea[j] = 30 + j;
            s.altRightArea[j] = 40 + j;
        }
        aotest::StrokeBuffer dst = StaleBuffer(1);
        const AOStroke stale = dst[0];

        TurnOne(src, dst, 20);

        const AOStroke& d = dst[0];
        EXPECT_EQ(d.slant, c.turned);
        for (int32_t j = 0; j < 4; ++j) {
            EXPECT_EQ(d.leftArea[j], 30 + j);
            EXPECT_EQ(d.rightArea[j], 40 + j);
            EXPECT_EQ(d.altLeftArea[j], stale.altLeftArea[j]);
            EXPECT_EQ(d.altRightArea[j], stale.altRightArea[j]);
        }
    }
}

// Points are turned in 8 bits: a row of a - y beyond 255 wraps.
TEST(StrokeRotate, PointsAreEightBit)
{
    aotest::StrokeBuffer src(1);
    PutStroke(src, AO_ORI_HORIZONTAL, aotest::Steps({7, 2}, 0, 1, 3));
    aotest::StrokeBuffer dst = StaleBuffer(1);

    TurnOne(src, dst, 260);

    EXPECT_EQ(Points(dst[0]), (std::vector<Pt>{{2, 7}, {1, 7}, {0, 7}}));
    EXPECT_EQ(dst[0].maxX, 2);  // 260 - 2
    EXPECT_EQ(dst[0].minX, 0);  // 260 - 4
}

// Each join moves a quarter on, below -> right -> above -> left -> below;
// bits that are no join are dropped.
TEST(StrokeRotate, JoinFlagsTurn)
{
    const struct {
        uint8_t start, turned;
    } cases[] = {
        {0x40, 0x01}, {0x01, 0x04}, {0x04, 0x10}, {0x10, 0x40}, {0x15, 0x54},
        {0x02, 0x00}, {0x08, 0x00}, {0x20, 0x00}, {0x80, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.start));
        aotest::StrokeBuffer src(1);
        AOStroke& s = PutStroke(src, AO_ORI_LEFT_FALLING, aotest::Steps({2, 9}, 1, -1, 4));
        s.startConnect = c.start;
        s.endConnect = 0;
        aotest::StrokeBuffer dst = StaleBuffer(1);

        TurnOne(src, dst, 20);

        EXPECT_EQ(int(dst[0].startConnect), int(c.turned));
        EXPECT_EQ(int(dst[0].endConnect), 0);
    }
}

// A left-falling stroke of bend type 1 with start flags 0x15 turned four
// times in an image 20 wide and 12 high: class, bend type and flags turn
// by turn, then the stroke is back as it was.
TEST(StrokeRotate, FourTurnsOfALeftFallingStroke)
{
    std::vector<aotest::StrokeBuffer> buffers;
    for (int32_t i = 0; i < 5; ++i)
        buffers.push_back(StaleBuffer(1));
    AOStroke& s = PutStroke(buffers[0], AO_ORI_LEFT_FALLING, aotest::Steps({1, 9}, 1, -1, 6));
    s.bendType = AO_BEND_BELOW_CHORD;
    s.startConnect = 0x15;
    s.endConnect = 0;
    s.bendOffset = 1.25;
    s.farX = 3, s.farY = 7;

    const struct {
        uint8_t ori, bendType;
        int start, end;
        double bendOffset;
    } turns[] = {
        {AO_ORI_RIGHT_FALLING, AO_BEND_ABOVE_CHORD, 0x54, 0x00, 1.25},
        {AO_ORI_LEFT_FALLING, AO_BEND_ABOVE_CHORD, 0x00, 0x51, -1.25},
        {AO_ORI_RIGHT_FALLING, AO_BEND_BELOW_CHORD, 0x00, 0x45, -1.25},
        {AO_ORI_LEFT_FALLING, AO_BEND_BELOW_CHORD, 0x15, 0x00, 1.25},
    };
    const int32_t widths[] = {20, 12, 20, 12};
    for (int32_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t + 1);
        TurnOne(buffers[size_t(t)], buffers[size_t(t) + 1], widths[t]);
        const AOStroke& d = buffers[size_t(t) + 1][0];
        EXPECT_EQ(d.ori, turns[t].ori);
        EXPECT_EQ(d.bendType, turns[t].bendType);
        EXPECT_EQ(int(d.startConnect), turns[t].start);
        EXPECT_EQ(int(d.endConnect), turns[t].end);
        EXPECT_EQ(d.bendOffset, turns[t].bendOffset);
    }
    const AOStroke& back = buffers[4][0];
    EXPECT_EQ(Points(back), aotest::Steps({1, 9}, 1, -1, 6));
    EXPECT_EQ(back.farX, 3);
    EXPECT_EQ(back.farY, 7);
}

// Count 0: no stroke is written, and the word is turned all the same.
// Counters are placed where a stroke of a class would count and expected
// where that stroke lies after the turn: the old right side is the new
// top, the old top the new left; a stroke in the top-left zone ends up in
// the bottom-left one. Horizontal and vertical trade classes, and so do
// left- and right-falling.
TEST_F(StrokeLog, WordOfAnEmptyBufferTurns)
{
    aotest::StrokeBuffer src(10);
    const uint8_t bends[10] = {0, 1, 1, 2, 0, 3, 2, 1, 0, 2};
    for (int32_t id = 0; id < 10; ++id) {
        src[id].id = id;
        src[id].bendType = bends[id];
    }
    AOWord w = aotest::EmptyWord();
    const auto setList = [](int32_t* list, int32_t* count, std::vector<int32_t> ids) {
        std::copy(ids.begin(), ids.end(), list);
        *count = int32_t(ids.size());
    };
    setList(w.leftFallBend1, &w.leftFallBend1Count, {1, 2});
    setList(w.leftFallOther, &w.leftFallOtherCount, {3, 4, 5, 6});  // bend 2, 0, 3, 2
    setList(w.rightFallBend1, &w.rightFallBend1Count, {7});
    setList(w.rightFallOther, &w.rightFallOtherCount, {8, 9});
    w.longestHorizontal = 1, w.longestVertical = 2, w.longestLeftFalling = 3;
    w.longestRightFalling = 4, w.longestStroke = 5;
    enum { H, V, LF, RF };
    enum { Top, Bottom, Left, Right };
    w.zoneCount[0][0][H] = 1;   // top left
    w.zoneCount[0][2][LF] = 2;  // top right
    w.zoneCount[2][2][RF] = 3;  // bottom right
    w.zoneCount[1][0][V] = 4;   // middle left
    w.zoneCount[1][1][H] = 5;   // centre
    w.borderCount[Top][H] = 6;
    w.borderCount[Right][LF] = 7;
    w.borderCount[Bottom][RF] = 8;
    w.borderCount[Left][V] = 9;

    aotest::StrokeBuffer dst = StaleBuffer(10);
    AOWord d;
    std::memset(&d, kStale, sizeof d);
    const AOWord stale = d;
    nDebugLevel = 10;

    StrokeRotate90(src.data(), dst.data(), &w, &d, 0, 0, 20);

    EXPECT_EQ(Lines(), "[AOstroke:46] InitialAOWord in \n[AOstroke:59] InitialAOWord out\n");
    for (int32_t id = 0; id < 10; ++id)
        EXPECT_EQ(dst[id].pointCount, StaleBuffer(1)[0].pointCount);
    EXPECT_EQ(d.longestHorizontal, 2);
    EXPECT_EQ(d.longestVertical, 1);
    EXPECT_EQ(d.longestLeftFalling, 4);
    EXPECT_EQ(d.longestRightFalling, 3);
    EXPECT_EQ(d.longestStroke, 5);

    uint8_t zones[3][3][4] = {};
    zones[2][0][V] = 1;   // bottom left
    zones[0][0][RF] = 2;  // top left
    zones[0][2][LF] = 3;  // top right
    zones[2][1][H] = 4;   // bottom middle
    zones[1][1][V] = 5;
    EXPECT_EQ(std::memcmp(d.zoneCount, zones, sizeof zones), 0);
    uint8_t borders[4][4] = {};
    borders[Left][V] = 6;
    borders[Top][RF] = 7;
    borders[Right][LF] = 8;
    borders[Bottom][H] = 9;
    EXPECT_EQ(std::memcmp(d.borderCount, borders, sizeof borders), 0);

    const auto list = [](const int32_t* ids, int32_t count) {
        return std::vector<int32_t>(ids, ids + count);
    };
    EXPECT_EQ(list(d.leftFallBend1, d.leftFallBend1Count), (std::vector<int32_t>{7}));
    EXPECT_EQ(list(d.leftFallOther, d.leftFallOtherCount), (std::vector<int32_t>{8, 9}));
    EXPECT_EQ(list(d.rightFallOther, d.rightFallOtherCount), (std::vector<int32_t>{1, 2, 4, 5}));
    EXPECT_EQ(list(d.rightFallBend1, d.rightFallBend1Count), (std::vector<int32_t>{3, 6}));
    EXPECT_EQ(std::memcmp(d.xCut, stale.xCut, sizeof d.xCut), 0);
    EXPECT_EQ(std::memcmp(d.yCut, stale.yCut, sizeof d.yCut), 0);
}

// 200 left-falling strokes of bend type 1 and 200 of bend type 3 would
// make 400 turned right-falling strokes of other bend types; the list
// keeps the first 200, the former bend-1 ones in their order.
TEST(StrokeRotate, TurnedListKeepsTwoHundredIds)
{
    aotest::StrokeBuffer src(400);
    AOWord w = aotest::EmptyWord();
    for (int32_t id = 0; id < 400; ++id) {
        src[id].id = id;
        src[id].ori = AO_ORI_LEFT_FALLING;
        src[id].bendType = id < 200 ? AO_BEND_BELOW_CHORD : AO_BEND_STRAIGHT;
        if (id < 200)
            w.leftFallBend1[w.leftFallBend1Count++] = id;
        else
            w.leftFallOther[w.leftFallOtherCount++] = id;
    }
    aotest::StrokeBuffer dst(400);
    AOWord d = aotest::EmptyWord();

    StrokeRotate90(src.data(), dst.data(), &w, &d, 400, 0, 20);

    ASSERT_EQ(d.rightFallOtherCount, 200);
    for (int32_t i = 0; i < 200; ++i)
        EXPECT_EQ(d.rightFallOther[i], i);
    EXPECT_EQ(d.rightFallBend1Count, 0);
}

// Source records beyond the limits of a stroke: at most 200 points are
// turned and pointCount is copied; list counts beyond 200 read 200 ids.
TEST(StrokeRotate, RecordsBeyondTheLimits)
{
    aotest::StrokeBuffer src(2);
    AOStroke& big = PutStroke(src, AO_ORI_RIGHT_FALLING, aotest::Steps({0, 0}, 1, 1, 200));
    big.pointCount = 250;
    src[1] = src[0];
    src[1].pointCount = -3;
    AOWord w = aotest::EmptyWord();
    w.rightFallOther[0] = 0;
    w.rightFallOtherCount = 5000;
    w.leftFallBend1Count = -7;
    aotest::StrokeBuffer dst = StaleBuffer(2);
    AOWord d = aotest::EmptyWord();

    StrokeRotate90(src.data(), dst.data(), &w, &d, 2, 0, 255);

    EXPECT_EQ(dst[0].pointCount, 250);
    EXPECT_EQ(dst[0].list_x[0], 255 - 199);  // the 200th point comes first
    EXPECT_EQ(dst[0].list_x[199], 255);
    EXPECT_EQ(dst[1].pointCount, -3);
    EXPECT_EQ(d.leftFallOtherCount, 200);
    EXPECT_EQ(d.rightFallOtherCount, 0);
}

// Characters from 3-pixel bars and diagonals on a canvas 40 wide and 30
// high.
void RoofAndUpright(aotest::StrokeImage& image)
{
    image.Fill(5, 5, 7, 34, aotest::kInk);
    for (int32_t r = 8; r <= 22; ++r) {
        image.Fill(r, 23 - r, r, 25 - r, aotest::kInk);  // left-falling from the bar
        image.Fill(r, r + 12, r, r + 14, aotest::kInk);  // right-falling from the bar
    }
    image.Fill(8, 36, 27, 38, aotest::kInk);
}
void TurnDiagonalUpright(aotest::StrokeImage& image)
{
    image.Fill(5, 5, 24, 7, aotest::kInk);
    for (int32_t r = 3; r <= 17; ++r)
        image.Fill(r, 25 - r, r, 27 - r, aotest::kInk);
    for (int32_t r = 10; r <= 26; ++r)
        image.Fill(r, r + 8, r, r + 10, aotest::kInk);
}
void CrossingDiagonals(aotest::StrokeImage& image)
{
    for (int32_t r = 2; r <= 25; ++r) {
        image.Fill(r, 30 - r, r, 32 - r, aotest::kInk);
        image.Fill(r, r + 6, r, r + 8, aotest::kInk);
    }
    image.Fill(26, 2, 28, 37, aotest::kInk);
}

// A left-falling stroke that runs down and then bends left (below its
// chord) crossing a right-falling one that runs right and then bends down
// (above its chord).
void CrossingCurves(aotest::StrokeImage& image)
{
    for (int32_t r = 2; r <= 25; ++r) {
        const int32_t f = (r - 2) * (r - 2) / 24, g = (25 - r) * (25 - r) / 24;
        image.Fill(r, 30 - f, r, 32 - f, aotest::kInk);
        image.Fill(r, 30 - g, r, 32 - g, aotest::kInk);
    }
}

std::vector<int32_t> SortedList(const int32_t* ids, int32_t count)
{
    std::vector<int32_t> sorted(ids, ids + count);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Four turns with the widths W, H, W, H give every stroke and the word
// back; the lists may come back in another order.
TEST(StrokeRotate, FourTurnsGiveADecomposedCharacterBack)
{
    constexpr int32_t kW = 40, kH = 30;
    const struct {
        const char* name;
        std::function<void(aotest::StrokeImage&)> draw;
    } characters[] = {
        {"roof and upright", RoofAndUpright},
        {"diagonal onto an upright", TurnDiagonalUpright},
        {"crossing diagonals", CrossingDiagonals},
        {"crossing curves", CrossingCurves},
    };
    auto start = std::make_unique<aotest::Decomposition>();
    bool slanted[2] = {}, bent = false, flags = false;
    for (const auto& c : characters) {
        SCOPED_TRACE(c.name);
        aotest::StrokeImage image(kW, kH, aotest::kPaper);
        c.draw(image);
        aotest::DecomposeInto(*start, image, 3, {10, 20}, {13, 26});
        const int32_t n = start->count;
        ASSERT_GE(n, 2);

        // Turned buffers of exactly the strokes turned.
        std::vector<aotest::StrokeBuffer> turned;
        for (int32_t t = 0; t < 4; ++t)
            turned.emplace_back(n);
        AOWord words[4];
        const AOStroke* from = start->strokes.data();
        const AOWord* fromWord = &start->word;
        const int32_t widths[4] = {kW, kH, kW, kH};
        for (int32_t t = 0; t < 4; ++t) {
            StrokeRotate90(from, turned[size_t(t)].data(), fromWord, &words[t], n, 0, widths[t]);
            from = turned[size_t(t)].data();
            fromWord = &words[t];
        }

        for (int32_t id = 0; id < n; ++id) {
            SCOPED_TRACE(::testing::Message() << "stroke " << id);
            const AOStroke& s = (*start)[id];
            const AOStroke& b = turned[3][id];
            slanted[0] = slanted[0] || s.ori == AO_ORI_LEFT_FALLING;
            slanted[1] = slanted[1] || s.ori == AO_ORI_RIGHT_FALLING;
            bent = bent || s.bendType == AO_BEND_BELOW_CHORD || s.bendType == AO_BEND_ABOVE_CHORD;
            flags = flags || s.startConnect != 0 || s.endConnect != 0;
            EXPECT_EQ(Points(b), Points(s));
            EXPECT_EQ(b.maxX, s.maxX);
            EXPECT_EQ(b.maxY, s.maxY);
            EXPECT_EQ(b.minX, s.minX);
            EXPECT_EQ(b.minY, s.minY);
            EXPECT_EQ(b.ori, s.ori);
            EXPECT_EQ(b.bendType, s.bendType);
            EXPECT_EQ(int(b.startConnect), int(s.startConnect));
            EXPECT_EQ(int(b.endConnect), int(s.endConnect));
            EXPECT_EQ(b.farX, s.farX);
            EXPECT_EQ(b.farY, s.farY);
            EXPECT_EQ(b.id, s.id);
        }
        const AOWord& w = start->word;
        const AOWord& b = words[3];
        EXPECT_EQ(b.longestHorizontal, w.longestHorizontal);
        EXPECT_EQ(b.longestVertical, w.longestVertical);
        EXPECT_EQ(b.longestLeftFalling, w.longestLeftFalling);
        EXPECT_EQ(b.longestRightFalling, w.longestRightFalling);
        EXPECT_EQ(b.longestStroke, w.longestStroke);
        EXPECT_EQ(std::memcmp(b.zoneCount, w.zoneCount, sizeof w.zoneCount), 0);
        EXPECT_EQ(std::memcmp(b.borderCount, w.borderCount, sizeof w.borderCount), 0);
        EXPECT_EQ(SortedList(b.leftFallBend1, b.leftFallBend1Count),
                  SortedList(w.leftFallBend1, w.leftFallBend1Count));
        EXPECT_EQ(SortedList(b.leftFallOther, b.leftFallOtherCount),
                  SortedList(w.leftFallOther, w.leftFallOtherCount));
        EXPECT_EQ(SortedList(b.rightFallBend1, b.rightFallBend1Count),
                  SortedList(w.rightFallBend1, w.rightFallBend1Count));
        EXPECT_EQ(SortedList(b.rightFallOther, b.rightFallOtherCount),
                  SortedList(w.rightFallOther, w.rightFallOtherCount));
    }
    EXPECT_TRUE(slanted[0] && slanted[1]) << "the characters must hold both slanted classes";
    EXPECT_TRUE(bent) << "the characters must hold curved strokes";
    EXPECT_TRUE(flags) << "the characters must hold joined ends";
}

}  // namespace
