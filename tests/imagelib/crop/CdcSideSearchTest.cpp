// The rotated-border profiles, the left and right border searches and the
// shadow-width walks on edge maps and sample images drawn here, with the
// crop core's arguments; expected values follow from the drawings.
#include "BorderScene.h"
#include "DebugFixture.h"
#include "crop/border/CdcRotatedBorder.h"
#include "crop/border/CdcShadowWidth.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using croptest::BorderScene;
using croptest::CoreValues;

namespace {

// Runs of three strong rows or columns along each image side.
void DrawSideRuns(BorderScene& s)
{
    for (int d = 0; d < 3; ++d) {
        for (int x = 20; x <= 119; ++x)
            s.Edge(x, d) = 0xFF;
        for (int x = 140; x <= 189; ++x)  // 50 pixels: too short
            s.Edge(x, d) = 0xFF;
        for (int y = 30; y <= 129; ++y)
            s.Edge(d, y) = 0xFF;
        for (int y = 40; y <= 139; ++y)
            s.Edge(s.width - 1 - d, y) = 0xFF;
        for (int x = 50; x <= 149; ++x)
            s.Edge(x, s.height - 1 - d) = 0xFF;
    }
    for (int x = 60; x <= 64; ++x)  // a hole of 5 <= gap 10 keeps the run
        s.Edge(x, 0) = 0;
    s.Edge(21, 1) = 8;  // an edge, but not a strong one
}

std::vector<int> Entries(const int32_t* profile, int n)
{
    std::vector<int> at;
    for (int i = 0; i < n; ++i)
        if (profile[i] != 0)
            at.push_back(i);
    return at;
}

}  // namespace

TEST(CdcCompensateRotatedBorder, MarksTheRunEndOnTheSearchedBorder)
{
    BorderScene s(200, 200);
    DrawSideRuns(s);
    // Positive angle: first pixel of the top run, last of the left run,
    // first of the right run, last of the bottom run; negative mirrored.
    struct Case {
        double angle;
        int top, left, right, bottom, topCount;
    };
    for (const Case c : {Case{5.0, 20, 129, 40, 149, 2}, Case{-5.0, 119, 30, 139, 50, 3}}) {
        SCOPED_TRACE(c.angle);
        ASSERT_EQ(s.Compensate(c.angle), CDC_SUCCESS);
        EXPECT_EQ(Entries(s.TopProfile(), 200), std::vector<int>{c.top});
        EXPECT_EQ(Entries(s.LeftProfile(), 200), std::vector<int>{c.left});
        EXPECT_EQ(Entries(s.RightProfile(), 200), std::vector<int>{c.right});
        EXPECT_EQ(Entries(s.BottomProfile(), 200), std::vector<int>{c.bottom});
        EXPECT_EQ(s.TopProfile()[c.top], c.topCount);
        EXPECT_EQ(s.LeftProfile()[c.left], 3);
    }
}

TEST(CdcCompensateRotatedBorder, SmallSkewLeavesProfilesEmpty)
{
    BorderScene s(200, 200);
    DrawSideRuns(s);
    std::fill(s.profiles.begin(), s.profiles.end(), 7);
    EXPECT_EQ(s.Compensate(0.05), CDC_SUCCESS);
    EXPECT_EQ(s.Compensate(-0.099), CDC_SUCCESS);
    EXPECT_TRUE(Entries(s.profiles.data(), static_cast<int>(s.profiles.size())).empty());
}

TEST(CdcCompensateRotatedBorder, RefusesBadArguments)
{
    BorderScene s(200, 200);
    int32_t* p = s.profiles.data();
    EXPECT_EQ(cdcCompensateRotatedBorder(s.info.pEdgeOrigin, 200, 200, s.edgeStep, 5.0, p, nullptr,
                                         p, p, 3, 10, 60),
              CDC_NO_MEMORY);
    EXPECT_EQ(cdcCompensateRotatedBorder(nullptr, 200, 200, s.edgeStep, 5.0, s.TopProfile(),
                                         s.LeftProfile(), s.RightProfile(), s.BottomProfile(), 3,
                                         10, 60),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcCompensateRotatedBorder(s.info.pEdgeOrigin, 50, 200, s.edgeStep, 5.0,
                                         s.TopProfile(), s.LeftProfile(), s.RightProfile(),
                                         s.BottomProfile(), 3, 10, 60),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcCompensateRotatedBorder(s.info.pEdgeOrigin, 200, 200, s.edgeStep, 5.0,
                                         s.TopProfile(), s.LeftProfile(), s.RightProfile(),
                                         s.BottomProfile(), 3, 60, 60),
              CDC_BAD_PARAMETER);
}

// H = 240 is a short sample: side threshold round(160 x 0.5) = 80; the
// rows run from the box top to H - trunc(100 x 0.38) - 1 = 201.
TEST(CdcCroppingSides, VerticalLinesAtAngleZero)
{
    BorderScene s(300, 240);
    ASSERT_EQ(CoreValues(300, 240).sideThreshold, 80);
    for (int y = 0; y < 240; ++y) {
        s.Edge(50, y) = 0x80;
        s.Edge(250, y) = 0x40;
    }
    EXPECT_EQ(s.Left(0.0), CDC_SUCCESS);
    EXPECT_EQ(s.found[1], 1);
    EXPECT_EQ(s.info.nBorderPos_L_X, 50 - 2 + 1);
    EXPECT_EQ(s.info.nBorderPos_L_Y, 101);  // middle of the 202 listed rows
    EXPECT_EQ(s.shadows[1], 0);             // flat paper: the walk runs out

    EXPECT_EQ(s.Right(0.0), CDC_SUCCESS);
    EXPECT_EQ(s.found[2], 1);
    EXPECT_EQ(s.info.nBorderPos_R_X, 250 + 2);
    EXPECT_EQ(s.info.nBorderPos_R_Y, 101);
    EXPECT_EQ(s.shadows[2], 0);
}

// Aux marks weigh three quarters in each window (here 32 columns) that
// holds them, and the left search's windows end at column 1: marks on
// column 0 move nothing, at any turn, while the same marks on column 1
// give the border there (1 - 2 + 1).
TEST(CdcCroppingSides, AuxMarksCountInsideTheWindowsOnly)
{
    const auto search = [](int auxColumn, double angle) {
        BorderScene s(300, 240);
        for (int y = 0; y < 240; ++y) {
            s.Edge(60, y) = 0x80;
            if (auxColumn >= 0)
                s.Edge(auxColumn, y) = 0x04;
        }
        EXPECT_EQ(s.Left(angle, 1, 32, 0x04), CDC_SUCCESS);
        return std::vector<int>{s.found[1], s.info.nBorderPos_L_X, s.info.nBorderPos_L_Y};
    };
    for (const double angle : {0.0, 9.0, -9.0, 14.0, -14.0}) {
        SCOPED_TRACE(angle);
        EXPECT_EQ(search(0, angle), search(-1, angle));
    }
    EXPECT_EQ(search(1, 0.0)[1], 0);
}

// Turned document sides, each drawn as the line x(y) = x0 - (y - y0) x tan
// of the crop core's tangent, rounded half up from the row y0 the search
// turns about (the box top, or the last row when the range reaches past
// the document's bottom); each border point lies on its line at its own
// row, moved outward as at angle zero (left: inset - 1, right: inset).
TEST(CdcCroppingSides, TurnedLinesGiveAPointOnTheLine)
{
    const auto lineAt = [](int x0, int y0, double tangent, int y) {
        return x0 - static_cast<int>(std::floor((y - y0) * tangent + 0.5));
    };
    for (const double angle : {4.0, -4.0, 2.5, -7.0}) {
        SCOPED_TRACE(angle);
        const double tangent = croptest::TangentOf(angle);
        const int leftTurn = angle > 0 ? 239 : 0;
        const int rightTurn = angle < 0 ? 239 : 0;
        BorderScene s(300, 240);
        for (int y = 0; y < 240; ++y) {
            s.Edge(lineAt(60, leftTurn, tangent, y), y) = 0x80;
            s.Edge(lineAt(240, rightTurn, tangent, y), y) = 0x40;
        }
        ASSERT_EQ(s.Left(angle), CDC_SUCCESS);
        ASSERT_EQ(s.found[1], 1);
        EXPECT_EQ(s.info.nBorderPos_L_X,
                  lineAt(60, leftTurn, tangent, s.info.nBorderPos_L_Y) - 2 + 1);
        ASSERT_EQ(s.Right(angle), CDC_SUCCESS);
        ASSERT_EQ(s.found[2], 1);
        EXPECT_EQ(s.info.nBorderPos_R_X,
                  lineAt(240, rightTurn, tangent, s.info.nBorderPos_R_Y) + 2);
    }
}

// Every probe column an edge in every row of the range: 4 x rows pixels
// pass max(2.4 x rows, minHits 288) from 73 rows on.
TEST(CdcCroppingSides, DocumentTouchingTheImageSide)
{
    struct Case {
        int boxTop;  // rows boxTop .. 201
        double angle;
        int profileRow;  // -1: none
        int found, x, y;
    };
    const Case cases[] = {
        {122, 0.0, -1, 1, 0, 162},    // 80 rows: touch, list entry n / 2
        {132, 0.0, -1, 1, 1, 167},    // 70 rows: the column scan finds column 2
        {122, 5.0, -1, 1, 0, 182},    // entry 3n / 4
        {122, -5.0, -1, 1, 0, 142},   // entry n / 4
        {122, 5.0, 170, 1, 0, 170},   // lowest profile row
        {122, -5.0, 150, 1, 0, 150},  // highest profile row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boxTop << " " << c.angle);
        BorderScene s(300, 240);
        s.SetBox(0, c.boxTop, 299, 239);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 4; ++x)
                s.Edge(x, y) = 0xC0;
        if (c.profileRow >= 0) {
            s.LeftProfile()[c.profileRow] = 2;
            s.LeftProfile()[c.profileRow + (c.angle > 0 ? -10 : 10)] = 1;
        }
        EXPECT_EQ(s.Left(c.angle), CDC_SUCCESS);
        EXPECT_EQ(s.found[1], c.found);
        EXPECT_EQ(s.info.nBorderPos_L_X, c.x);
        if (c.x == 0) {
            EXPECT_EQ(s.info.nBorderPos_L_Y, c.y);
        }
    }
}

TEST(CdcCroppingSides, RightBorderTooCloseToTheLeftIsRefused)
{
    for (const int leftX : {100, 60}) {
        SCOPED_TRACE(leftX);
        BorderScene s(300, 240);
        s.SetBox(10, 0, 280, 239);
        for (int y = 0; y < 240; ++y)
            s.Edge(150, y) = 0xFF;
        s.info.nBorderPos_L_X = leftX;
        s.info.nBorderPos_L_Y = 101;
        s.shadows[2] = -9;
        EXPECT_EQ(s.Right(0.0), CDC_SUCCESS);
        // (152 - L_X)^2 against trunc(0.8 x 100)^2.
        if (leftX == 100) {
            EXPECT_EQ(s.found[2], 0);
            EXPECT_EQ(s.info.nBorderPos_R_X, 280);
            EXPECT_EQ(s.info.nBorderPos_R_Y, 119);
        } else {
            EXPECT_EQ(s.found[2], 1);
            EXPECT_EQ(s.info.nBorderPos_R_X, 152);
        }
        EXPECT_EQ(s.shadows[2], 0);
    }
}

TEST(CdcCroppingSides, EmptyMapGivesTheBoxOnAllFourSides)
{
    BorderScene s(300, 240);
    s.SetBox(10, 12, 280, 200);
    std::fill(std::begin(s.shadows), std::end(s.shadows), -4);
    std::fill(std::begin(s.found), std::end(s.found), 1);
    EXPECT_EQ(s.Left(3.0), CDC_SUCCESS);
    EXPECT_EQ(s.Right(3.0), CDC_SUCCESS);
    EXPECT_EQ(s.Top(3.0, 1), CDC_SUCCESS);
    EXPECT_EQ(s.Bottom(3.0, 1), CDC_SUCCESS);
    EXPECT_EQ(s.info.nBorderPos_L_X, 10);
    EXPECT_EQ(s.info.nBorderPos_L_Y, 106);
    EXPECT_EQ(s.info.nBorderPos_R_X, 280);
    EXPECT_EQ(s.info.nBorderPos_R_Y, 106);
    EXPECT_EQ(s.info.nBorderPos_T_X, 145);
    EXPECT_EQ(s.info.nBorderPos_T_Y, 12);
    EXPECT_EQ(s.info.nBorderPos_B_X, 145);
    EXPECT_EQ(s.info.nBorderPos_B_Y, 200);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.found[i], 0) << i;
        EXPECT_EQ(s.shadows[i], 0) << i;
    }
    // A continued strip raises the box top to its carried context.
    s.info.nIsContinued = 1;
    s.info.nSmpOriginLine = 30;
    EXPECT_EQ(s.Top(3.0, 1), CDC_SUCCESS);
    EXPECT_EQ(s.info.nBorderPos_T_Y, 30);
}

class CdcCroppingSidesLog : public DebugFolderTest {};

// An 11-row bar of 8 columns: evidence 8 x 11 = 88 > 80 at column 57 with
// 11 listed rows, fewer than the 24 to average.
TEST_F(CdcCroppingSidesLog, TooFewHitsForAShadow)
{
    nDebugLevel = 6;
    BorderScene s(300, 240);
    for (int y = 100; y <= 110; ++y)
        for (int x = 50; x <= 57; ++x)
            s.Edge(x, y) = 0xFF;
    s.shadows[1] = -3;
    EXPECT_EQ(s.Left(0.0), CDC_NO_SHADOW);
    EXPECT_EQ(s.found[1], 1);
    EXPECT_EQ(s.info.nBorderPos_L_X, 57 - 2 + 1);
    EXPECT_EQ(s.info.nBorderPos_L_Y, 105);
    EXPECT_EQ(s.shadows[1], 0);
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"] cdcCroppingLeft In\n", "] cdcDetectShadowLR Warning!! No shadow.\n",
          "] cdcDetectShadowLR MSGOut: 105\n", "] cdcCroppingLeft MSGOut: 105\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("[CDCCropping:"), std::string::npos);
}

TEST(CdcCroppingSides, OversizedWindowIsRefusedBeforeAnythingIsWritten)
{
    BorderScene s(300, 240);
    for (int y = 0; y < 240; ++y)
        s.Edge(50, y) = 0xFF;
    s.found[1] = 7;
    s.shadows[1] = -7;
    s.info.nBorderPos_L_X = 77;
    EXPECT_EQ(s.Left(0.0, 0, 65), CDC_BAD_PARAMETER);
    EXPECT_EQ(s.Left(0.0, 0, 0), CDC_BAD_PARAMETER);
    EXPECT_EQ(s.found[1], 7);
    EXPECT_EQ(s.shadows[1], -7);
    EXPECT_EQ(s.info.nBorderPos_L_X, 77);
    EXPECT_EQ(s.Left(0.0, 0, 64), CDC_SUCCESS);  // the largest history
    EXPECT_EQ(s.found[1], 1);
}

// Background 60 at p < 0, a shadow of 30 at p = 0 .. 2, paper 200 beyond:
// the darkening at p = 0 looks ahead to the rise at p = 3, result 3 - 1.
TEST(CdcDetectShadow, DarkBandBesideTheBorder)
{
    constexpr int W = 40, H = 30, border = 20;
    std::vector<uint8_t> sample(W * H);
    std::vector<int32_t> rows(H), zero(H, 0);
    for (int y = 0; y < H; ++y) {
        rows[y] = y;
        for (int x = 0; x < W; ++x) {
            const int p = x - border;  // direction +1
            sample[y * W + x] = p < 0 ? 60 : p <= 2 ? 30 : 200;
        }
    }
    int32_t width = 5;
    EXPECT_EQ(cdcDetectShadowLR(1, 0, &width, sample.data(), W, H, W, H, border, rows.data(),
                                zero.data(), 8, 24, 12, 2, 3, 2, 18, 16, 40),
              CDC_SUCCESS);
    EXPECT_EQ(width, -2);

    // The row variant on the transposed picture, back 5 (the top search).
    std::vector<uint8_t> transposed(W * H);
    std::vector<int32_t> columns(H);
    for (int y = 0; y < W; ++y)
        for (int x = 0; x < H; ++x)
            transposed[y * H + x] = sample[x * W + y];
    for (int x = 0; x < H; ++x)
        columns[x] = x;
    width = 5;
    EXPECT_EQ(cdcDetectShadowTB(1, &width, transposed.data(), H, W, H, H, border, columns.data(),
                                zero.data(), 8, 8, 12, 5, 2, 3, 5, 10, 18, 16, 40, 3),
              CDC_SUCCESS);
    EXPECT_EQ(width, -2);

    // Mirrored for the right border: the document lies to the left.
    std::vector<uint8_t> mirrored(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            mirrored[y * W + x] = sample[y * W + (W - 1 - x)];
    width = 5;
    EXPECT_EQ(cdcDetectShadowLR(-1, 0, &width, mirrored.data(), W, H, W, H, W - 1 - border,
                                rows.data(), zero.data(), 8, 24, 12, 2, 3, 2, 18, 16, 40),
              CDC_SUCCESS);
    EXPECT_EQ(width, -2);
}

TEST(CdcDetectShadow, FlatPaperAndMissingInput)
{
    std::vector<uint8_t> flat(40 * 30, 180);
    std::vector<int32_t> rows(30), zero(30, 0);
    for (int y = 0; y < 30; ++y)
        rows[y] = y;
    int32_t width = 5;
    EXPECT_EQ(cdcDetectShadowLR(1, 0, &width, flat.data(), 40, 30, 40, 30, 20, rows.data(),
                                zero.data(), 8, 24, 12, 2, 3, 2, 18, 16, 40),
              CDC_SUCCESS);
    EXPECT_EQ(width, 0);
    width = 5;
    EXPECT_EQ(cdcDetectShadowTB(-1, &width, flat.data(), 40, 30, 40, 30, 20, rows.data(),
                                zero.data(), 8, 8, 12, 5, 2, 3, 5, 10, 18, 16, 40, 3),
              CDC_SUCCESS);
    EXPECT_EQ(width, 0);

    width = 5;
    EXPECT_EQ(cdcDetectShadowLR(1, 0, &width, nullptr, 40, 30, 40, 30, 20, rows.data(), zero.data(),
                                8, 24, 12, 2, 3, 2, 18, 16, 40),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(width, 0);
    width = 5;
    EXPECT_EQ(cdcDetectShadowTB(1, &width, flat.data(), 40, 30, 40, 7, 20, rows.data(), zero.data(),
                                8, 8, 12, 5, 2, 3, 5, 10, 18, 16, 40, 3),
              CDC_NO_SHADOW);
    EXPECT_EQ(width, 0);
    // Every sampled position lies outside the image.
    width = 5;
    EXPECT_EQ(cdcDetectShadowLR(1, 0, &width, flat.data(), 40, 30, 40, 30, 200, rows.data(),
                                zero.data(), 8, 24, 12, 2, 3, 2, 18, 16, 40),
              CDC_NO_SHADOW);
    EXPECT_EQ(width, 0);
}
