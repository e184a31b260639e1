// The crop core's bookkeeping and failure paths: the preprocessing box,
// request lines, the refer-front angle and border, the too-small fallback,
// the edge cleaning before the bottom search, failed allocations, and the
// rule for paper like the background on a border given on a sheet's edges
// (ink just inside a side, the blank margin past a measured shadow).
// Pages are drawn at 100 dpi (one source pixel a sample pixel).
#include "AllocatorHooks.h"
#include "BorderScene.h"
#include "CorePage.h"
#include "DebugFixture.h"
#include "FixtureScene.h"
#include "crop/border/CdcBorderFinish.h"
#include "crop/border/CdcCropDeskew.h"
#include "crop/border/CdcRequestLines.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcEdges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using croptest::CoreFlags;
using croptest::CorePage;

namespace {

constexpr double kDpi = 100.0;

qtxtest::ScannerPageSpec SmallPage(double angle, double docW = 5.0, double docH = 4.0)
{
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = kDpi;
    spec.pageWidthInch = 7.0;
    spec.pageHeightInch = 6.0;
    spec.docWidthInch = docW;
    spec.docHeightInch = docH;
    spec.docCentreXInch = 3.5;
    spec.docCentreYInch = 3.1;
    spec.angleDeg = angle;
    spec.content = false;
    spec.sensorNoise = 2;
    return spec;
}

// What the engine keeps in its one CDCInfo from call to call, carried
// between the test's pages; the analysis call then marks the side that
// used a refer-front flag.
void CarryKept(const CDCInfo& from, CDCInfo& to)
{
    to.nLastSideRear = from.nLastSideRear;
    to.nHasFrontAngle = from.nHasFrontAngle;
    for (int s = 0; s < 2; ++s) {
        to.dAngleLast[s] = from.dAngleLast[s];
        to.nNeedReset[s] = from.nNeedReset[s];
    }
    std::copy(from.nFrontBorderPos, from.nFrontBorderPos + 8, to.nFrontBorderPos);
    to.dFrontBottomGap = from.dFrontBottomGap;
    to.nFrontRequestHeight = from.nFrontRequestHeight;
}

// The preprocessing box of a call's strip.
struct Box {
    int32_t tx, ty, lx, ly, rx, ry, bx, by;
};
Box PreprocessingBox(const CDCInfo& i, int width, int height)
{
    return Box{width / 2,
               static_cast<int32_t>(i.nDocPos_Top * i.fScaleY),
               static_cast<int32_t>(i.nDocPos_Left * i.fScaleX),
               height / 2,
               static_cast<int32_t>(i.nDocPos_Right * i.fScaleX),
               height / 2,
               width / 2,
               static_cast<int32_t>(i.nDocPos_Bottom * i.fScaleY)};
}

void ExpectSidesBox(const CDCInfo& i, const Box& b)
{
    EXPECT_EQ(i.nBorderPos_L_X, b.lx);
    EXPECT_EQ(i.nBorderPos_L_Y, b.ly);
    EXPECT_EQ(i.nBorderPos_R_X, b.rx);
    EXPECT_EQ(i.nBorderPos_R_Y, b.ry);
}

void ExpectTopBottomBox(const CDCInfo& i, const Box& b)
{
    EXPECT_EQ(i.nBorderPos_T_X, b.tx);
    EXPECT_EQ(i.nBorderPos_T_Y, b.ty);
    EXPECT_EQ(i.nBorderPos_B_X, b.bx);
    EXPECT_EQ(i.nBorderPos_B_Y, b.by);
    EXPECT_EQ(i.dBottomGap, 0.0);
}

TEST(CdcCropDeskew, WithoutCropDeskewOrSwitchTheBorderIsThePreprocessingBox)
{
    CDCInfo info{};
    info.fScaleX = info.fScaleY = 3.0f;
    info.nDocPos_Top = 40;
    info.nDocPos_Left = 30;
    info.nDocPos_Right = 360;
    info.nDocPos_Bottom = 270;
    info.dAngleLast[0] = 2.5;
    info.dBottomGap = 0.3;
    int requests = -1;
    // No map at all: nothing of it is needed.
    EXPECT_EQ(cdcCropDeskew(1, 200, 0, 1, 1, 1, 0, 0, 1, &info, &requests, 1201, 901, 0.08),
              CDC_SUCCESS);
    EXPECT_EQ(info.nBorderPos_T_X, 600);
    EXPECT_EQ(info.nBorderPos_B_X, 600);
    EXPECT_EQ(info.nBorderPos_L_Y, 450);
    EXPECT_EQ(info.nBorderPos_R_Y, 450);
    EXPECT_EQ(info.nBorderPos_T_Y, 120);
    EXPECT_EQ(info.nBorderPos_B_Y, 810);
    EXPECT_EQ(info.nBorderPos_L_X, 90);
    EXPECT_EQ(info.nBorderPos_R_X, 1080);
    EXPECT_EQ(info.dAngleLast[0], 0.0);
    EXPECT_EQ(info.dBottomGap, 0.0);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(info.nNeedReset[0], 0);
}

TEST(CdcCropDeskew, MissingRecordOrMapIsRefused)
{
    int requests = -1;
    EXPECT_EQ(cdcCropDeskew(1, 200, 0, 1, 1, 1, 0, 0, 1, nullptr, &requests, 100, 100, 0.08),
              CDC_BAD_PARAMETER);
    CDCInfo info{};
    info.DoCrop = 1;
    info.fScaleX = info.fScaleY = 1.0f;
    info.nDocPos_Top = info.nDocPos_Left = 1;
    info.nDocPos_Right = info.nDocPos_Bottom = 99;
    EXPECT_EQ(cdcCropDeskew(1, 200, 0, 1, 1, 1, 1, 0, 1, &info, nullptr, 100, 100, 0.08),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcCropDeskew(1, 200, 0, 1, 1, 1, 1, 0, 1, &info, &requests, 100, 100, 0.08),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(info.nNeedReset[1], 1);
    EXPECT_EQ(requests, 0);
    ExpectSidesBox(info, PreprocessingBox(info, 100, 100));
    ExpectTopBottomBox(info, PreprocessingBox(info, 100, 100));
}

// The lower corner worked out as the meeting point of the side edge
// through the pushed side point and the bottom edge through the pushed
// bottom point, by Cramer's rule.
int CornerRequests(const CDCInfo& i, double angle, int width, int height)
{
    const double a = angle * M_PI / 180;
    const bool left = angle > 0;
    const double px =
        left ? std::max(i.nBorderPos_L_X - 10, 0) : std::min(i.nBorderPos_R_X + 10, width - 1);
    const double py = left ? i.nBorderPos_L_Y : i.nBorderPos_R_Y;
    const double qx =
        left ? std::min(i.nBorderPos_B_X + 25, width - 1) : std::max(i.nBorderPos_B_X - 25, 0);
    const double qy = std::min(i.nBorderPos_B_Y + 25, height - 1);
    // p + u (sin a, cos a) = q + v (cos a, -sin a)
    const double d1x = std::sin(a), d1y = std::cos(a), d2x = std::cos(a), d2y = -std::sin(a);
    const double det = d1x * -d2y - (-d2x) * d1y;
    const double u = ((qx - px) * -d2y - (-d2x) * (qy - py)) / det;
    const auto y = static_cast<int>(py + u * d1y);
    return y > height ? y - height + 2 : 0;
}

TEST(CdcFindBottomCorner, RequestLinesOnlyFromOneAndAHalfDegrees)
{
    const int width = 2400, height = 3000;
    CDCInfo i{};
    i.nBorderPos_L_X = 200;
    i.nBorderPos_L_Y = 1500;
    i.nBorderPos_R_X = 2200;
    i.nBorderPos_R_Y = 1500;
    i.nBorderPos_B_X = 1200;
    i.nBorderPos_B_Y = 2950;
    struct Case {
        double angle;
        bool some;
    } cases[] = {{1.49, false}, {-1.49, false}, {1.5, true},  {-1.5, true},
                 {3.0, true},   {-3.0, true},   {10.0, true}, {-10.0, true}};
    for (const Case& c : cases) {
        int requests = -1;
        cdcFindBottomCorner(&i, c.angle, &requests, width, height);
        if (!c.some) {
            EXPECT_EQ(requests, 0) << c.angle;
            continue;
        }
        EXPECT_GT(requests, 0) << c.angle;
        EXPECT_NEAR(requests, CornerRequests(i, c.angle, width, height), 1) << c.angle;
    }
    // A corner well inside the strip asks for nothing.
    i.nBorderPos_B_Y = 2000;
    int requests = -1;
    cdcFindBottomCorner(&i, 3.0, &requests, width, height);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(CornerRequests(i, 3.0, width, height), 0);
}

TEST(CdcCropDeskew, RearDeskewReferringToTheFrontTakesTheNegatedFrontAngleOnce)
{
    int requests = 0;
    const qtxtest::ScannerPage frontPage = qtxtest::MakeScannerPage(SmallPage(3.0));
    const qtxtest::ScannerPage rearPage = qtxtest::MakeScannerPage(SmallPage(1.0));
    CorePage front(frontPage.image, kDpi);
    front.info.DoDeskewReferFront = 1;
    ASSERT_EQ(front.Run(&requests, CoreFlags{}), CDC_SUCCESS);
    front.info.nLastSideRear = 0;
    EXPECT_NEAR(front.info.dAngleLast[0], 3.0, 0.1 + 1e-9);
    EXPECT_EQ(front.info.nHasFrontAngle, 1);

    CorePage rear(rearPage.image, kDpi);
    CarryKept(front.info, rear.info);
    rear.info.DoDeskewReferFront = 1;
    CoreFlags rearSide;
    rearSide.side = 1;
    ASSERT_EQ(rear.Run(&requests, rearSide), CDC_SUCCESS);
    rear.info.nLastSideRear = 1;
    EXPECT_EQ(rear.info.dAngleLast[1], -front.info.dAngleLast[0]);
    EXPECT_EQ(rear.info.nHasFrontAngle, 0);

    CorePage nextRear(rearPage.image, kDpi);
    CarryKept(rear.info, nextRear.info);
    nextRear.info.DoDeskewReferFront = 1;
    ASSERT_EQ(nextRear.Run(&requests, rearSide), CDC_SUCCESS);
    EXPECT_NEAR(nextRear.info.dAngleLast[1], 1.0, 0.1 + 1e-9) << "its own angle";
}

TEST(CdcCropDeskew, RearCropReferringToTheFrontTakesTheMirroredFrontBorderAndShift)
{
    // At 150 dpi: the shift is in source lines, 1.5 a sample line.
    const double angle = 2.0, dpi = 150.0;
    qtxtest::ScannerPageSpec frontSpec = SmallPage(angle);
    frontSpec.xDpi = frontSpec.yDpi = dpi;
    const qtxtest::ScannerPage frontPage = qtxtest::MakeScannerPage(frontSpec);
    // The rear is the front seen from behind, 0.1 inch (15 lines) lower.
    qtxtest::ScannerPageSpec rearSpec = SmallPage(-angle);
    rearSpec.xDpi = rearSpec.yDpi = dpi;
    rearSpec.docCentreYInch += 0.1;
    const qtxtest::ScannerPage rearPage = qtxtest::MakeScannerPage(rearSpec);

    int requests = -1;
    CorePage front(frontPage.image, dpi);
    front.info.DoCropReferFront = 1;
    ASSERT_EQ(front.Run(&requests), CDC_SUCCESS);
    front.info.nLastSideRear = 0;
    const CDCInfo& f = front.info;
    const int32_t kept[8] = {f.nBorderPos_T_X, f.nBorderPos_L_X, f.nBorderPos_R_X,
                             f.nBorderPos_B_X, f.nBorderPos_T_Y, f.nBorderPos_L_Y,
                             f.nBorderPos_R_Y, f.nBorderPos_B_Y};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(f.nFrontBorderPos[k], kept[k]) << k;
    EXPECT_EQ(f.nFrontRequestHeight, requests);
    EXPECT_EQ(f.dFrontBottomGap, f.dBottomGap);

    CorePage rear(rearPage.image, dpi);
    CarryKept(front.info, rear.info);
    rear.info.nFrontRequestHeight = 40;  // as if the front's corner ran on
    rear.info.DoCropReferFront = 1;
    CoreFlags rearSide;
    rearSide.side = 1;
    ASSERT_EQ(rear.Run(&requests, rearSide), CDC_SUCCESS);
    const CDCInfo& r = rear.info;
    const int width = rear.SourceWidth();
    const int dx = r.nBorderPos_T_X - (width - f.nBorderPos_T_X);
    const int dy = r.nBorderPos_T_Y - f.nBorderPos_T_Y;
    EXPECT_EQ(r.nBorderPos_L_X - (width - f.nBorderPos_R_X), dx);
    EXPECT_EQ(r.nBorderPos_R_X - (width - f.nBorderPos_L_X), dx);
    EXPECT_EQ(r.nBorderPos_B_X - (width - f.nBorderPos_B_X), dx);
    EXPECT_EQ(r.nBorderPos_L_Y - f.nBorderPos_R_Y, dy);
    EXPECT_EQ(r.nBorderPos_R_Y - f.nBorderPos_L_Y, dy);
    EXPECT_EQ(r.nBorderPos_B_Y - f.nBorderPos_B_Y, dy);
    // The rear's own top and left points are taken as searched, the
    // front's kept border after its 0.02-inch trims: 3 source pixels less.
    EXPECT_NEAR(dx, -3, 4);
    EXPECT_NEAR(dy, 15 - 3, 4) << "the rear lies 0.1 inch lower";
    EXPECT_EQ(requests, 40 + dy) << "the front's request lines and the shift, both source lines";
    EXPECT_DOUBLE_EQ(r.dBottomGap, f.dBottomGap - dy / (1.5 * 100));
    EXPECT_EQ(r.nNeedReset[1], 0);
    EXPECT_NEAR(r.dAngleLast[1], -angle, 0.1 + 1e-9) << "the rear measures its own skew";
}

TEST(CdcCropDeskew, RearLyingHigherThanItsFrontAsksForNoNegativeLines)
{
    // The rear 0.1 inch (15 lines at 150 dpi) higher than the front: the
    // shift is negative and would take the front's request below zero.
    const double dpi = 150.0;
    qtxtest::ScannerPageSpec frontSpec = SmallPage(2.0);
    frontSpec.xDpi = frontSpec.yDpi = dpi;
    qtxtest::ScannerPageSpec rearSpec = SmallPage(-2.0);
    rearSpec.xDpi = rearSpec.yDpi = dpi;
    rearSpec.docCentreYInch -= 0.1;
    const qtxtest::ScannerPage frontPage = qtxtest::MakeScannerPage(frontSpec);
    const qtxtest::ScannerPage rearPage = qtxtest::MakeScannerPage(rearSpec);

    for (const int frontRequest : {0, 5, 40}) {
        int requests = -1;
        CorePage front(frontPage.image, dpi);
        front.info.DoCropReferFront = 1;
        ASSERT_EQ(front.Run(&requests), CDC_SUCCESS);
        front.info.nLastSideRear = 0;

        CorePage rear(rearPage.image, dpi);
        CarryKept(front.info, rear.info);
        rear.info.nFrontRequestHeight = frontRequest;
        rear.info.DoCropReferFront = 1;
        CoreFlags rearSide;
        rearSide.side = 1;
        ASSERT_EQ(rear.Run(&requests, rearSide), CDC_SUCCESS);
        const int dy = rear.info.nBorderPos_T_Y - front.info.nBorderPos_T_Y;
        ASSERT_LT(dy, -5) << "the rear lies higher";
        EXPECT_EQ(requests, std::max(0, frontRequest + dy)) << "front request " << frontRequest;
    }
}

// Sides of a sheet in its own frame.
enum class InkSide { Top, Left, Right, Bottom };

const char* InkSideName(InkSide side)
{
    switch (side) {
    case InkSide::Top:
        return "top";
    case InkSide::Left:
        return "left";
    case InkSide::Right:
        return "right";
    case InkSide::Bottom:
        return "bottom";
    }
    return "?";
}

// A dark bar 0.04 inch thick and a quarter of the side long, centred on
// the side's middle, parallel to it and `depthInch` inside it (negative:
// outside, on the backing), laid over the page with the sheet's turn.
void DrawBarBySide(qtxtest::ScannerPage& page, InkSide side, double depthInch)
{
    constexpr double kBarInch = 0.04;
    constexpr int kBarLevel = 40;
    const qtxtest::ScannerPageSpec& spec = page.spec;
    const double w = spec.docWidthInch, h = spec.docHeightInch;
    // Centre and size in the sheet's frame: inches from its top-left
    // corner, u to the right, v downwards.
    double u = w / 2, v = h / 2, bw = w / 4, bh = kBarInch;
    switch (side) {
    case InkSide::Top:
        v = depthInch;
        break;
    case InkSide::Bottom:
        v = h - depthInch;
        break;
    case InkSide::Left:
    case InkSide::Right:
        u = side == InkSide::Left ? depthInch : w - depthInch;
        bw = kBarInch;
        bh = h / 4;
        break;
    }
    const qtxtest::Point centre{spec.docCentreXInch, spec.docCentreYInch};
    const qtxtest::Point at = qtxtest::TurnPoint(
        qtxtest::Point{centre.x + u - w / 2, centre.y + v - h / 2}, centre, spec.angleDeg);

    const qtxtest::RawImage under = page.image;
    qtxtest::Scene scene;
    scene.width = under.width;
    scene.height = under.height;
    scene.xDpi = spec.xDpi;
    scene.yDpi = spec.yDpi;
    scene.components = under.components;
    scene.background = [&under](int x, int y) {
        return qtxtest::Grey(under.pixels[static_cast<size_t>(y) * under.width + x]);
    };
    qtxtest::SceneLayer bar;
    bar.where = qtxtest::Placement{at.x, at.y, bw, bh, spec.angleDeg};
    bar.fill = [](double, double) { return qtxtest::Grey(kBarLevel); };
    scene.layers.push_back(bar);
    page.image = qtxtest::RenderScene(scene).image;
}

// The rule for paper like the background, given a border on a sheet's
// true edges: a grey sheet (paper 235) on a backing three levels darker,
// its edges showing by a slight shadow all round, drawn at the sample
// resolution. Blank paper inside every side (no bar, or a bar on the
// backing 0.1 inch outside one side) says the border lies on the sheet's
// edges, and the found border is kept; a bar 0.1 inch inside any one side
// says it may lie on content, and the rule applies.
TEST(CdcPaperLikeBackground, InkJustInsideOneSideLetsTheRuleApply)
{
    constexpr int kBacking = 232;
    constexpr int kLumDiff = 20;  // a background's reset value
    constexpr double kBarDepthInch = 0.1;
    constexpr double kNoBar = 0.0;
    struct Row {
        InkSide side;
        double depth;  // inches inside the side; kNoBar: none drawn
    };
    std::vector<Row> rows{{InkSide::Top, kNoBar}};
    for (const InkSide side : {InkSide::Top, InkSide::Left, InkSide::Right, InkSide::Bottom})
        for (const double depth : {kBarDepthInch, -kBarDepthInch})
            rows.push_back({side, depth});
    for (const double angle : {0.0, 2.0}) {
        for (const Row& row : rows) {
            qtxtest::ScannerPageSpec spec = SmallPage(angle, 3.0, 3.5);
            spec.pageWidthInch = 4.0;
            spec.pageHeightInch = 4.6;
            spec.docCentreXInch = 2.0;
            spec.docCentreYInch = 2.3;
            spec.backgroundLevel = kBacking;
            spec.paperLevel = kBacking + 3;
            spec.shadowInch = 0.02;
            spec.shadowLevel = 220;
            spec.shadowAllRound = true;
            qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
            std::string what = "no bar";
            if (row.depth != kNoBar) {
                DrawBarBySide(page, row.side, row.depth);
                what = std::string("bar ") + (row.depth > 0 ? "inside" : "outside") + " the " +
                       InkSideName(row.side) + " side";
            }
            what += " at " + std::to_string(angle) + " deg";

            // The border on the middles of the sheet's sides.
            const qtxtest::Quad& q = page.corners;  // TL, TR, BR, BL
            const auto middle = [&q](int a, int b, int32_t& x, int32_t& y) {
                x = static_cast<int32_t>(std::lround((q[a].x + q[b].x) / 2));
                y = static_cast<int32_t>(std::lround((q[a].y + q[b].y) / 2));
            };
            CDCInfo info{};
            info.pSmpImage = page.image.pixels.data();
            info.SampleWidth = info.nSmpWidthStep = page.image.width;
            info.SampleHeight = page.image.height;
            info.SampleResolution = static_cast<int32_t>(kDpi);
            middle(0, 1, info.nBorderPos_T_X, info.nBorderPos_T_Y);
            middle(0, 3, info.nBorderPos_L_X, info.nBorderPos_L_Y);
            middle(1, 2, info.nBorderPos_R_X, info.nBorderPos_R_Y);
            middle(3, 2, info.nBorderPos_B_X, info.nBorderPos_B_Y);
            // Either edge test cannot mark a step of 3 levels.
            for (const bool edgesV : {false, true})
                EXPECT_EQ(cdcPaperLikeBackground(info, kBacking, kLumDiff, edgesV, angle),
                          row.depth > 0)
                    << what << (edgesV ? ", plain vertical test" : "")
                    << (row.depth > 0 ? ": the rule must apply" : ": the border must be kept");
        }
    }
}

// A sheet (paper 235 on a backing 232) with a dark shadow all round,
// unturned; each border point lies the searches' 0.02 inch outside the
// shadow. The band the rule looks at lies past the trim and the shadow
// the searches measured: past a shadow 0.06 inch wide they measured, and
// past one 0.04 inch wide they did not. Blank paper there says the border
// is on the sheet's edges; a bar 0.1 inch inside any one side says it may
// lie on content.
TEST(CdcBorderOnPaperEdges, TheBlankMarginLiesPastTheTrimAndTheMeasuredShadow)
{
    constexpr int kTrimPx = 2;
    constexpr int kPaper = 235;
    constexpr double kBarDepthInch = 0.1;
    struct Shadow {
        int width;  // pixels
        bool measured;
    };
    struct Row {
        const char* ink;
        InkSide side;
        bool bar;
    };
    std::vector<Row> rows{{"no bar", InkSide::Top, false}};
    for (const InkSide side : {InkSide::Top, InkSide::Left, InkSide::Right, InkSide::Bottom})
        rows.push_back({InkSideName(side), side, true});
    for (const Shadow& shadow : {Shadow{6, true}, Shadow{4, false}}) {
        qtxtest::ScannerPageSpec spec = SmallPage(0.0);
        spec.backgroundLevel = 232;
        spec.paperLevel = kPaper;
        spec.shadowInch = shadow.width / kDpi;
        spec.shadowLevel = 150;
        spec.shadowAllRound = true;
        const qtxtest::ScannerPage sheet = qtxtest::MakeScannerPage(spec);
        // Paper columns left .. right - 1 and rows top .. bottom - 1.
        const int left = static_cast<int>(std::lround(sheet.corners[0].x));
        const int top = static_cast<int>(std::lround(sheet.corners[0].y));
        const int right = static_cast<int>(std::lround(sheet.corners[2].x));
        const int bottom = static_cast<int>(std::lround(sheet.corners[2].y));
        const int32_t width = shadow.measured ? -shadow.width : 0;
        const int32_t shadows[4] = {width, width, width, width};
        const std::string what = "shadow " + std::to_string(shadow.width) + " px" +
                                 (shadow.measured ? " measured, " : " not measured, ");
        for (const Row& row : rows) {
            qtxtest::ScannerPage page = sheet;
            if (row.bar)
                DrawBarBySide(page, row.side, kBarDepthInch);
            CDCInfo info{};
            info.pSmpImage = page.image.pixels.data();
            info.SampleWidth = info.nSmpWidthStep = page.image.width;
            info.SampleHeight = page.image.height;
            info.SampleResolution = static_cast<int32_t>(kDpi);
            const int out = shadow.width + kTrimPx;
            info.nBorderPos_T_X = (left + right) / 2;
            info.nBorderPos_T_Y = top - out;
            info.nBorderPos_L_X = left - out;
            info.nBorderPos_L_Y = (top + bottom) / 2;
            info.nBorderPos_R_X = right - 1 + out;
            info.nBorderPos_R_Y = (top + bottom) / 2;
            info.nBorderPos_B_X = (left + right) / 2;
            info.nBorderPos_B_Y = bottom - 1 + out;
            EXPECT_EQ(cdcBorderOnPaperEdges(info, kPaper, 0.0, shadows), !row.bar)
                << what << (row.bar ? "a bar inside the " : "") << row.ink
                << (row.bar ? " side: the rule must apply" : ": the border must be kept");
        }
    }
}

class CdcCropDeskewLog : public DebugFolderTest {};

TEST_F(CdcCropDeskewLog, TooSmallDocumentKeepsThePreprocessingBoxWhereItIsSmall)
{
    nDebugLevel = 0x80000001u;
    // A drawn map: a document 3 inches wide whose top and bottom edges lie
    // half an inch apart (rows 20 and 70); its sides are 3-pixel edges.
    croptest::BorderScene s(400, 100);
    for (int x = 49; x <= 351; ++x)
        s.Edge(x, 20) = s.Edge(x, 70) = kCdcEdgeStrong;
    for (int y = 20; y <= 70; ++y)
        for (int d = 0; d < 3; ++d)
            s.Edge(49 + d, y) = s.Edge(349 + d, y) = kCdcEdgeStrong;
    s.SetBox(45, 15, 355, 90);
    s.info.fScaleX = s.info.fScaleY = 1.0f;
    s.info.DoCrop = s.info.DoDeskew = 1;
    s.info.dAngleLast[0] = 4.0;
    int requests = -1;
    EXPECT_EQ(cdcCropDeskew(1, 200, 0, 1, 1, 1, 0, 0, 1, &s.info, &requests, 400, 100, 0.08),
              CDC_WARNING);
    const CDCInfo& i = s.info;
    EXPECT_EQ(i.nNeedReset[0], 1);
    EXPECT_EQ(i.dAngleLast[0], 0.0);
    EXPECT_EQ(requests, 0);
    ExpectTopBottomBox(i, Box{200, 15, 45, 50, 355, 50, 200, 90});
    // The sides are wide enough and stay as found: on the drawn edges
    // (columns 49 to 51 and 349 to 351) or up to 4 pixels further in
    // (0.02-inch trim, inset), not at the box's 45 and 355.
    EXPECT_GE(i.nBorderPos_L_X, 49);
    EXPECT_LE(i.nBorderPos_L_X, 51 + 4);
    EXPECT_GE(i.nBorderPos_R_X, 349 - 4);
    EXPECT_LE(i.nBorderPos_R_X, 351);
    EXPECT_NE(Text("DebugLog.Log").find("Warning!! Too small document."), std::string::npos);
}

// Edge cleaning before the bottom search. An 8.5-inch strip (W = 850)
// whose 6 x 4 inch document ends 0.55 inch above the strip end (the gap
// lies below it); the test
// adds a stray edge run left and right of the document in its lower part
// and the next document's top edge 5 lines above the strip end.
struct CleaningScene {
    qtxtest::ScannerPage page;
    std::unique_ptr<CorePage> core;
    std::vector<std::pair<int, int>> leftStray, rightStray, bottomStray;

    explicit CleaningScene(double angle)
    {
        qtxtest::ScannerPageSpec spec;
        spec.xDpi = spec.yDpi = kDpi;
        spec.pageWidthInch = 8.5;
        spec.docWidthInch = 6.0;
        spec.docHeightInch = 4.0;
        spec.docCentreXInch = 4.25;
        spec.docCentreYInch = 2.75;
        const double a = std::abs(angle) * M_PI / 180;
        spec.pageHeightInch = 2.75 + 2.0 * std::cos(a) + 3.0 * std::sin(a) + 0.55;
        spec.angleDeg = angle;
        spec.content = false;
        page = qtxtest::MakeScannerPage(spec);
        core = std::make_unique<CorePage>(page.image, kDpi);
        const int H = core->info.SampleHeight, W = core->info.SampleWidth;
        // Stray runs 8 pixels outside the side edges, 10 rows in the lower third.
        const qtxtest::Point& bl = page.corners[3];
        const qtxtest::Point& tl = page.corners[0];
        const qtxtest::Point& br = page.corners[2];
        const qtxtest::Point& tr = page.corners[1];
        for (int k = 0; k < 10; ++k) {
            const double y = tl.y + (bl.y - tl.y) * 0.8 + k;
            const double xl = tl.x + (bl.x - tl.x) * (y - tl.y) / (bl.y - tl.y);
            leftStray.push_back({static_cast<int>(xl) - 8, static_cast<int>(y)});
            const double yr = tr.y + (br.y - tr.y) * 0.8 + k;
            const double xr = tr.x + (br.x - tr.x) * (yr - tr.y) / (br.y - tr.y);
            rightStray.push_back({static_cast<int>(xr) + 8, static_cast<int>(yr)});
        }
        for (int x = 0; x < W; ++x)
            bottomStray.push_back({x, H - 5});
        for (auto* list : {&leftStray, &rightStray, &bottomStray})
            for (const auto& [x, y] : *list)
                core->Edge(x, y) = kCdcEdgeStrong;
    }

    int Cleared(const std::vector<std::pair<int, int>>& list) const
    {
        int n = 0;
        for (const auto& [x, y] : list)
            n += core->Edge(x, y) == 0;
        return n;
    }

    // Whether a sample pixel lies inside the document by more than `margin`.
    bool InsideDocument(int x, int y, double margin) const
    {
        const qtxtest::Quad q = croptest::InsetDocument(page, margin, margin);
        // Inside a clockwise convex quad: on the inner side of every edge.
        for (int k = 0; k < 4; ++k) {
            const qtxtest::Point a = q[k], b = q[(k + 1) % 4];
            if ((b.x - a.x) * (y + 0.5 - a.y) - (b.y - a.y) * (x + 0.5 - a.x) < 0)
                return false;
        }
        return true;
    }
};

TEST(CdcCropDeskew, EdgeCleaningBeforeTheBottomSearch)
{
    struct Case {
        double angle, gap;
        int pageMode;
        bool left, right, bottom;  // stray runs removed
    } cases[] = {
        {3.0, 0.08, 0, false, false, false},  // what every caller passes
        {3.0, 0.2, 0, false, false, false},   // at most 0.2 inch: nothing
        {3.0, 0.0, 1, false, false, false},   // page mode
        {3.0, 0.5, 0, true, false, true},     // beyond the 1-degree limit
        {-3.0, 0.5, 0, false, true, true},
        {0.5, 0.5, 0, false, false, true},  // within it: the bottom only
    };
    for (const Case& c : cases) {
        CleaningScene s(c.angle);
        const std::vector<uint8_t> before = s.core->EdgeMapCopy();
        int requests = -1;
        CoreFlags flags;
        flags.gap = c.gap;
        flags.pageMode = c.pageMode;
        s.core->Run(&requests, flags);
        const std::string what = std::to_string(c.angle) + " gap " + std::to_string(c.gap);
        if (!c.left && !c.right && !c.bottom) {
            EXPECT_EQ(s.core->EdgeMapCopy(), before) << what;
            continue;
        }
        EXPECT_EQ(s.Cleared(s.leftStray), c.left ? 10 : 0) << what;
        EXPECT_EQ(s.Cleared(s.rightStray), c.right ? 10 : 0) << what;
        EXPECT_EQ(s.Cleared(s.bottomStray), c.bottom ? int(s.bottomStray.size()) : 0) << what;
        // The document's own edges are all kept.
        const CDCInfo& i = s.core->info;
        int lost = 0;
        for (int y = 0; y < i.SampleHeight; ++y)
            for (int x = 0; x < i.SampleWidth; ++x)
                lost += s.core->Edge(x, y) == 0 &&
                        before[static_cast<size_t>(y + kCdcEdgeMargin) * i.nEdgeWidthStep + x +
                               kCdcEdgeMargin] != 0 &&
                        s.InsideDocument(x, y, -3.0);
        EXPECT_EQ(lost, 0) << what;
    }
}

class CdcCropDeskewAllocation : public FailingAllocator {};

TEST_F(CdcCropDeskewAllocation, EveryFailureTakesTheBoxAndCarrierModeKeepsTheMap)
{
    const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(SmallPage(3.0));
    for (const int carrier : {0, 1}) {
        CoreFlags flags;
        flags.carrier = carrier;
        flags.gap = 0.5;  // the edge cleaning writes into the map
        int requests = -1;
        int made = 0;
        // The next document's top edge at the strip end, for the cleaning.
        const auto addStray = [](CorePage& core) {
            for (int x = 0; x < core.info.SampleWidth; ++x)
                core.Edge(x, core.info.SampleHeight - 5) = kCdcEdgeStrong;
        };
        {
            CorePage core(page.image, kDpi);
            addStray(core);
            const std::vector<uint8_t> before = core.EdgeMapCopy();
            const int start = Allocations();
            ASSERT_EQ(core.Run(&requests, flags), CDC_SUCCESS);
            made = Allocations() - start;
            EXPECT_EQ(core.EdgeMapCopy() == before, carrier != 0)
                << "only carrier mode puts the map back";
        }
        // Every request of the call fails once. The skew's point store
        // failing only leaves the skew unmeasured; the others fail the call.
        int failures = 0;
        for (int n = 1; n <= made; ++n) {
            CorePage core(page.image, kDpi);
            addStray(core);
            const std::vector<uint8_t> before = core.EdgeMapCopy();
            const size_t live = LiveBlocks();
            FailAllocation(n);
            const int result = core.Run(&requests, flags);
            FailAllocation(0);
            EXPECT_EQ(LiveBlocks(), live) << n;
            if (carrier != 0) {
                EXPECT_EQ(core.EdgeMapCopy(), before) << "request " << n;
            }
            if (result != CDC_NO_MEMORY) {
                EXPECT_EQ(result, CDC_SUCCESS) << n;
                continue;
            }
            ++failures;
            const CDCInfo& i = core.info;
            EXPECT_EQ(i.nNeedReset[0], 1) << n;
            EXPECT_EQ(i.dAngleLast[0], 0.0) << n;
            EXPECT_EQ(requests, 0) << n;
            const Box box = PreprocessingBox(i, core.SourceWidth(), core.SourceHeight());
            ExpectSidesBox(i, box);
            ExpectTopBottomBox(i, box);
        }
        // The carrier copy, the profiles and a block in each search.
        EXPECT_GE(failures, carrier != 0 ? 6 : 5) << "carrier " << carrier;
    }
}

}  // namespace
