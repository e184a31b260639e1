// Background switching: rectangle switching against a drawn tilted
// document, line-pair switching on a 60/200 line-pairs background with the
// sample and edge map built as the analysis builds them (also below the
// strip, over the request lines), the 75-dpi neighbour step, and the sample
// extension's own results.
#include "AllocatorHooks.h"
#include "OutputScene.h"
#include "crop/records/CdcCarrierSheet.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcEdges.h"
#include "crop/strip/CdcResize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using croptest::Marker;
using croptest::OutputScene;
using croptest::Strip;

constexpr int kPaper = 240;
constexpr int kPairDark = 60;
constexpr int kPairLight = 200;

// Background switching over the whole strip and its request lines.
struct SwitchScene : OutputScene {
    SwitchScene(Strip s, int dpi) : OutputScene(std::move(s), dpi) { switchBackground = true; }

    int Render()
    {
        WholeWindow();
        return OutputScene::Render();
    }
};

// A document turned by theta about its top-left corner (ox, oy): where a
// source point lies along its top edge (a) and its left edge (b).
struct TiltedDocument {
    double ox, oy, width, height, theta;

    void Coordinates(double x, double y, double* a, double* b) const
    {
        const double radians = theta * std::acos(-1.0) / 180;
        const double c = std::cos(radians), s = std::sin(radians);
        *a = (x - ox) * c - (y - oy) * s;
        *b = (x - ox) * s + (y - oy) * c;
    }
    // 1 inside, -1 outside, 0 within a pixel of the edge.
    int Side(double x, double y) const
    {
        double a = 0, b = 0;
        Coordinates(x, y, &a, &b);
        if (a > 1 && a < width - 1 && b > 1 && b < height - 1)
            return 1;
        if (a < -1 || a > width + 1 || b < -1 || b > height + 1)
            return -1;
        return 0;
    }
};

TEST(CdcOutputImageWithBgSwitch, RectangleSwitchingPaintsAllOutsideTheDeskewedDocument)
{
    const TiltedDocument truth{30, 25, 60, 45, 6.0};
    for (int bytes : {1, 3}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes");
        SwitchScene scene(Strip(120, 100, bytes,
                                [&](int x, int y, int c) {
                                    return truth.Side(x, y) >= 0 ? Marker(x, y, c) : uint8_t{80};
                                }),
                          100);
        scene.doc = {60, 45, 6.0, 30, 25};
        ASSERT_EQ(scene.Render(), CDC_SUCCESS);
        int inside = 0, outside = 0;
        for (int y = 0; y < scene.strip.lines; ++y)
            for (int x = 0; x < scene.strip.width; ++x) {
                const int side = truth.Side(x, y);
                if (side < 0) {
                    ASSERT_TRUE(scene.IsFill(x, y)) << x << "," << y;
                    ++outside;
                }
                for (int c = 0; side > 0 && c < bytes; ++c)
                    ASSERT_EQ(scene.Out(x, y)[c], Marker(x, y, c)) << x << "," << y;
                inside += side > 0;
            }
        EXPECT_GT(inside, 2000);
        EXPECT_GT(outside, 6000);
    }
}

// Line-pairs background (even columns dark, odd light) with a paper
// rectangle [x0, x1) x [y0, y1) that may reach into the request lines.
struct PairsPicture {
    int x0, x1, y0, y1;

    uint8_t operator()(int x, int y, int) const
    {
        if (x >= x0 && x < x1 && y >= y0 && y < y1)
            return kPaper;
        return static_cast<uint8_t>(x % 2 == 0 ? kPairDark : kPairLight);
    }
};

// The side's line-pairs profile and the strip's sample and edge map,
// built as the analysis builds them.
struct PairsAnalysis {
    std::vector<int32_t> profile;  // measured copy, then the working copy
    std::vector<int32_t> sampleBg, sampleComBg;
    std::vector<uint8_t> sample, edge;

    void Build(SwitchScene& s, int spareLines)
    {
        const Strip& strip = s.strip;
        profile.resize(2 * static_cast<size_t>(strip.width));
        for (int x = 0; x < strip.width; ++x)
            profile[x] = profile[strip.width + x] = x % 2 == 0 ? kPairDark : kPairLight;
        s.bg.pBgLine[0] = profile.data();
        s.bg.pBgLineCopy[0] = profile.data() + strip.width;
        s.bg.nBgLineSize[0] = strip.width;
        s.bg.IsLinePair[0] = 1;
        s.bg.nIsBgReady[0] = 1;
        s.bg.DoUseBackgroundLum = 1;
        s.bg.backgroundVal[0] = 130;
        s.bg.backgroundValL[0] = s.bg.backgroundValR[0] = 130;
        s.bg.BackgroundLumDiff[0] = 20;
        s.bg.BackgroundLumVDiff[0] = 20;

        CDCInfo& info = s.info;
        info.fScaleX = info.fScaleY = static_cast<float>(s.in.XResolution / 100.0);
        info.SampleResolution = 100;
        ASSERT_EQ(cdcGetResizeInfo(strip.width, strip.lines, 0, &info.SampleWidth,
                                   &info.SampleHeight, nullptr, info.fScaleX, info.fScaleY),
                  CDC_SUCCESS);
        const int W = info.SampleWidth, H = info.SampleHeight;
        info.SmpHeightExtra = spareLines;
        info.nSmpWidthStep = W + 2;
        info.nEdgeWidthStep = W + 2 * kCdcEdgeMargin;
        sample.assign(static_cast<size_t>(info.nSmpWidthStep) * (H + spareLines), 0);
        edge.assign(
            static_cast<size_t>(info.nEdgeWidthStep) * (H + spareLines + 2 * kCdcEdgeMargin), 0);
        sampleBg.assign(W, 0);
        sampleComBg.assign(W, 0);
        info.pSmpImage = sample.data();
        info.pEdgeOrigin = edge.data() + kCdcEdgeMargin * info.nEdgeWidthStep + kCdcEdgeMargin;
        info.pnSmpLineBg = sampleBg.data();
        info.pnSmpLineComBg = sampleComBg.data();
        ASSERT_EQ(cdcResizeFromTwoInputs(0, nullptr, strip.data(), nullptr, info.pSmpImage, nullptr,
                                         1, s.bg.pBgLine[0], info.pnSmpLineBg, s.bg.pBgLineCopy[0],
                                         info.pnSmpLineComBg, strip.Bits(), strip.width, 0,
                                         strip.lines, strip.step, W, H, info.nSmpWidthStep, 100,
                                         info.fScaleX, info.fScaleY),
                  CDC_SUCCESS);
        ASSERT_EQ(cdcGetDocEdges(1, 0, 0, 0, info.pSmpImage, W, H, info.nSmpWidthStep,
                                 info.pEdgeOrigin, W, H, info.nEdgeWidthStep, 1, 130, 20, 20, 130,
                                 130, 1, info.pnSmpLineBg, info.pnSmpLineComBg),
                  CDC_SUCCESS);
    }

    uint8_t Edge(const CDCInfo& info, int x, int y) const
    {
        return info.pEdgeOrigin[static_cast<ptrdiff_t>(y) * info.nEdgeWidthStep + x];
    }
};

// The paper is kept exactly; the background beside it (left and right, any
// distance) and more than `band` lines above or below it is replaced. The
// band is where the edge map marks the paper's top and bottom steps, which
// also reach the sample column beside the paper.
void ExpectPaperKeptBackgroundReplaced(const SwitchScene& s, const PairsPicture& p, int band)
{
    const int bottom = std::min(p.y1, s.out.OutHeight);
    int paper = 0, replaced = 0, beside = 0;
    for (int y = 0; y < s.out.OutHeight; ++y)
        for (int x = 0; x < s.out.OutWidth; ++x) {
            const bool onPaper = y >= p.y0 && y < p.y1 && x >= p.x0 && x < p.x1;
            const bool besidePaper = y >= p.y0 + band && y < bottom - band;
            if (onPaper) {
                ASSERT_TRUE(s.Is(x, y, kPaper)) << "paper at " << x << "," << y;
                ++paper;
            } else if (besidePaper || y < p.y0 - band || y >= p.y1 + band) {
                ASSERT_TRUE(s.IsFill(x, y)) << "background at " << x << "," << y;
                ++replaced;
                beside += besidePaper && (x == p.x0 - 1 || x == p.x1);
            }
        }
    EXPECT_GT(paper, 1000);
    EXPECT_GT(replaced, 1000);
    EXPECT_EQ(beside, 2 * (bottom - band - (p.y0 + band)));
}

TEST(CdcOutputImageWithBgSwitch, LinePairSwitchingReplacesTheBackgroundBesideTheDocument)
{
    // 300 dpi: neighbours 2 pixels apart, 15 each way; sample rows are 3
    // lines, so the paper's top and bottom steps keep a band of 2 rows
    const PairsPicture picture{60, 180, 30, 120};
    for (int bytes : {1, 3}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes");
        SwitchScene scene(Strip(240, 150, bytes, picture), 300);
        PairsAnalysis analysis;
        analysis.Build(scene, 40);
        ASSERT_EQ(scene.Render(), CDC_SUCCESS);
        ExpectPaperKeptBackgroundReplaced(scene, picture, 6);
        EXPECT_EQ(scene.info.SampleHeight, 50);
    }
}

TEST(CdcOutputImageWithBgSwitch, SampleIsCarriedOnOverTheRequestLines)
{
    // The paper ends 15 lines into 30 request lines. With 40 spare sample
    // lines all request lines get sample rows and edge points; with 4 the
    // lines below are told by their luminance against the profile. Both
    // replace the same background.
    const PairsPicture picture{60, 180, 30, 165};
    for (int spare : {40, 4}) {
        SCOPED_TRACE(testing::Message() << spare << " spare sample lines");
        SwitchScene scene(Strip(240, 150, 1, picture), 300);
        scene.Request(30, picture);
        PairsAnalysis analysis;
        analysis.Build(scene, spare);
        scene.info.nLastImageBottomPos[0] = 40;
        ASSERT_EQ(scene.Render(), CDC_SUCCESS);
        ExpectPaperKeptBackgroundReplaced(scene, picture, 6);
        const int added = spare == 40 ? 10 : 4;
        EXPECT_EQ(scene.info.SampleHeight, 50 + added);
        EXPECT_EQ(scene.info.SmpHeightExtra, spare - added);
        EXPECT_EQ(scene.info.nLastImageBottomPos[0], 10);
        // the first added row samples request lines 0 and 1: paper on
        // sample columns 20 to 59, the line pairs elsewhere; its edge points
        // mark the paper only
        const CDCInfo& info = scene.info;
        for (int x = 0; x < info.SampleWidth; ++x) {
            const bool onPaper = x >= 20 && x < 60;
            const int expected = onPaper ? kPaper : x % 2 == 0 ? kPairDark : kPairLight;
            EXPECT_EQ(info.pSmpImage[50 * info.nSmpWidthStep + x], expected) << x;
            EXPECT_EQ(analysis.Edge(info, x, 51) != 0, onPaper) << x;
        }
        scene.in.pTopImageNext[0] = nullptr;
    }
}

TEST(CdcOutputImageWithBgSwitch, SeventyFiveDpiStripFinishes)
{
    // the neighbour step 0.006 inch rounds to 0 at 75 dpi and is taken as 1
    const PairsPicture picture{20, 70, 15, 50};
    SwitchScene scene(Strip(90, 60, 1, picture), 75);
    PairsAnalysis analysis;
    analysis.Build(scene, 10);
    ASSERT_EQ(scene.Render(), CDC_SUCCESS);
    // away from the paper's edges by a sample pixel
    int paper = 0, replaced = 0;
    for (int y = 0; y < scene.out.OutHeight; ++y)
        for (int x = 0; x < scene.out.OutWidth; ++x) {
            const bool inRows = y >= picture.y0 + 2 && y < picture.y1 - 2;
            if (inRows && x >= picture.x0 + 2 && x < picture.x1 - 2) {
                ASSERT_TRUE(scene.Is(x, y, kPaper)) << x << "," << y;
                ++paper;
            }
            if ((inRows && (x < picture.x0 - 2 || x >= picture.x1 + 2)) || y < picture.y0 - 4 ||
                y >= picture.y1 + 4) {
                ASSERT_TRUE(scene.IsFill(x, y)) << x << "," << y;
                ++replaced;
            }
        }
    EXPECT_GT(paper, 1000);
    EXPECT_GT(replaced, 1000);
}

// The carrier-sheet path, or an edge map whose line step is shorter than
// the sample, takes rectangle switching even on a line-pairs background:
// with every sample pixel marked as document, only the rectangle paints.
TEST(CdcOutputImageWithBgSwitch, RectangleSwitchingWhereLinePairsCannotServe)
{
    const struct {
        const char* what;
        int carrier;
        int edgeStepShort;
        bool rectangle;
    } cases[] = {{"line pairs", 0, 0, false},
                 {"carrier sheet", 1, 0, true},
                 {"short edge step", 0, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SwitchScene scene(Strip(60, 60, 1, Marker), 100);
        PairsAnalysis analysis;
        analysis.Build(scene, 0);
        std::fill(analysis.edge.begin(), analysis.edge.end(), uint8_t{0x40});
        scene.info.nEdgeWidthStep -= c.edgeStepShort * (scene.info.nEdgeWidthStep - 1);
        scene.doc = {20, 20, 0.0, 10, 10};
        csImageInfo.IsCarrierSheet = c.carrier;
        ASSERT_EQ(scene.Render(), CDC_SUCCESS);
        csImageInfo.IsCarrierSheet = 0;
        EXPECT_EQ(scene.IsFill(5, 5), c.rectangle);
        EXPECT_EQ(scene.Out(20, 20)[0], Marker(20, 20, 0));
    }
}

class CdcSampleExtensionFailure : public FailingAllocator {};

// A failed sample extension leaves the sample as it was and becomes the
// call's result; the output is rendered all the same. Request lines too
// few for one sample line are no failure.
TEST_F(CdcSampleExtensionFailure, ChangesOnlyTheResult)
{
    const PairsPicture picture{60, 180, 30, 165};
    const struct {
        const char* what;
        int requestLines;
        int result;
        std::function<void(SwitchScene&)> spoil;
    } cases[] = {
        {"no sample image", 30, CDC_BAD_PARAMETER,
         [](SwitchScene& s) { s.info.pSmpImage = nullptr; }},
        {"no memory", 30, CDC_NO_MEMORY, [this](SwitchScene&) { FailAllocation(1); }},
        {"two request lines", 2, CDC_SUCCESS, [](SwitchScene&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SwitchScene scene(Strip(240, 150, 1, picture), 300);
        scene.Request(c.requestLines, picture);
        PairsAnalysis analysis;
        analysis.Build(scene, 40);
        c.spoil(scene);
        EXPECT_EQ(scene.Render(), c.result);
        FailAllocation(0);
        EXPECT_EQ(scene.info.SampleHeight, 50);
        EXPECT_EQ(scene.info.SmpHeightExtra, 40);
        EXPECT_EQ(scene.info.nNeedReset[0], 0);
        ExpectPaperKeptBackgroundReplaced(scene, picture, 6);
        EXPECT_EQ(LiveBlocks(), 0u);
        scene.in.pTopImageNext[0] = nullptr;
    }
}

}  // namespace
