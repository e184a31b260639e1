// The stroke integration passes and their helpers on hand-made stroke
// buffers. The worked pair: q, left-falling, (4,7) (5,7) (6,7) (7,7)
// (8,6) (9,5) (10,4) (11,3) with its least-squares slant, and P, vertical
// in column 5 from row 6 down. q's column runs: first part (indices 0..4)
// one run of 4, point 4 dropped; second part (5..7) two runs of 1, so
// 1 x 2 < 2 x 4. The line through q's middle point (8, 6) with slope
// -336 / 200 meets row 0 at column 19 and column 0 at row 11.
#include "orientation/strokes/AOstroke.h"

#include "frame/Public.h"
#include "frame/tiff.h"

#include "AllocatorHooks.h"
#include "HandStrokes.h"
#include "StrokeLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using aotest::Pt;
using aotest::StrokeBuffer;

// A record at index id with its points, class, box and slant as the
// decomposition leaves them.
AOStroke& Put(StrokeBuffer& buffer, int32_t id, uint8_t ori, const std::vector<Pt>& points)
{
    AOStroke& s = aotest::PlaceStroke(buffer, id, ori, points, 0);
    const aotest::Box box = aotest::BoxOf(s, int32_t(points.size()));
    s.maxX = uint8_t(box.maxX);
    s.maxY = uint8_t(box.maxY);
    s.minX = uint8_t(box.minX);
    s.minY = uint8_t(box.minY);
    s.pointCount = int32_t(points.size());
    double intercept = 0.0;
    DoLeastSquare(&s, s.list_y, 1, s.pointCount, &s.slant, &intercept);
    return s;
}

std::vector<Pt> Shifted(std::vector<Pt> points, int32_t rows, int32_t columns)
{
    for (Pt& p : points) {
        p.x += rows;
        p.y += columns;
    }
    return points;
}

std::vector<Pt> WorkedQ()
{
    return {{4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 6}, {9, 5}, {10, 4}, {11, 3}};
}

// Column `column` from row `first` down to row `last`.
std::vector<Pt> Column(int32_t column, int32_t first, int32_t last)
{
    return aotest::Steps({first, column}, 1, 0, last - first + 1);
}

// Code records holding a pattern, so untouched fields show.
constexpr uint8_t kHeld = 0x5A;
std::vector<AOStrokeCode> HeldCodes(size_t count)
{
    std::vector<AOStrokeCode> codes(count);
    std::memset(codes.data(), kHeld, count * sizeof(AOStrokeCode));
    return codes;
}
constexpr int32_t kHeldScore = 0x5A5A5A5A;

struct Pass {
    std::vector<AOStrokeCode> codes;
    int32_t count = -1;
};

Pass OnlyIntegrate(StrokeBuffer& buffer, int32_t n, int32_t width, int32_t height)
{
    Pass pass{HeldCodes(size_t(n) + 1), -1};
    int32_t strokeCount = n;
    OnlyStrokeIntegrate(buffer.data(), &strokeCount, pass.codes.data(), &pass.count, width, height);
    EXPECT_EQ(strokeCount, n);
    return pass;
}

Pass Integrate(StrokeBuffer& buffer, int32_t n, int32_t width, int32_t height)
{
    Pass pass{HeldCodes(size_t(n) + 1), -1};
    int32_t strokeCount = n;
    const std::vector<uint8_t> image(size_t(width) * size_t(height), 200);
    StrokeIntegrate(nullptr, image.data(), buffer.data(), &strokeCount, pass.codes.data(),
                    &pass.count, width, height);
    EXPECT_EQ(strokeCount, n);
    return pass;
}

void ExpectPair(const AOStrokeCode& c, uint8_t jointX, uint8_t jointY, uint8_t oriCode)
{
    EXPECT_EQ(c.oriCode, oriCode);
    EXPECT_EQ(c.boxOri, 0);
    EXPECT_EQ(c.jointX, jointX);
    EXPECT_EQ(c.jointY, jointY);
    EXPECT_EQ(c.pair, 1);
}

void ExpectHeldBoxAndScore(const AOStrokeCode& c)
{
    EXPECT_EQ(c.score, kHeldScore);
    EXPECT_EQ(c.boxMaxX, kHeld);
    EXPECT_EQ(c.boxMaxY, kHeld);
    EXPECT_EQ(c.boxMinX, kHeld);
    EXPECT_EQ(c.boxMinY, kHeld);
}

TEST(StrokeIntegration, WorkedPairWithItsBoxAndScore)
{
    const struct {
        int32_t e, score;  // P's last row; span e - 3 against height 40
    } cases[] = {{38, 50}, {36, 40}, {33, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e);
        StrokeBuffer buffer(2);
        const AOStroke& q = Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
        const AOStroke& p = Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, c.e));
        EXPECT_DOUBLE_EQ(q.slant, -200.0 / 336.0);

        const AOStroke* partner = nullptr;
        EXPECT_EQ(FindClassType(&q, buffer.data(), 2, &partner), AO_CLASS_LEFT_VERTICAL);
        EXPECT_EQ(partner, &p);
        EXPECT_EQ(TakePStrokeCheck(&q, 40, 40), 1);

        // 0x22: the junction (7, 5) inside q's rows; 0x44: inside P's.
        // jointX: q's point 5, (9, 5), in P's column: (9 + 6) >> 1.
        const Pass only = OnlyIntegrate(buffer, 2, 40, 40);
        ASSERT_EQ(only.count, 1);
        ExpectPair(only.codes[0], 7, 5, 0x66);
        EXPECT_EQ(only.codes[0].boxMaxX, c.e);
        EXPECT_EQ(only.codes[0].boxMaxY, 7);
        EXPECT_EQ(only.codes[0].boxMinX, 4);
        EXPECT_EQ(only.codes[0].boxMinY, 3);
        EXPECT_EQ(only.codes[0].score, c.score);
        EXPECT_EQ(only.codes[1].boxOri, 255);

        const Pass section = Integrate(buffer, 2, 40, 40);
        ASSERT_EQ(section.count, 1);
        ExpectPair(section.codes[0], 7, 5, 0x66);
        ExpectHeldBoxAndScore(section.codes[0]);
        EXPECT_EQ(section.codes[1].boxOri, 255);
    }
}

TEST(StrokeIntegration, BufferWithoutCandidates)
{
    StrokeBuffer buffer(3);
    Put(buffer, 0, AO_ORI_HORIZONTAL, aotest::Steps({5, 2}, 0, 1, 9));
    Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, 30));
    // Left-falling without a vertical partner under it.
    Put(buffer, 2, AO_ORI_LEFT_FALLING, Shifted(WorkedQ(), 0, 20));
    for (const Pass& pass : {OnlyIntegrate(buffer, 3, 40, 40), Integrate(buffer, 3, 40, 40)}) {
        EXPECT_EQ(pass.count, 0);
        EXPECT_EQ(pass.codes[0].boxOri, 255);
        EXPECT_EQ(pass.codes[0].oriCode, kHeld);
    }
    const Pass none = OnlyIntegrate(buffer, 0, 40, 40);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.codes[0].boxOri, 255);
}

TEST(StrokeIntegration, TwoPairsEachWithItsJunction)
{
    // The worked pair and a copy 12 columns right whose vertical starts
    // at row 8: junction ((9 + 8) >> 1, 17), on the vertical's first row
    // (0x40).
    StrokeBuffer buffer(4);
    Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
    Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, 38));
    Put(buffer, 2, AO_ORI_LEFT_FALLING, Shifted(WorkedQ(), 0, 12));
    Put(buffer, 3, AO_ORI_VERTICAL, Column(17, 8, 38));
    const Pass pass = OnlyIntegrate(buffer, 4, 80, 40);
    ASSERT_EQ(pass.count, 2);
    ExpectPair(pass.codes[0], 7, 5, 0x66);
    ExpectPair(pass.codes[1], 8, 17, 0x62);
    EXPECT_EQ(pass.codes[2].boxOri, 255);
}

TEST(StrokeIntegration, CandidatesNeedMoreThanFivePoints)
{
    // Both strokes pass the classifier and the line test with P in
    // column 6; only the point count differs.
    const std::vector<Pt> six = {{4, 7}, {5, 7}, {6, 7}, {7, 6}, {8, 5}, {9, 4}};
    const std::vector<Pt> five(six.begin(), six.end() - 1);
    for (const auto& c : {std::make_pair(six, 1), std::make_pair(five, 0)}) {
        SCOPED_TRACE(c.first.size());
        StrokeBuffer buffer(2);
        const AOStroke& q = Put(buffer, 0, AO_ORI_LEFT_FALLING, c.first);
        Put(buffer, 1, AO_ORI_VERTICAL, Column(6, 6, 38));
        EXPECT_EQ(FindClassType(&q, buffer.data(), 2, nullptr), AO_CLASS_LEFT_VERTICAL);
        EXPECT_EQ(TakePStrokeCheck(&q, 40, 40), 1);
        const Pass pass = OnlyIntegrate(buffer, 2, 40, 40);
        EXPECT_EQ(pass.count, c.second);
        EXPECT_EQ(pass.codes[c.second].boxOri, 255);
    }
}

TEST(StrokeIntegration, JunctionWhereTheStrokeSkipsThePartnersColumn)
{
    // q steps from column 6 to column 4: jointX is the mean of its middle
    // row (4 + 11) >> 1 and P's first row 6, so on P's first row (0x40).
    StrokeBuffer buffer(2);
    const AOStroke& q = Put(buffer, 0, AO_ORI_LEFT_FALLING,
                            {{4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 6}, {9, 4}, {10, 4}, {11, 3}});
    Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, 38));
    ASSERT_EQ(FindClassType(&q, buffer.data(), 2, nullptr), AO_CLASS_LEFT_VERTICAL);
    const Pass pass = OnlyIntegrate(buffer, 2, 40, 40);
    ASSERT_EQ(pass.count, 1);
    ExpectPair(pass.codes[0], 6, 5, 0x62);
}

TEST(StrokeIntegration, VetoesOfAPair)
{
    // Each extra stroke, added to the worked pair, rules it out.
    const struct {
        const char* what;
        uint8_t ori;
        std::vector<Pt> points;
    } cases[] = {
        // Right-falling below q whose middle column lies inside q's columns.
        {"right-falling below", AO_ORI_RIGHT_FALLING, {{13, 5}, {14, 6}, {15, 7}}},
        // Right-falling left of P, its middle row inside P's rows.
        {"right-falling beside P", AO_ORI_RIGHT_FALLING, {{20, 1}, {21, 2}, {22, 3}}},
        // A second vertical whose middle column lies in P's column.
        {"second vertical", AO_ORI_VERTICAL, Column(5, 30, 35)},
        // Any stroke starting next to q's last point (11, 3).
        {"start at q's end", AO_ORI_HORIZONTAL, {{12, 2}, {12, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StrokeBuffer buffer(3);
        Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
        Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, 38));
        Put(buffer, 2, c.ori, c.points);
        EXPECT_EQ(OnlyIntegrate(buffer, 3, 40, 40).count, 0);
    }
    // A horizontal stroke away from q's end does not.
    StrokeBuffer buffer(3);
    Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
    Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, 38));
    Put(buffer, 2, AO_ORI_HORIZONTAL, {{13, 2}, {13, 1}});
    EXPECT_EQ(OnlyIntegrate(buffer, 3, 40, 40).count, 1);
}

// A right-falling stroke s of 6 points from (row, 10), and t running down
// to the left whose last point lies one row above and one column right of
// s's last point. t's class is not looked at.
void PutTail(StrokeBuffer& buffer, int32_t row)
{
    Put(buffer, 0, AO_ORI_RIGHT_FALLING, aotest::Steps({row, 10}, 1, 1, 6));
    Put(buffer, 1, AO_ORI_HORIZONTAL, aotest::Steps({row, 20}, 1, -1, 5));
}

TEST(StrokeIntegration, TailEntryInTheLowerHalf)
{
    StrokeBuffer buffer(2);
    PutTail(buffer, 20);
    const AOStroke* partner = nullptr;
    EXPECT_EQ(FindClassType(&buffer[0], buffer.data(), 2, &partner), AO_CLASS_RIGHT_TAIL);
    EXPECT_EQ(partner, &buffer[1]);
    for (const Pass& pass : {OnlyIntegrate(buffer, 2, 40, 40), Integrate(buffer, 2, 40, 40)}) {
        ASSERT_EQ(pass.count, 1);
        EXPECT_EQ(pass.codes[0].oriCode, 0xD0);
        EXPECT_EQ(pass.codes[0].boxOri, 255);
        EXPECT_EQ(pass.codes[0].jointX, 0);
        EXPECT_EQ(pass.codes[0].jointY, 0);
        EXPECT_EQ(pass.codes[0].pair, 0);
        ExpectHeldBoxAndScore(pass.codes[0]);
        EXPECT_EQ(pass.codes[1].boxOri, 255);
    }

    // Starting on row 19, above height >> 1: no entry, whatever the class.
    StrokeBuffer above(2);
    PutTail(above, 19);
    EXPECT_EQ(FindClassType(&above[0], above.data(), 2, nullptr), AO_CLASS_RIGHT_TAIL);
    EXPECT_EQ(OnlyIntegrate(above, 2, 40, 40).count, 0);
}

TEST(StrokeClassType, PartnersOfALeftFallingStroke)
{
    // q of the worked pair; P a vertical whose first point (6, 8) lies
    // right of its body in column 4 (middle column 6); r right-falling to
    // q's right. With both, P wins only when its first column is left of
    // r's and its first row lies close to q's last row: |6 - 11| / points
    // below 0.3.
    const std::vector<Pt> pLong = [] {
        std::vector<Pt> p = {{6, 8}, {7, 7}, {8, 6}, {9, 5}};
        for (int32_t row = 10; row <= 38; ++row)
            p.push_back({row, 4});
        return p;
    }();
    const std::vector<Pt> pShort = {{6, 8}, {7, 7}, {8, 6}, {9, 5}, {10, 4}, {11, 4}, {12, 4}};
    const std::vector<Pt> rAt8 = aotest::Steps({6, 8}, 1, 1, 3);
    const std::vector<Pt> rAt9 = aotest::Steps({6, 9}, 1, 1, 3);
    const struct {
        const char* what;
        std::vector<Pt> p, r;
        int32_t result, partner;  // partner id, -1 none
    } cases[] = {
        {"both, vertical not left of right-falling", pLong, rAt8, AO_CLASS_LEFT_RIGHT, 2},
        {"both, vertical left and close", pLong, rAt9, AO_CLASS_LEFT_VERTICAL, 1},
        {"both, vertical left but far", pShort, rAt9, AO_CLASS_LEFT_RIGHT, 2},
        {"only vertical", pLong, {}, AO_CLASS_LEFT_VERTICAL, 1},
        {"only right-falling", {}, rAt9, AO_CLASS_LEFT_RIGHT, 2},
        {"neither", {}, {}, AO_CLASS_NONE, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StrokeBuffer buffer(3);
        Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
        if (!c.p.empty())
            Put(buffer, 1, AO_ORI_VERTICAL, c.p);
        if (!c.r.empty())
            Put(buffer, 2, AO_ORI_RIGHT_FALLING, c.r);
        const AOStroke* const untouched = &buffer[0];
        const AOStroke* partner = untouched;
        EXPECT_EQ(FindClassType(&buffer[0], buffer.data(), 3, &partner), c.result);
        EXPECT_EQ(partner, c.partner < 0 ? untouched : &buffer[c.partner]);
    }
}

TEST(StrokeClassType, LeftFallingStrokesThatFailTheRunTest)
{
    const struct {
        const char* what;
        std::vector<Pt> q;
    } cases[] = {
        // First part runs 2, 2; second part one run of 3: 2 x 3 >= 1 x 4.
        {"longer second runs", {{4, 7}, {5, 7}, {6, 6}, {7, 6}, {8, 5}, {9, 5}, {10, 5}, {11, 5}}},
        // Last point right of the leftmost column.
        {"ends right of its leftmost column",
         {{4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 6}, {9, 5}, {10, 3}, {11, 4}}},
        // Three points: the second part has no run.
        {"three points", {{4, 7}, {5, 6}, {6, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StrokeBuffer buffer(2);
        Put(buffer, 0, AO_ORI_LEFT_FALLING, c.q);
        Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, 38));
        EXPECT_EQ(FindClassType(&buffer[0], buffer.data(), 2, nullptr), AO_CLASS_NONE);
    }
}

TEST_F(StrokeLog, ClassTypeLogLines)
{
    StrokeBuffer buffer(2);
    Put(buffer, 0, AO_ORI_HORIZONTAL, aotest::Steps({5, 2}, 0, 1, 9));
    Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, 30));
    nDebugLevel = 2;
    for (int32_t id : {0, 1})
        EXPECT_EQ(FindClassType(&buffer[id], buffer.data(), 2, nullptr), AO_CLASS_NONE);
    EXPECT_EQ(Lines(), "[AOstroke:5614] FindClassType in \n[AOstroke:5614] FindClassType in \n");
    RemoveLog();

    Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
    EXPECT_EQ(FindClassType(&buffer[0], buffer.data(), 2, nullptr), AO_CLASS_LEFT_VERTICAL);
    EXPECT_EQ(FindClassType(&buffer[0], buffer.data(), 0, nullptr), AO_CLASS_NONE);
    EXPECT_EQ(Lines(), "[AOstroke:5614] FindClassType in \n[AOstroke:5736] FindClassType out \n"
                       "[AOstroke:5770] FindClassType out\n"
                       "[AOstroke:5614] FindClassType in \n[AOstroke:5736] FindClassType out \n");
}

TEST_F(StrokeLog, LineTestThroughTheMiddlePoint)
{
    StrokeBuffer buffer(1);
    AOStroke& q = Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
    nDebugLevel = 2;
    EXPECT_EQ(TakePStrokeCheck(&q, 40, 40), 1);
    EXPECT_EQ(Lines(),
              "[AOstroke:6347] TakePStrokeCheck in \n"
              "[AOstroke:6349] width=40, height=40,list_x=4,list_y=7,ori=4,slant=-0.595238\n"
              "[AOstroke:6368] nMidSize=4, x=8,y=6,ntmp=19 , slatn=-1.680000 \n"
              "[AOstroke:6402] starx=0, endy=0 in \n");
    RemoveLog();

    // Slant 0: slope 1000. Row 0 at column trunc(6 - 8000); the last
    // column at row trunc((8000 + 33) / 1000) = 8; column 0 at row 7.
    q.slant = 0.0;
    EXPECT_EQ(TakePStrokeCheck(&q, 40, 40), 0);
    EXPECT_EQ(Lines(),
              "[AOstroke:6347] TakePStrokeCheck in \n"
              "[AOstroke:6349] width=40, height=40,list_x=4,list_y=7,ori=4,slant=0.000000\n"
              "[AOstroke:6368] nMidSize=4, x=8,y=6,ntmp=-7994 , slatn=1000.000000 \n"
              "[AOstroke:6402] starx=8, endy=0 in \n"
              "[AOstroke:6408] TakePStrokeCheck out \n");
    RemoveLog();

    // Middle column (3 + 7) >> 1 = 5 not left of 10 / 2.
    q.slant = -200.0 / 336.0;
    EXPECT_EQ(TakePStrokeCheck(&q, 10, 40), 0);
    EXPECT_EQ(Lines(),
              "[AOstroke:6347] TakePStrokeCheck in \n"
              "[AOstroke:6349] width=10, height=40,list_x=4,list_y=7,ori=4,slant=-0.595238\n"
              "[AOstroke:6408] TakePStrokeCheck out \n");
    RemoveLog();

    // Not left-falling.
    q.ori = AO_ORI_RIGHT_FALLING;
    EXPECT_EQ(TakePStrokeCheck(&q, 40, 40), 0);
}

TEST(StrokeLineTest, WhereTheLineLeavesTheImage)
{
    // Slant -1 / 3 through (8, 6): slope -3, c = -24; row 0 at column 30.
    // Column 0 at row 10 inside a height of 10 .. 40; with height 9 the
    // last row's column 6 + (-3)(8) + 24 = 6 is taken instead, which is
    // no 0; with width 25 row 0 is missed and the last column is reached
    // at row trunc((-24 + 18) / -3) = 2.
    StrokeBuffer buffer(1);
    AOStroke& q = Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
    q.slant = -1.0 / 3.0;
    EXPECT_EQ(TakePStrokeCheck(&q, 40, 40), 1);
    EXPECT_EQ(TakePStrokeCheck(&q, 40, 10), 1);
    EXPECT_EQ(TakePStrokeCheck(&q, 40, 9), 0);
    EXPECT_EQ(TakePStrokeCheck(&q, 25, 40), 0);
}

TEST(StrokeCodes, SideBitsByClass)
{
    // Box rows 2..10, columns 3..8; a flat box rows 5..5.
    const struct {
        const char* what;
        int32_t x, y, ori;
        bool flat;
        uint8_t bits;
    } cases[] = {
        {"horizontal, before", 6, 3, AO_ORI_HORIZONTAL, false, 0x01},
        {"horizontal, beyond", 6, 8, AO_ORI_HORIZONTAL, false, 0x10},
        {"horizontal, inside", 6, 5, AO_ORI_HORIZONTAL, false, 0x11},
        {"vertical, before", 2, 5, AO_ORI_VERTICAL, false, 0x40},
        {"vertical, beyond", 11, 5, AO_ORI_VERTICAL, false, 0x04},
        {"vertical, inside", 6, 5, AO_ORI_VERTICAL, false, 0x44},
        {"left-falling, before", 1, 5, AO_ORI_LEFT_FALLING, false, 0x20},
        {"left-falling, beyond", 10, 5, AO_ORI_LEFT_FALLING, false, 0x02},
        {"left-falling, inside", 6, 5, AO_ORI_LEFT_FALLING, false, 0x22},
        {"right-falling, before", 2, 5, AO_ORI_RIGHT_FALLING, false, 0x80},
        {"right-falling, beyond", 12, 5, AO_ORI_RIGHT_FALLING, false, 0x08},
        {"right-falling, inside", 6, 5, AO_ORI_RIGHT_FALLING, false, 0x88},
        {"flat left-falling, right of minY", 5, 4, AO_ORI_LEFT_FALLING, true, 0x20},
        {"flat left-falling, at minY", 5, 3, AO_ORI_LEFT_FALLING, true, 0x02},
        {"flat right-falling, right of minY", 5, 4, AO_ORI_RIGHT_FALLING, true, 0x80},
        {"flat right-falling, at minY", 5, 3, AO_ORI_RIGHT_FALLING, true, 0x08},
        {"other class", 6, 5, 16, false, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AOStrokeCode code{};
        AssignCodeOri(c.x, c.y, c.flat ? 5 : 10, 8, c.flat ? 5 : 2, 3, &code, c.ori);
        EXPECT_EQ(code.oriCode, c.bits);
    }
}

TEST(StrokeCodes, BitsAccumulateAndAStoredBoxComesFirst)
{
    AOStrokeCode code{};
    AssignCodeOri(6, 5, 10, 8, 2, 3, &code, AO_ORI_HORIZONTAL);
    AssignCodeOri(2, 5, 10, 8, 2, 3, &code, AO_ORI_VERTICAL);
    AssignCodeOri(6, 5, 10, 8, 2, 3, &code, 16);
    EXPECT_EQ(code.oriCode, 0x51);

    // Two fresh records in turn each take their stored vertical box's bit
    // (the junction row 1 before its rows 2..10) before their own; a
    // record with bits does not.
    for (int k = 0; k < 2; ++k) {
        AOStrokeCode stored{};
        stored.boxOri = AO_ORI_VERTICAL;
        stored.boxMaxX = 10;
        stored.boxMaxY = 8;
        stored.boxMinX = 2;
        stored.boxMinY = 3;
        AssignCodeOri(1, 5, 10, 8, 2, 3, &stored, AO_ORI_HORIZONTAL);
        EXPECT_EQ(stored.oriCode, 0x51);
        stored.boxOri = AO_ORI_LEFT_FALLING;
        AssignCodeOri(1, 5, 10, 8, 2, 3, &stored, 16);
        EXPECT_EQ(stored.oriCode, 0x51);
    }
}

TEST_F(StrokeLog, SideBitsLogTheirRecursion)
{
    nDebugLevel = 1;
    AOStrokeCode code{};
    AssignCodeOri(6, 5, 10, 8, 2, 3, &code, AO_ORI_HORIZONTAL);
    AssignCodeOri(6, 5, 10, 8, 2, 3, &code, AO_ORI_HORIZONTAL);
    EXPECT_EQ(Lines(), "[AOstroke:5441] AssignCodeOri in \n[AOstroke:5441] AssignCodeOri in \n"
                       "[AOstroke:5512] AssignCodeOri out\n[AOstroke:5512] AssignCodeOri out\n"
                       "[AOstroke:5441] AssignCodeOri in \n[AOstroke:5512] AssignCodeOri out\n");
}

AOStroke BoxStroke(uint8_t minX, uint8_t maxX, uint8_t minY, uint8_t maxY)
{
    AOStroke s{};
    s.minX = minX;
    s.maxX = maxX;
    s.minY = minY;
    s.maxY = maxY;
    return s;
}

TEST(StrokeTests, BoxOverlap)
{
    const struct {
        const char* what;
        AOStroke a, b;
        int32_t result;
    } cases[] = {
        {"one shared column", BoxStroke(0, 5, 0, 5), BoxStroke(0, 5, 5, 9), 1},
        {"one shared row", BoxStroke(0, 5, 0, 5), BoxStroke(5, 9, 2, 3), 1},
        {"corner", BoxStroke(0, 5, 0, 5), BoxStroke(5, 9, 5, 9), 1},
        {"cross", BoxStroke(0, 10, 4, 5), BoxStroke(4, 5, 0, 10), 1},
        {"inside", BoxStroke(0, 10, 0, 10), BoxStroke(3, 4, 3, 4), 1},
        {"columns apart", BoxStroke(0, 5, 0, 5), BoxStroke(0, 5, 6, 9), 0},
        {"rows apart", BoxStroke(0, 5, 0, 5), BoxStroke(6, 9, 0, 5), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckOverlap(&c.a, &c.b), c.result);
        EXPECT_EQ(CheckOverlap(&c.b, &c.a), c.result);
    }
}

TEST(StrokeTests, NearParallelSegments)
{
    // (3, 4) against (4, 3): squared cosine 24² / 25² = 0.9216.
    const struct {
        const char* what;
        int32_t u[4], v[4];
        double threshold;
        int32_t result;
    } cases[] = {
        {"parallel at 1.0", {0, 0, 3, 4}, {5, 5, 11, 13}, 1.0, 1},
        {"parallel at 0", {0, 0, 3, 4}, {5, 5, 11, 13}, 0.0, 1},
        {"antiparallel at 1.0", {0, 0, 3, 4}, {11, 13, 5, 5}, 1.0, 1},
        {"perpendicular at 1e-9", {0, 0, 3, 4}, {0, 0, -4, 3}, 1e-9, 0},
        {"perpendicular at 0.5", {0, 0, 3, 4}, {0, 0, -4, 3}, 0.5, 0},
        {"0.9216 at 0.92", {0, 0, 3, 4}, {0, 0, 4, 3}, 0.92, 1},
        {"0.9216 at 0.93", {0, 0, 3, 4}, {0, 0, 4, 3}, 0.93, 0},
        {"zero length", {2, 2, 2, 2}, {0, 0, 4, 3}, 0.0, 0},
        {"long, 0.36 at 0.3", {0, 0, 18000, 24000}, {-30000, 0, 0, 0}, 0.3, 1},
        {"long, 0.36 at 0.37", {0, 0, 18000, 24000}, {-30000, 0, 0, 0}, 0.37, 0},
        {"long parallel at 1.0", {0, 0, 18000, 24000}, {-9000, -12000, 9000, 12000}, 1.0, 1},
        {"long perpendicular", {0, 0, 30000, 0}, {0, 0, 0, -30000}, 1e-9, 0},
        {"long 0.9216", {0, 0, 18000, 24000}, {0, 0, 24000, 18000}, 0.92, 1},
        {"long 0.9216 at 0.93", {0, 0, 18000, 24000}, {0, 0, 24000, 18000}, 0.93, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FirstCheckConnectOri(c.u[0], c.u[1], c.u[2], c.u[3], c.v[0], c.v[1], c.v[2],
                                       c.v[3], c.threshold),
                  c.result);
    }
}

class StrokeSectionPass : public StrokeLog {
protected:
    void SetUp() override
    {
        StrokeLog::SetUp();
        nDebugLevel = LF_DEBUG_DUMPS | 1;
    }
};

TEST_F(StrokeSectionPass, SectionPictureShowsTheImage)
{
    StrokeBuffer buffer(2);
    Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
    Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, 38));
    const Pass pass = Integrate(buffer, 2, 40, 40);
    EXPECT_EQ(pass.count, 1);
    const std::string log = Lines();
    EXPECT_NE(log.find("[AOstroke:6140] StrokeIntegrate in \n"
                       "[AOstroke:6141] width=40, height=40 \n"
                       "[AOstroke:6146] low memory(value=0)-- value=1 \n"),
              std::string::npos);
    EXPECT_NE(log.find("[AOstroke:8594] DrawStrokeSection in \n"), std::string::npos);
    const std::string exit = "[AOstroke:6327] StrokeIntegrate out \n";
    ASSERT_GE(log.size(), exit.size());
    EXPECT_EQ(log.substr(log.size() - exit.size()), exit);

    // The plane is never marked: the picture is the image (all 200).
    NIDATA ni{};
    void* picture = nullptr;
    ASSERT_EQ(OpenTiff(folder.file("strokeSection.tif").c_str(), &ni, &picture), 0);
    EXPECT_EQ(ni.InImage.Pixel, 40u);
    EXPECT_EQ(ni.InImage.Line, 40u);
    const auto* bytes = static_cast<const uint8_t*>(picture);
    EXPECT_EQ(std::count(bytes, bytes + 40 * 40 * 3, 200), 40 * 40 * 3);
    FreeMemory(picture);
}

TEST_F(StrokeSectionPass, PassGoesOnWithoutItsSectionPlane)
{
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    StrokeBuffer buffer(2);
    Put(buffer, 0, AO_ORI_LEFT_FALLING, WorkedQ());
    Put(buffer, 1, AO_ORI_VERTICAL, Column(5, 6, 38));
    lftest::AllocatorHooks::FailRequest(1);
    const Pass pass = Integrate(buffer, 2, 40, 40);
    ASSERT_EQ(pass.count, 1);
    ExpectPair(pass.codes[0], 7, 5, 0x66);
    EXPECT_EQ(pass.codes[1].boxOri, 255);
    const std::string log = Lines();
    EXPECT_NE(log.find("[AOstroke:6146] low memory(value=0)-- value=0 \n"), std::string::npos);
    EXPECT_EQ(log.find("DrawStrokeSection"), std::string::npos);
    EXPECT_NE(log.find("[AOstroke:6327] StrokeIntegrate out \n"), std::string::npos);
    EXPECT_FALSE(Exists("strokeSection.tif"));
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

}  // namespace
