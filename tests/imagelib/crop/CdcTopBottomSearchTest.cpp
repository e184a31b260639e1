// The top and bottom border searches, their corners and the carrier-sheet
// lower corners on edge maps drawn here, with the crop core's arguments
// (a 300 x 240 sample is short: windowHits and topWin 128, rowHits 15,
// totalHits 230, cornerRun 16, cornerTolerance 4).
#include "AllocatorHooks.h"
#include "BorderScene.h"
#include "DebugFixture.h"
#include "crop/carrier/CdcBottomCorner.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using croptest::BorderScene;
using croptest::CoreValues;

namespace {

constexpr int W = 300, H = 240;

TEST(CdcCroppingTopBottom, CoreValuesOfTheShortSample)
{
    const CoreValues v(W, H);
    EXPECT_EQ(v.windowHits, 128);
    EXPECT_EQ(v.topWin, 128);
    EXPECT_EQ(v.rowHits, 15);
    EXPECT_EQ(v.totalHits, 230);
    EXPECT_EQ(v.cornerRun, 16);
    EXPECT_EQ(v.cornerTolerance, 4);
}

// A border row at `row` over columns 60 .. 239, with a gap column on each
// side followed by short pieces 52 .. 58 and 241 .. 245 that only a trace
// reaches.
void DrawBorderWithPieces(BorderScene& s, int row)
{
    for (int x = 52; x <= 245; ++x)
        s.Edge(x, row) = 0xC0;
    s.Edge(59, row) = 0;
    s.Edge(240, row) = 0;
}

}  // namespace

// Found at r = 40 (weight 180 + 0.4 x 100 = 220 > 128); T_Y = 40 - 2 + 1.
// The left candidate is the start of the first long run (60, 40), the right
// one the gap column after it (240, 40); the traces accept 59 .. 52 (59 by
// its side look) and 241 .. 245, and the top corners lie one column beyond.
TEST(CdcCroppingTop, TracedCornersSetMissingSideBorders)
{
    BorderScene s(W, H);
    DrawBorderWithPieces(s, 40);
    EXPECT_EQ(s.Top(0.0, 1), CDC_SUCCESS);
    EXPECT_EQ(s.found[0], 1);
    EXPECT_EQ(s.info.nBorderPos_T_X, 150);
    EXPECT_EQ(s.info.nBorderPos_T_Y, 39);
    EXPECT_EQ(s.found[1], 1);
    EXPECT_EQ(s.info.nBorderPos_L_X, 51);
    EXPECT_EQ(s.info.nBorderPos_L_Y, 40);
    EXPECT_EQ(s.found[2], 1);
    EXPECT_EQ(s.info.nBorderPos_R_X, 246);
    EXPECT_EQ(s.info.nBorderPos_R_Y, 40);

    // Without corner detection the side borders stay untouched.
    BorderScene plain(W, H);
    DrawBorderWithPieces(plain, 40);
    plain.info.nBorderPos_L_X = 5;
    EXPECT_EQ(plain.Top(0.0, 0), CDC_SUCCESS);
    EXPECT_EQ(plain.found[1], 0);
    EXPECT_EQ(plain.info.nBorderPos_L_X, 5);
}

// The same drawing at the bottom: found at r = 200, B_Y = 200 + 2; the
// bottom corners lie on their last accepted columns.
TEST(CdcCroppingBottom, TracedCornersLieOnTheLastAcceptedColumn)
{
    BorderScene s(W, H);
    DrawBorderWithPieces(s, 200);
    s.info.nBorderPos_T_X = 150;
    s.info.nBorderPos_T_Y = 10;
    EXPECT_EQ(s.Bottom(0.0, 1), CDC_SUCCESS);
    EXPECT_EQ(s.found[3], 1);
    EXPECT_EQ(s.info.nBorderPos_B_Y, 202);
    EXPECT_EQ(s.info.nBorderPos_B_X, 149);  // listed entry n / 2 of 192
    EXPECT_EQ(s.info.nBorderPos_L_X, 52);
    EXPECT_EQ(s.info.nBorderPos_L_Y, 200);
    EXPECT_EQ(s.info.nBorderPos_R_X, 245);
    EXPECT_EQ(s.info.nBorderPos_R_Y, 200);
}

// A found side border moves only for a corner beyond it; the shadow is
// cleared when d = |x + shadow - p| is at least 12 or within [5, 15).
TEST(CdcCroppingTop, CornersAgainstFoundSideBorders)
{
    struct Case {
        int leftX, leftShadow;
        int expectX, expectShadow;
    };
    const Case cases[] = {
        {50, -3, 50, -3},  // corner 51 not beyond 50: unchanged
        {60, -3, 51, 0},   // beyond; d = |51 - 3 - 60| = 12
        {53, -3, 51, 0},   // beyond; d = 5
        {52, -2, 51, -2},  // beyond; d = 3 keeps the shadow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftX);
        BorderScene s(W, H);
        DrawBorderWithPieces(s, 40);
        s.found[1] = s.found[2] = 1;
        s.info.nBorderPos_L_X = c.leftX;
        s.info.nBorderPos_L_Y = 120;
        s.shadows[1] = c.leftShadow;
        s.info.nBorderPos_R_X = 250;  // beyond the corner at 246
        s.info.nBorderPos_R_Y = 120;
        s.shadows[2] = -6;
        EXPECT_EQ(s.Top(0.0, 1), CDC_SUCCESS);
        EXPECT_EQ(s.info.nBorderPos_L_X, c.expectX);
        EXPECT_EQ(s.info.nBorderPos_L_Y, 120);
        EXPECT_EQ(s.shadows[1], c.expectShadow);
        EXPECT_EQ(s.info.nBorderPos_R_X, 250);
        EXPECT_EQ(s.shadows[2], -6);
    }
}

// With horizontal detection the candidates (60, 40) and (240, 40) are
// compared untraced, with the tolerance trunc(cornerTolerance x cosine + 0.5).
TEST(CdcCroppingTop, HorizontalDetectionComparesUntracedCandidates)
{
    struct Case {
        int tolerance;
        double cosine;
        int leftX, expectLeft;
        int rightX, expectRight;
    };
    const Case cases[] = {
        {4, 1.0, 63, 63, 237, 237},   // tol 4: 60 < 59 and 240 > 241 fail
        {4, 1.0, 65, 60, 235, 240},   // 60 < 61, 240 > 239
        {12, 0.9, 71, 71, 229, 229},  // tol trunc(10.8 + 0.5) = 11
        {12, 0.9, 72, 60, 228, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftX << " " << c.rightX);
        BorderScene s(W, H);
        DrawBorderWithPieces(s, 40);
        s.found[1] = s.found[2] = 1;
        s.info.nBorderPos_L_X = c.leftX;
        s.info.nBorderPos_L_Y = 120;
        s.info.nBorderPos_R_X = c.rightX;
        s.info.nBorderPos_R_Y = 120;
        EXPECT_GE(s.Top(0.0, 1, 1, 0, 0, 24, c.cosine, c.tolerance), CDC_SUCCESS);
        EXPECT_EQ(s.info.nBorderPos_L_X, c.expectLeft);
        EXPECT_EQ(s.info.nBorderPos_R_X, c.expectRight);
        EXPECT_EQ(s.info.nBorderPos_L_Y, 120);
    }
}

class CdcCroppingTopLog : public DebugFolderTest {};

// Rows 60 .. 100 with 16 edge pixels each outside the central inch: the
// window sum 8 x 16 = 128 never passes 128, the running total passes 230
// at r = 74 (15 rows). Every stored weight 16 > rowHits 15, the oldest 14
// rows back: o = 15 and T_Y = 74 - 2 + 1 - 15; no shadow is measured.
TEST_F(CdcCroppingTopLog, RunningTotalMovesToTheOldestStrongRow)
{
    nDebugLevel = 6;
    BorderScene s(W, H);
    for (int y = 60; y <= 100; ++y)
        for (int x = 10; x <= 25; ++x)
            s.Edge(x, y) = 0xC0;
    for (int y = 0; y < H; ++y)  // a shadow a measurement would find
        for (int x = 0; x < W; ++x)
            s.Sample(x, y) = y < 74 ? 60 : y <= 76 ? 30 : 200;
    EXPECT_EQ(s.Top(0.0, 0), CDC_SUCCESS);
    EXPECT_EQ(s.found[0], 1);
    EXPECT_EQ(s.info.nBorderPos_T_Y, 58);
    EXPECT_EQ(s.info.nBorderPos_T_X, 25);  // the listed column closest to 150
    EXPECT_EQ(s.shadows[0], 0);
    EXPECT_EQ(Text("DebugLog.Log").find("cdcDetectShadowTB"), std::string::npos);
}

// The same picture with a 2-row line: the window sum decides and the
// shadow is measured (dark band at rows 74 .. 76 right below the border).
TEST(CdcCroppingTop, WindowSumMeasuresTheShadow)
{
    BorderScene s(W, H);
    for (int y = 74; y <= 75; ++y)
        for (int x = 0; x < W; ++x)
            s.Edge(x, y) = 0xC0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            s.Sample(x, y) = y < 74 ? 60 : y <= 76 ? 30 : 200;
    EXPECT_EQ(s.Top(0.0, 0), CDC_SUCCESS);
    EXPECT_EQ(s.info.nBorderPos_T_Y, 73);
    EXPECT_EQ(s.shadows[0], -2);
}

// A page turned by tangent -0.25 (offset(i) = round((200 - i) / 4)): a
// block of edges at map rows 8 .. 40, columns 0 .. 39, lies on turned rows
// above the sample. The document's top runs along turned row 100.
TEST(CdcCroppingTop, EdgesAboveAContinuedPageDisarmTheSearch)
{
    constexpr int Wd = 400;
    const double angle = std::atan(0.25) / 0.01745329;  // tangent of -angle: -0.25
    for (const int lookAbove : {1, 0}) {
        SCOPED_TRACE(lookAbove);
        BorderScene s(Wd, H);
        for (int y = 8; y <= 40; ++y)
            for (int x = 0; x < 40; ++x)
                s.Edge(x, y) = 0xC0;
        const double t = croptest::TangentOf(angle);
        for (int x = 0; x < Wd; ++x) {
            const int offset = static_cast<int>(std::floor((x - Wd / 2) * t + 0.5));
            for (int y = 100; y <= 101; ++y)
                if (y + offset >= 0 && y + offset < H)
                    s.Edge(x, y + offset) = 0xC0;
        }
        EXPECT_GE(s.Top(angle, 0, 0, lookAbove, 1), CDC_SUCCESS);
        EXPECT_EQ(s.found[0], 1);
        if (lookAbove) {
            // Found at r = 100: T_X the middle column, T_Y = 100 - 2 + 1.
            EXPECT_EQ(s.info.nBorderPos_T_X, 200);
            EXPECT_EQ(s.info.nBorderPos_T_Y, 99);
        } else {
            EXPECT_LT(s.info.nBorderPos_T_Y, 60);  // the block itself
        }
    }
}

// The row that re-arms is never tested: its window sum is at most rowHits
// while the block's edge pixels still hold the running total past
// totalHits; armed, nothing follows.
TEST(CdcCroppingTop, TheRowThatRearmsIsNeverTheBorder)
{
    constexpr int Wd = 400;
    const double angle = std::atan(0.25) / 0.01745329;
    BorderScene s(Wd, H);
    for (int y = 8; y <= 40; ++y)
        for (int x = 0; x < 40; ++x)
            s.Edge(x, y) = 0xC0;
    EXPECT_EQ(s.Top(angle, 0, 0, 1, 1), CDC_SUCCESS);
    EXPECT_EQ(s.found[0], 0);
    EXPECT_EQ(s.info.nBorderPos_T_Y, 0);
}

// T at (150, T_Y); a 2-row bottom line at rows 100 .. 101 gives B (150, 103).
TEST(CdcCroppingBottom, BorderWithinEightTenthsOfAnInchIsRefused)
{
    for (const int topY : {40, 20}) {
        SCOPED_TRACE(topY);
        BorderScene s(W, H);
        s.SetBox(5, 0, 295, 230);
        for (int x = 0; x < W; ++x)
            s.Edge(x, 100) = s.Edge(x, 101) = 0xC0;
        s.info.nBorderPos_T_X = 150;
        s.info.nBorderPos_T_Y = topY;
        EXPECT_EQ(s.Bottom(0.0, 1), CDC_SUCCESS);
        if (topY == 40) {  // 63 <= 80
            EXPECT_EQ(s.found[3], 0);
            EXPECT_EQ(s.info.nBorderPos_B_X, 150);
            EXPECT_EQ(s.info.nBorderPos_B_Y, 230);
            EXPECT_EQ(s.found[1], 0);  // no corner step
        } else {                       // 83 > 80
            EXPECT_EQ(s.found[3], 1);
            EXPECT_EQ(s.info.nBorderPos_B_X, 150);
            EXPECT_EQ(s.info.nBorderPos_B_Y, 103);
            EXPECT_EQ(s.found[1], 1);
        }
        EXPECT_EQ(s.shadows[3], 0);
    }
}

TEST(CdcCroppingTopBottom, HistoryLimitsAreRefusedBeforeAnythingIsWritten)
{
    BorderScene s(W, H);
    for (int x = 0; x < W; ++x)
        s.Edge(x, 100) = s.Edge(x, 101) = 0xC0;
    std::fill(std::begin(s.found), std::end(s.found), 7);
    std::fill(std::begin(s.shadows), std::end(s.shadows), -7);
    s.info.nBorderPos_T_Y = s.info.nBorderPos_B_Y = 77;
    EXPECT_EQ(s.Top(0.0, 1, 0, 0, 0, 129), CDC_BAD_PARAMETER);
    EXPECT_EQ(s.Bottom(0.0, 1, 0, 0, 49), CDC_BAD_PARAMETER);
    EXPECT_EQ(s.Bottom(0.0, 1, 0, 0, 0), CDC_BAD_PARAMETER);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.found[i], 7);
        EXPECT_EQ(s.shadows[i], -7);
    }
    EXPECT_EQ(s.info.nBorderPos_T_Y, 77);
    EXPECT_EQ(s.info.nBorderPos_B_Y, 77);
    EXPECT_EQ(s.Top(0.0, 1, 0, 0, 0, 128), CDC_SUCCESS);
    EXPECT_EQ(s.Bottom(0.0, 1, 0, 0, 48), CDC_SUCCESS);
}

// A bottom edge at row 100 over columns 20 .. 120 and 140 .. 280: runs
// longer than minRun 20; the left corner opens the first, the right one
// follows the last.
TEST(CdcDetectBottomCorner, CornersFromTheEndsOfTheBottomEdge)
{
    BorderScene s(W, H);
    for (int x = 20; x <= 120; ++x)
        s.Edge(x, 100) = 0xC0;
    for (int x = 140; x <= 280; ++x)
        s.Edge(x, 100) = 0x80;
    for (int x = 290; x <= 299; ++x)  // 10 columns: too short
        s.Edge(x, 100) = 0x80;
    s.Edge(200, 60) = 0xC0;  // beyond searchRange 8 of the line
    s.info.nBorderPos_B_X = 150;
    s.info.nBorderPos_B_Y = 104;
    s.info.nBorderPos_L_X = 30;
    s.info.nBorderPos_L_Y = 50;
    s.info.nBorderPos_R_X = 200;
    s.info.nBorderPos_R_Y = 50;
    int32_t corners[4] = {1, 0, 0, 1};
    EXPECT_EQ(cdcDetectBottomCorner(0xC0, &s.info, corners, s.info.pEdgeOrigin, W, H, s.edgeStep,
                                    0.0, 12, 8, 20),
              CDC_SUCCESS);
    EXPECT_EQ(s.info.nBorderPos_L_X, 20);
    EXPECT_EQ(s.info.nBorderPos_R_X, 281);
    EXPECT_EQ(s.info.nBorderPos_L_Y, 50);
    EXPECT_EQ(corners[1], 1);
    EXPECT_EQ(corners[2], 1);

    // Set flags keep a side border that lies further out.
    s.info.nBorderPos_L_X = 10;
    s.info.nBorderPos_R_X = 290;
    EXPECT_EQ(cdcDetectBottomCorner(0xC0, &s.info, corners, s.info.pEdgeOrigin, W, H, s.edgeStep,
                                    0.0, 12, 8, 20),
              CDC_SUCCESS);
    EXPECT_EQ(s.info.nBorderPos_L_X, 10);
    EXPECT_EQ(s.info.nBorderPos_R_X, 290);
}

class CdcBorderSearchMemory : public FailingAllocator {};

TEST_F(CdcBorderSearchMemory, FailingAllocationGivesNoMemory)
{
    BorderScene s(W, H);
    for (int x = 0; x < W; ++x)
        s.Edge(x, 100) = s.Edge(x, 101) = 0xC0;
    for (int y = 0; y < H; ++y)
        s.Edge(50, y) = 0xC0;
    int32_t corners[4] = {};
    FailAllocation(1);
    EXPECT_EQ(cdcDetectBottomCorner(0xC0, &s.info, corners, s.info.pEdgeOrigin, W, H, s.edgeStep,
                                    0.0, 12, 8, 20),
              CDC_NO_MEMORY);
    FailAllocation(1);
    EXPECT_EQ(s.Left(0.0), CDC_NO_MEMORY);
    FailAllocation(1);
    EXPECT_EQ(s.Top(0.0, 1), CDC_NO_MEMORY);
    FailAllocation(2);  // the shadow measurement's block
    EXPECT_EQ(s.Bottom(0.0, 1), CDC_NO_MEMORY);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// A document larger than the image, turned by +-20 degrees, crosses every
// image side; the map block has exactly its 16-pixel margin, so ASan sees
// any position outside it. The clamps hold and the margin stays clear.
TEST(CdcBorderSearches, TurnedDocumentTouchingEverySide)
{
    for (const double angle : {20.0, -20.0}) {
        SCOPED_TRACE(angle);
        BorderScene s(W, H);
        const double a = angle * 0.01745329;
        const double c = std::cos(a), sn = std::sin(a);
        // Outline of a 340 x 280 rectangle about the centre, turned.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double dx = x - W / 2.0, dy = y - H / 2.0;
                const double u = dx * c + dy * sn, v = -dx * sn + dy * c;
                const bool inside = std::fabs(u) <= 170 && std::fabs(v) <= 140;
                const bool edge = inside && (170 - std::fabs(u) < 2 || 140 - std::fabs(v) < 2);
                if (edge)
                    s.Edge(x, y) = 0xC0;
                s.Sample(x, y) = inside ? 210 : 40;
            }
        s.SetBox(0, 0, W - 1, H - 1);
        ASSERT_GE(s.Compensate(angle), CDC_SUCCESS);
        EXPECT_GE(s.Left(angle), CDC_SUCCESS);
        EXPECT_GE(s.Right(angle), CDC_SUCCESS);
        EXPECT_GE(s.Top(angle, 1), CDC_SUCCESS);
        EXPECT_GE(s.Bottom(angle, 1), CDC_SUCCESS);
        EXPECT_GE(s.Top(angle, 1, 1, 1), CDC_SUCCESS);
        EXPECT_GE(s.Bottom(angle, 1, 1), CDC_SUCCESS);
        int32_t corners[4] = {};
        EXPECT_EQ(cdcDetectBottomCorner(0xC0, &s.info, corners, s.info.pEdgeOrigin, W, H,
                                        s.edgeStep, croptest::TangentOf(angle), 12, 8, 20),
                  CDC_SUCCESS);
        EXPECT_GE(s.info.nBorderPos_T_Y, 0);
        EXPECT_LE(s.info.nBorderPos_B_Y, H - 1);
        EXPECT_TRUE(s.MarginClear());
    }
}
