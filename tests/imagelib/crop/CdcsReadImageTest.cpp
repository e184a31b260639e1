// The carrier-sheet readers. The merged reader on held sides set up as the
// rear side's analysis leaves them: the drawing, the sides given back, the
// refusals. The side reader on drawn pages analysed on the carrier set and
// on strips handed through. The normal record set is selected after every
// call.
#include "AllocatorHooks.h"
#include "CarrierSides.h"
#include "CropTestSupport.h"
#include "DebugFixture.h"
#include "EngineCalls.h"

#include "crop/CdcPipeline.h"
#include "crop/carrier/CdcsMergeLayout.h"
#include "crop/carrier/CdcsReadImage.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using croptest::MergeModel;
using croptest::Picture;
using croptest::PositionPicture;

constexpr uint8_t kReadUnwritten = 0x5A;

// A held side in a block of the library's allocator, as the pipeline
// keeps it: the margin trimmed off around the picture.
void Hold(CSImage& side, const Picture& p, int mx, int my)
{
    cdcsResetImage(&side);
    const int step = (p.w + 2 * mx) * p.b;
    const auto size = static_cast<uint32_t>(step * (p.h + 2 * my));
    side.pBlock = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0));
    ASSERT_NE(side.pBlock, nullptr);
    std::memset(side.pBlock, 0xEE, size);
    side.pData = side.pBlock + my * step + mx * p.b;
    for (int y = 0; y < p.h; ++y)
        std::memcpy(side.pData + y * step, p.At(0, y), static_cast<size_t>(p.w * p.b));
    side.lWidth = p.w;
    side.lHeight = p.h;
    side.lBytesPerLine = step;
    side.nIsReady = 1;
}

class CdcsReadMerged : public FailingAllocator {
protected:
    const Picture front = PositionPicture(9, 5, 3, 0xA1);
    const Picture rear = PositionPicture(6, 7, 3, 0xB2);

    void SetUp() override
    {
        FailingAllocator::SetUp();
        csImageInfo = CSImageInfo{};
        csImageInfo.nIsMergeMode = 1;
        csImageInfo.lBytesPerPixel = 3;
        csImageInfo.lBitsPerSample = 8;
        csImageInfo.nDoSetPaddedColor = 1;
        csImageInfo.byFillR = 1;
        csImageInfo.byFillG = 2;
        csImageInfo.byFillB = 3;
        Hold(csImageA, front, 2, 2);
        Hold(csImageB, rear, 2, 2);
    }
    void TearDown() override
    {
        cdcsResetImage(&csImageA);
        cdcsResetImage(&csImageB);
        csImageInfo = CSImageInfo{};
        csImageOut = CSOutputInfo{};
        cdcSetCarrierSheetMode(0);
        FailingAllocator::TearDown();
    }

    // The layout the rear side's analysis computes.
    void Layout(int vertical)
    {
        const bool invert = csImageInfo.IsCSInvert != 0;
        ASSERT_EQ(cdcsGetCSSize(&csImageInfo, invert ? &csImageB : &csImageA,
                                invert ? &csImageA : &csImageB, &csImageOut, vertical),
                  CDC_SUCCESS);
    }

    // Calls the reader with the carrier set selected beforehand, as a
    // caller inside the carrier path would, and checks the normal set is
    // selected afterwards.
    int Read(uint8_t* dst, int step)
    {
        cdcSetCarrierSheetMode(1);
        const int result = LFReadCDCSMergeImage(dst, step);
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        return result;
    }
};

TEST_F(CdcsReadMerged, DrawsTheSheetAndGivesBothSidesBack)
{
    for (int invert : {0, 1}) {
        SCOPED_TRACE(invert);
        if (invert == 1) {
            Hold(csImageA, front, 1, 3);
            Hold(csImageB, rear, 0, 1);
        }
        csImageInfo.IsCSInvert = invert;
        csImageInfo.nFrontRotateAngle = 90;
        csImageInfo.nMergeRotateAngle = 270;
        Layout(1);
        const CSOutputInfo layout = csImageOut;
        const int step = layout.nWidth * 3 + 2;
        std::vector<uint8_t> dst(static_cast<size_t>(step) * layout.nHeight, kReadUnwritten);
        ASSERT_EQ(LiveBlocks(), 2u);
        ASSERT_EQ(Read(dst.data(), step), CDC_SUCCESS);

        const MergeModel model{invert ? &rear : &front,
                               invert ? &front : &rear,
                               invert ? 0 : 90,
                               invert ? 90 : 0,
                               270,
                               true,
                               true,
                               {1, 2, 3},
                               {1, 2, 3}};
        const Picture want = model.Draw();
        ASSERT_EQ(want.w, layout.nWidth);
        ASSERT_EQ(want.h, layout.nHeight);
        for (int y = 0; y < want.h; ++y) {
            const uint8_t* line = dst.data() + static_cast<size_t>(y) * step;
            ASSERT_EQ(std::memcmp(line, want.At(0, y), static_cast<size_t>(want.w) * 3), 0) << y;
            EXPECT_EQ(line[want.w * 3], kReadUnwritten);
            EXPECT_EQ(line[want.w * 3 + 1], kReadUnwritten);
        }
        // The sides are consumed, the layout stays.
        EXPECT_EQ(LiveBlocks(), 0u);
        EXPECT_EQ(csImageA.nIsReady, 0);
        EXPECT_EQ(csImageA.pBlock, nullptr);
        EXPECT_EQ(csImageB.nIsReady, 0);
        EXPECT_EQ(csImageB.pBlock, nullptr);
        EXPECT_EQ(std::memcmp(&csImageOut, &layout, sizeof layout), 0);
    }
}

TEST_F(CdcsReadMerged, RefusesWithoutTouchingTheDestination)
{
    Layout(0);
    const int step = csImageOut.nWidth * 3;
    std::vector<uint8_t> dst(static_cast<size_t>(step) * csImageOut.nHeight, kReadUnwritten);
    const std::vector<uint8_t> untouched = dst;

    EXPECT_EQ(Read(nullptr, step), CDC_BAD_PARAMETER);
    EXPECT_EQ(Read(dst.data(), 0), CDC_BAD_PARAMETER);
    EXPECT_EQ(LiveBlocks(), 2u);  // the sides are kept for a proper call

    csImageInfo.nIsMergeMode = 0;  // a sheet analysed without merging
    EXPECT_EQ(Read(dst.data(), step), CDC_WRONG_SEQUENCE);
    csImageInfo.nIsMergeMode = 1;

    cdcsResetImage(&csImageB);  // the rear side is missing
    EXPECT_EQ(Read(dst.data(), step), CDC_NO_OUTPUT_IMAGE);
    EXPECT_EQ(dst, untouched);
    EXPECT_EQ(csImageA.nIsReady, 1);
}

// A line step too short for the layout is refused by the drawing; the
// sides are given back all the same, as after every drawing.
TEST_F(CdcsReadMerged, ShortLineStepDrawsNothing)
{
    Layout(0);
    const int step = csImageOut.nWidth * 3 - 1;
    std::vector<uint8_t> dst(static_cast<size_t>(step) * csImageOut.nHeight, kReadUnwritten);
    EXPECT_EQ(Read(dst.data(), step), CDC_BAD_PARAMETER);
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), kReadUnwritten));
    EXPECT_EQ(LiveBlocks(), 0u);
}

class CdcsReadSide : public croptest::EngineAllocation {
protected:
    void SetUp() override
    {
        croptest::EngineAllocation::SetUp();
        csImageInfo = CSImageInfo{};
    }
    void TearDown() override
    {
        csImageInfo = CSImageInfo{};
        croptest::EngineAllocation::TearDown();
    }

    // The side reader on a grey page, into dst of width lines; the normal
    // set is selected afterwards.
    int Read(const qtxtest::RawImage& page, std::vector<uint8_t>& dst, int width)
    {
        cdcSetCarrierSheetMode(1);
        const int result = LFReadCDCSImage(page.pixels.data(), nullptr, dst.data(), 8, 1,
                                           page.width, page.height, 0, page.width, width);
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        return result;
    }
};

// The carrier set analyses and renders one page while the normal set keeps
// the analysis of another for its own output.
TEST_F(CdcsReadSide, RendersOnTheCarrierSetAndLeavesTheNormalSetAlone)
{
    qtxtest::ScannerPage normalPage = croptest::SmallPage(2.0, 2.5);
    qtxtest::ScannerPage carrierPage = croptest::SmallPage(1.5, 1.2, 0.0, 1, 150.0, 7);
    const croptest::PipelineResult normal =
        croptest::Analyse(normalPage.image, 150, croptest::PipelineRequest{});
    croptest::PipelineResult carrier;
    {
        CdcCarrierSetScope carrierSet;
        carrier = croptest::Analyse(carrierPage.image, 150, croptest::PipelineRequest{});
    }
    ASSERT_EQ(normal.result, CDC_SUCCESS);
    ASSERT_EQ(carrier.result, CDC_SUCCESS);
    // The sheet's document less its trims, within the sample's resolution.
    EXPECT_NEAR(carrier.width, 1.5 * 150 - 6, 4);
    EXPECT_NEAR(carrier.height, 1.2 * 150 - 6, 4);

    std::vector<uint8_t> out(static_cast<size_t>(carrier.width) * carrier.height, 0x5A);
    ASSERT_EQ(Read(carrierPage.image, out, carrier.width), CDC_SUCCESS);
    // Paper throughout: the dark background is cut away.
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](uint8_t v) { return v < 200; }), 0);
    // Output once: the carrier set's records are cleared.
    EXPECT_EQ(Read(carrierPage.image, out, carrier.width), CDC_NO_OUTPUT_IMAGE);

    EXPECT_EQ(cdcGetCDCOutputInfo()->OutWidth, normal.width);
    std::vector<uint8_t> normalOut(static_cast<size_t>(normal.width) * normal.height, 0x5A);
    EXPECT_EQ(LFReadCDCImage(normalPage.image.pixels.data(), nullptr, normalOut.data(), 8, 1,
                             normalPage.image.width, normalPage.image.height, 0,
                             normalPage.image.width, normal.width),
              CDC_SUCCESS);
}

// A side the analysis marked for passing through reads back byte for byte,
// each line as much of the source line as the destination's step holds.
TEST_F(CdcsReadSide, PassesAMarkedStripThrough)
{
    const croptest::Strip strip(13, 9, 3, [](int x, int y, int c) {
        return static_cast<uint8_t>(x * 7 + y * 31 + c * 100);
    });
    csImageInfo.nPassThrough = 1;
    for (int dstStep : {strip.width * 3, strip.step, strip.step + 5}) {
        SCOPED_TRACE(dstStep);
        std::vector<uint8_t> dst(static_cast<size_t>(dstStep) * strip.lines, kReadUnwritten);
        cdcSetCarrierSheetMode(1);
        ASSERT_EQ(LFReadCDCSImage(strip.data(), nullptr, dst.data(), 8, 3, strip.width, strip.lines,
                                  0, strip.step, dstStep),
                  CDC_SUCCESS);
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        const int copied = std::min(dstStep, strip.step);
        for (int y = 0; y < strip.lines; ++y) {
            const uint8_t* line = dst.data() + static_cast<size_t>(y) * dstStep;
            EXPECT_EQ(std::memcmp(line, strip.Pixel(0, y), static_cast<size_t>(copied)), 0) << y;
            EXPECT_EQ(std::count(line + copied, line + dstStep, kReadUnwritten), dstStep - copied);
        }
    }
}

// A merged sheet is read with the merged reader; a failing render leaves
// the normal set selected too.
TEST_F(CdcsReadSide, RefusesAMergedSheetAndRecoversFromAFailedRender)
{
    qtxtest::ScannerPage page = croptest::SmallPage(1.5, 1.2);
    std::vector<uint8_t> out(64, kReadUnwritten);
    csImageInfo.nIsMergeMode = 1;
    csImageInfo.nPassThrough = 1;
    EXPECT_EQ(Read(page.image, out, 8), CDC_WRONG_SEQUENCE);
    EXPECT_EQ(out, std::vector<uint8_t>(64, kReadUnwritten));
    csImageInfo = CSImageInfo{};
    // Nothing analysed on the carrier set: no output.
    EXPECT_EQ(Read(page.image, out, 8), CDC_NO_OUTPUT_IMAGE);
    EXPECT_EQ(out, std::vector<uint8_t>(64, kReadUnwritten));
}

class CdcsReadMergedLog : public DebugFolderTest {
protected:
    void TearDown() override
    {
        csImageInfo = CSImageInfo{};
        DebugFolderTest::TearDown();
    }
};

TEST_F(CdcsReadMergedLog, NamesTheWrongSequence)
{
    nDebugLevel = 3;
    uint8_t dst[4] = {};
    EXPECT_EQ(LFReadCDCSMergeImage(dst, 4), CDC_WRONG_SEQUENCE);
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"LFReadCDCSMergeImage In\n", "LFReadCDCSMergeImage Error!! Wrong calling sequence.\n",
          "LFReadCDCSMergeImage MSGOut: -6\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("[CDCSCarrierSheet:"), std::string::npos);
}

}  // namespace
