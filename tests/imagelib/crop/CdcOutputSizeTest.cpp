// Output geometry: rotation sectors, the crop window per flag combination,
// the size limits with their whole-strip fallback and the side without a
// document.
#include "CropTestSupport.h"
#include "crop/output/CdcOutputSize.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Tests cdcGetOutputImageSize on synthetic documents. SizeScene places an upright rectangle of the
// deskewed frame into the strip at a skew angle by setting its four border midpoints, and Run asks
// for the output size at a given orientation. The checks cover the quarter turn chosen for each
// orientation sector, the crop window and document record with and without deskew, and the end
// positions handed on to the next strip. They also cover the fallback to the whole strip when a
// document is too small, and a side already marked for reset. ExpectWholeStrip holds that
// fallback's layout: full width, carried lines above the strip, no angle.
constexpr int kDpi = 100;
constexpr int kStripWidth = 400;
constexpr int kStripLines = 500;
// Radians per degree.
constexpr double kDegree = 0.01745329;

struct Corner {
    double x, y;
};

// An upright document of the deskewed frame (columns x0..x1, lines y0..y1)
// turned by theta degrees into the strip, its border points the middles of
// its edges.
struct SizeScene {
    CDCInputInfo in{};
    CDCInfo info{};
    CDCDocInfo doc{};
    CDCOutputInfo out{};
    // Preset to -1, so a call that never writes the outputs is visible.
    int outW = -1, outH = -1;

    SizeScene(double theta, int x0, int y0, int x1, int y1)
    {
        in.XResolution = kDpi;
        in.YResolution = kDpi;
        info.DoCrop = 1;
        info.DoDeskew = 1;
        info.dAngleLast[0] = theta;
        // Turns a deskewed point (u, v) by theta degrees into strip coordinates.
        const auto source = [theta](double u, double v) {
            const double c = std::cos(-theta * kDegree), s = std::sin(-theta * kDegree);
            return Corner{u * c - v * s, v * c + u * s};
        };
        const auto set = [](int32_t& x, int32_t& y, Corner p) {
            x = static_cast<int32_t>(std::lround(p.x));
            y = static_cast<int32_t>(std::lround(p.y));
        };
        set(info.nBorderPos_T_X, info.nBorderPos_T_Y, source((x0 + x1) / 2.0, y0));
        set(info.nBorderPos_B_X, info.nBorderPos_B_Y, source((x0 + x1) / 2.0, y1));
        set(info.nBorderPos_L_X, info.nBorderPos_L_Y, source(x0, (y0 + y1) / 2.0));
        set(info.nBorderPos_R_X, info.nBorderPos_R_Y, source(x1, (y0 + y1) / 2.0));
    }

    int Run(int orientation = 0)
    {
        return cdcGetOutputImageSize(0, &in, &info, &doc, &out, orientation, kStripWidth,
                                     kStripLines, &outW, &outH);
    }

    // carried is the number of lines above the strip, so the crop begins at -carried and the
    // height grows by it.
    void ExpectWholeStrip(int carried, int rotation)
    {
        EXPECT_EQ(out.CropPosX_Beg, 0);
        EXPECT_EQ(out.CropPosX_End, kStripWidth);
        EXPECT_EQ(out.CropPosY_Beg, -carried);
        EXPECT_EQ(out.CropPosY_End, kStripLines);
        EXPECT_EQ(out.dOutAngle[0], 0.0);
        const bool turned = rotation == 90 || rotation == 270;
        EXPECT_EQ(outW, turned ? kStripLines + carried : kStripWidth);
        EXPECT_EQ(outH, turned ? kStripWidth : kStripLines + carried);
        EXPECT_EQ(out.OutWidth, outW);
        EXPECT_EQ(out.OutHeight, outH);
    }
};

TEST(CdcOutputSize, RotationSectorsAndTheDeskewedWindow)
{
    const struct {
        int orientation, rotation;
    } cases[] = {{-90, 270}, {44, 0}, {45, 90}, {134, 90}, {135, 180}, {315, 0}, {450, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        SizeScene scene(0, 20, 50, 300, 350);
        EXPECT_EQ(scene.Run(c.orientation), CDC_SUCCESS);
        EXPECT_EQ(scene.out.nOutRotation, c.rotation);
        EXPECT_EQ(scene.out.CropPosX_Beg, 20);
        EXPECT_EQ(scene.out.CropPosX_End, 300);
        EXPECT_EQ(scene.out.CropPosY_Beg, 50);
        EXPECT_EQ(scene.out.CropPosY_End, 350);
        const bool turned = c.rotation == 90 || c.rotation == 270;
        // A 280 x 300 document, so a quarter turn swaps the output's sides.
        EXPECT_EQ(scene.outW, turned ? 300 : 280);
        EXPECT_EQ(scene.outH, turned ? 280 : 300);
        EXPECT_EQ(scene.doc.nDocWidth, 280);
        EXPECT_EQ(scene.doc.nDocHeight, 300);
        EXPECT_EQ(scene.doc.nDocOriginX, 20);
        EXPECT_EQ(scene.doc.nDocOriginY, 50);
        EXPECT_EQ(scene.info.nNeedReset[0], 0);
    }
}

TEST(CdcOutputSize, TurnedDocumentKeepsItsDeskewedSizeAndEndPositions)
{
    SizeScene scene(3, 40, 60, 340, 360);
    scene.info.dBottomGap = 0.5;
    EXPECT_EQ(scene.Run(), CDC_SUCCESS);
    // Deskewing keeps the 300 x 300 document size, within the rounding of the border points.
    EXPECT_NEAR(scene.outW, 300, 2);
    EXPECT_NEAR(scene.outH, 300, 2);
    EXPECT_EQ(scene.out.dOutAngle[0], 3.0);
    // The bottom-right corner lies at line 360 c - 340 sin(3 deg) of the
    // strip, the bottom-left one 300 sin(3 deg) below it; the bottom edge
    // meets column 0 at line 360 / c. Both count from the strip's end with
    // the bottom gap of 50 lines added.
    const double c = std::cos(3 * kDegree), s = std::sin(3 * kDegree);
    const double bottomRight = 360 * c - 340 * s;
    EXPECT_NEAR(scene.info.nLastImageBottomPos[0], bottomRight + 300 * s + 50 - kStripLines, 2);
    EXPECT_NEAR(scene.info.nLastImageBottomLeftPos[0], 360 / c + 50 - kStripLines, 2);
}

TEST(CdcOutputSize, TooSmallDocumentFallsBackToTheWholeStrip)
{
    for (int rotation : {0, 90, 270}) {
        SCOPED_TRACE(rotation);
        // 0.7 inch across the output's width: the page's width upright, its
        // height when turned a quarter
        const bool turned = rotation == 90;
        SizeScene scene(0, 20, 50, turned ? 300 : 90, turned ? 120 : 350);
        // 12 carried lines, so the fallback window starts 12 lines above the strip.
        scene.in.nTopImageLines = 12;
        EXPECT_EQ(scene.Run(rotation), CDC_SUCCESS);
        EXPECT_EQ(scene.info.nNeedReset[0], 1);
        scene.ExpectWholeStrip(12, rotation);
    }
    // 0.8 inch is enough
    SizeScene scene(0, 20, 50, 100, 130);
    EXPECT_EQ(scene.Run(), CDC_SUCCESS);
    EXPECT_EQ(scene.info.nNeedReset[0], 0);
    EXPECT_EQ(scene.outW, 80);
}

TEST(CdcOutputSize, CropOnlyIsTheUprightBoxOfTheTurnedDocument)
{
    for (double theta : {4.0, -4.0}) {
        SCOPED_TRACE(theta);
        for (int newPage : {0, 1}) {
            SCOPED_TRACE(newPage);
            SizeScene scene(theta, 40, -10, 340, 302);
            scene.info.DoDeskew = 0;
            scene.in.nIsNewPage = newPage;
            EXPECT_EQ(scene.Run(), CDC_SUCCESS);
            EXPECT_EQ(scene.out.dOutAngle[0], 0.0);
            // the turned rectangle's corners, as deskewed by the engine
            const double c = std::cos(-theta * kDegree), s = std::sin(-theta * kDegree);
            // Undoes the turn on the rounded border points, truncating toward zero, to recover the
            // document's edges.
            const auto deskew = [&](int32_t x, int32_t y, bool isX) {
                return static_cast<int32_t>(isX ? x * c + y * s : y * c - x * s);
            };
            const int32_t xL = deskew(scene.info.nBorderPos_L_X, scene.info.nBorderPos_L_Y, true);
            const int32_t xR = deskew(scene.info.nBorderPos_R_X, scene.info.nBorderPos_R_Y, true);
            const int32_t yT = deskew(scene.info.nBorderPos_T_X, scene.info.nBorderPos_T_Y, false);
            const int32_t yB = deskew(scene.info.nBorderPos_B_X, scene.info.nBorderPos_B_Y, false);
            double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
            // Turns the four recovered corners back into the strip and takes their upright
            // bounding box.
            for (int32_t u : {xL, xR})
                for (int32_t v : {yT, yB}) {
                    minX = std::min(minX, u * c - v * s);
                    maxX = std::max(maxX, u * c - v * s);
                    minY = std::min(minY, v * c + u * s);
                    maxY = std::max(maxY, v * c + u * s);
                }
            const int32_t top = static_cast<int32_t>(minY);
            ASSERT_LT(top, 0) << "the turned corner must reach above the strip";
            EXPECT_EQ(scene.out.CropPosX_Beg, static_cast<int32_t>(minX));
            EXPECT_EQ(scene.out.CropPosX_End, static_cast<int32_t>(maxX));
            EXPECT_EQ(scene.out.CropPosY_Beg, newPage != 0 ? 0 : top);
            EXPECT_EQ(scene.out.CropPosY_End, static_cast<int32_t>(maxY));
            EXPECT_EQ(scene.outW, scene.out.CropPosX_End - scene.out.CropPosX_Beg);
            EXPECT_EQ(scene.outH, scene.out.CropPosY_End - scene.out.CropPosY_Beg);
        }
    }
}

TEST(CdcOutputSize, NeitherCropNorDeskewGivesTheWholeStrip)
{
    SizeScene scene(2, 40, 60, 340, 360);
    scene.info.DoCrop = 0;
    scene.info.DoDeskew = 0;
    scene.in.nTopImageLines = -5;  // no carried lines
    EXPECT_EQ(scene.Run(), CDC_SUCCESS);
    EXPECT_EQ(scene.info.nNeedReset[0], 0);
    scene.ExpectWholeStrip(0, 0);
}

TEST(CdcOutputSize, SideMarkedForResetHasNoDocument)
{
    SizeScene scene(2, 40, 60, 340, 360);
    // A side already marked for reset reports no edge and clears its angle, bottom gap and end
    // positions.
    scene.info.nNeedReset[0] = 1;
    scene.in.nTopImageLines = 7;
    scene.info.dBottomGap = 0.3;
    scene.info.nLastImageBottomPos[0] = 99;
    scene.info.nLastImageBottomLeftPos[0] = 98;
    EXPECT_EQ(scene.Run(180), CDC_NO_EDGE);
    scene.ExpectWholeStrip(7, 180);
    EXPECT_EQ(scene.info.dAngleLast[0], 0.0);
    EXPECT_EQ(scene.info.dBottomGap, 0.0);
    EXPECT_EQ(scene.info.nLastImageBottomPos[0], 0);
    EXPECT_EQ(scene.info.nLastImageBottomLeftPos[0], 0);
    // The document record spans the whole strip plus the 7 carried lines.
    EXPECT_EQ(scene.doc.nDocWidth, kStripWidth);
    EXPECT_EQ(scene.doc.nDocHeight, kStripLines + 7);
    EXPECT_EQ(scene.doc.dDocAngle, 0.0);
}

}  // namespace
