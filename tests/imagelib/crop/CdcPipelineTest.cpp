// The analysis and output pipelines and the engine reset, on small drawn
// pages: early refusals, the strip's own size after a failure, padding
// without a background, the rear's size taken from the front, the reset of
// the carrier set, and the erosion flag's dependence on deskewing.
#include "CropTestSupport.h"
#include "EngineCalls.h"
#include "crop/CdcPipeline.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <vector>

using croptest::Analyse;
using croptest::PipelineRequest;
using croptest::PipelineResult;

namespace {

// Runs small drawn pages through croptest::Analyse and the engine's entry points LFReadCDCImage,
// LFResetCDC and cdcResetCDCPage, then inspects the global records reached through cdcGetRecordSet
// and the cdcGetCDC accessors. Every call leaves state in those shared records, so the fixture
// clears them before and after each test. Analyse takes an image, a dpi and a PipelineRequest
// whose params and side fields form the request, and returns the status, output width and height,
// request lines and angle. A successful analysis is followed by one LFReadCDCImage to fetch the
// cropped output. The allocation test uses EngineAllocation's counters to fail each request of one
// analysis in turn.
class CropPipeline : public ::testing::Test {
protected:
    void SetUp() override { croptest::ResetEngineRecords(); }
    void TearDown() override { croptest::ResetEngineRecords(); }
};

TEST_F(CropPipeline, RefusedRequestsReportTheStripAndLearnNothing)
{
    qtxtest::ScannerPage page = croptest::SmallPage(2.0, 2.5);
    struct Case {
        const char* name;
        int dpi;
        int resolutionUnit;
        int expected;
    };
    // Both refusals still report the input strip's own width and height, and learn no background.
    const Case cases[] = {
        {"40 dpi", 40, 300, CDC_NOT_SUPPORTED},
        {"no resolution unit", 150, 0, CDC_BAD_PARAMETER},
    };
    for (const Case& c : cases) {
        // Cleared for each case so the second refusal cannot see records left by the first.
        croptest::ResetEngineRecords();
        PipelineRequest request;
        request.params.lResolutionUnit = c.resolutionUnit;
        const PipelineResult r = Analyse(page.image, c.dpi, request);
        EXPECT_EQ(r.result, c.expected) << c.name;
        EXPECT_EQ(r.width, page.image.width) << c.name;
        EXPECT_EQ(r.height, page.image.height) << c.name;
        EXPECT_EQ(r.requestLines, 0) << c.name;
        const CDCRecordSet& set = *cdcGetRecordSet();
        EXPECT_EQ(set.bg.nIsBgReady[0], 0) << c.name << ": no background learnt";
        EXPECT_EQ(set.info.nNeedReset[0], 0) << c.name << ": a refused request is no failure";
        EXPECT_EQ(set.out.OutWidth, 0) << c.name;
    }
}

TEST_F(CropPipeline, AnalysedPageIsOutputOnce)
{
    qtxtest::ScannerPage page = croptest::SmallPage(2.0, 2.5);
    // The default request runs in page mode, so requestLines is 0.
    const PipelineResult r = Analyse(page.image, 150, PipelineRequest{});
    ASSERT_EQ(r.result, CDC_SUCCESS);
    EXPECT_EQ(r.requestLines, 0) << "page mode";
    EXPECT_NEAR(r.angle, 0.0, 0.1 + 1e-6);
    // The document less the 0.02-inch trims on each side, within the
    // 100-dpi sample's resolution.
    EXPECT_NEAR(r.width, 2.0 * 150 - 6, 4);
    EXPECT_NEAR(r.height, 2.5 * 150 - 6, 4);
    EXPECT_EQ(cdcGetCDCBackground()->nIsBgReady[0], 1);

    // The buffer holds exactly r.width x r.height 8-bit grey pixels, because the read is given
    // r.width as its destination line step.
    std::vector<uint8_t> out(static_cast<size_t>(r.width) * r.height, 0);
    const int step = page.image.width;
    // The source is 8-bit, single-component and read with its own width as line step.
    EXPECT_EQ(LFReadCDCImage(page.image.pixels.data(), nullptr, out.data(), 8, 1, page.image.width,
                             page.image.height, 0, step, r.width),
              CDC_SUCCESS);
    // Paper throughout: the background (45) is cut away.
    int dark = 0;
    for (uint8_t v : out)
        dark += v < 200 ? 1 : 0;
    EXPECT_EQ(dark, 0);
    // A successful read clears the output record. A second read therefore finds no output and
    // returns CDC_NO_OUTPUT_IMAGE, and nNeedReset[0] becomes 1.
    EXPECT_EQ(cdcGetCDCOutputInfo()->OutWidth, 0) << "records cleared";
    EXPECT_EQ(LFReadCDCImage(page.image.pixels.data(), nullptr, out.data(), 8, 1, page.image.width,
                             page.image.height, 0, step, r.width),
              CDC_NO_OUTPUT_IMAGE);
    EXPECT_EQ(cdcGetCDCInfo()->nNeedReset[0], 1);
}

using CropPipelineAllocation = croptest::EngineAllocation;

TEST_F(CropPipelineAllocation, FailedAnalysisReportsTheStripAndLeavesNoOutput)
{
    qtxtest::ScannerPage page = croptest::SmallPage(2.0, 2.5, 1.5);
    const int width = page.image.width, height = page.image.height;
    // One clean run counts how many allocations a whole analysis makes; each of those requests is
    // then failed in turn.
    ASSERT_EQ(Analyse(page.image, 150, PipelineRequest{}).result, CDC_SUCCESS);
    const int requests = Allocations();
    ASSERT_GT(requests, 0);
    int failures = 0;
    for (int n = 1; n <= requests; ++n) {
        croptest::ResetEngineRecords();
        // Every round must start with no live block, so a block leaked by the previous failed run
        // shows up here.
        ASSERT_EQ(LiveBlocks(), 0u) << n;
        FailAllocation(n);
        const PipelineResult r = Analyse(page.image, 150, PipelineRequest{});
        // Injection is switched back before the checks, so the read below allocates normally.
        FailAllocation(0);
        // A status of 1 or more means the analysis survived losing this request.
        if (r.result >= 1)
            continue;  // this block was optional
        ++failures;
        EXPECT_EQ(r.width, width) << n;
        EXPECT_EQ(r.height, height) << n;
        EXPECT_EQ(r.requestLines, 0) << n;
        EXPECT_EQ(cdcGetCDCInfo()->nNeedReset[0], 1) << n;
        // Pre-filled with 0x5A so that any byte the refused read writes shows in the comparison
        // below.
        std::vector<uint8_t> out(64, 0x5A);
        EXPECT_EQ(LFReadCDCImage(page.image.pixels.data(), nullptr, out.data(), 8, 1, width, height,
                                 0, width, 8),
                  CDC_NO_OUTPUT_IMAGE)
            << n;
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0x5A)) << n;
    }
    // At least one request must be one the analysis cannot do without.
    EXPECT_GT(failures, 0);
    croptest::ResetEngineRecords();
    // The final reset must release every block the failed runs left in the records.
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(CropPipeline, NarrowFirstDocumentWithoutBackgroundPadsWithTheRequestColour)
{
    // 90 pixels at 100 dpi (under an inch), paper from line 2: no background
    // above the document and no middle band to try.
    const int width = 90, lines = 200;
    qtxtest::RawImage image;
    image.width = width;
    image.height = lines;
    image.components = 1;
    image.pixels.assign(static_cast<size_t>(width) * lines, 240);
    for (int x = 0; x < 2 * width; ++x)
        image.pixels[x] = 10;
    PipelineRequest request;
    request.params.byFillR = 11;
    request.params.byFillG = 22;
    request.params.byFillB = 33;
    // The status is ignored; only the background record is checked. With no background learnt,
    // padding falls back to the request's fill colour 11, 22, 33.
    Analyse(image, 100, request);
    const CDCBackground& bg = *cdcGetCDCBackground();
    EXPECT_EQ(bg.nIsBgReady[0], 0);
    EXPECT_EQ(bg.DoPadColor, 1);
    EXPECT_EQ(bg.PaddedColorR, 11);
    EXPECT_EQ(bg.PaddedColorG, 22);
    EXPECT_EQ(bg.PaddedColorB, 33);
}

TEST_F(CropPipeline, RearReferringToTheFrontTakesItsSize)
{
    qtxtest::ScannerPage front = croptest::SmallPage(2.0, 2.5, 1.0);
    qtxtest::ScannerPage rear = croptest::SmallPage(1.6, 2.1, -1.0, 1, 150.0, 5);
    // At orientation 90 the rear's expected size is the front's with width and height swapped.
    for (int rearOrientation : {0, 90}) {
        croptest::ResetEngineRecords();
        PipelineRequest frontRequest;
        frontRequest.params.nFlags |= CDC_FLAG_CROP_REFER_FRONT;
        const PipelineResult f = Analyse(front.image, 150, frontRequest);
        ASSERT_EQ(f.result, CDC_SUCCESS);
        ASSERT_GT(f.width, 0);
        // Width and height must differ, or the 90-degree case could not tell a swap from no swap.
        ASSERT_NE(f.width, f.height);

        // Its own document alone, without the front.
        PipelineRequest own;
        own.side.nIsRearSide = 1;
        own.params.lOrientationAngle = rearOrientation;
        // The rear alone gives its own smaller size, so the later equality with the front's size
        // can only come from the reference.
        const PipelineResult alone = Analyse(rear.image, 150, own);
        ASSERT_EQ(alone.result, CDC_SUCCESS);

        // Cleared so the rear-alone run leaves nothing behind. The front is then analysed again to
        // set up the front state that the referring rear uses.
        croptest::ResetEngineRecords();
        ASSERT_EQ(Analyse(front.image, 150, frontRequest).result, CDC_SUCCESS);
        PipelineRequest rearRequest = own;
        rearRequest.params.nFlags |= CDC_FLAG_CROP_REFER_FRONT;
        const PipelineResult r = Analyse(rear.image, 150, rearRequest);
        ASSERT_EQ(r.result, CDC_SUCCESS);
        const bool turned = rearOrientation == 90;
        EXPECT_LT(std::max(alone.width, alone.height), std::max(f.width, f.height))
            << "the rear's own document is smaller";
        EXPECT_EQ(r.width, turned ? f.height : f.width) << rearOrientation;
        EXPECT_EQ(r.height, turned ? f.width : f.height) << rearOrientation;
        const CDCOutputInfo& out = *cdcGetCDCOutputInfo();
        EXPECT_EQ(out.OutWidth, r.width);
        EXPECT_EQ(out.OutHeight, r.height);
        // The window, before the output's quarter turn, gives that size.
        EXPECT_EQ(out.CropPosX_End - out.CropPosX_Beg, turned ? r.height : r.width);
        EXPECT_EQ(out.CropPosY_End - out.CropPosY_Beg, turned ? r.width : r.height);
    }
}

TEST_F(CropPipeline, ResetOfTheCarrierSetSelectsTheNormalSet)
{
    // Both sets get non-default values: mode 0 is the normal set and mode 1 the carrier set. This
    // makes the reach of the later reset visible.
    for (int mode : {0, 1}) {
        cdcSetCarrierSheetMode(mode);
        CDCRecordSet& set = *cdcGetRecordSet();
        set.bg.nIsBgReady[0] = set.bg.nIsBgReady[1] = 1;
        set.bg.DoUseBackgroundLum = set.bg.DoUseBackgroundChr = 0;
        set.in.SzEOPGap = 0.5;
        set.in.IsPageMode = 1;
        set.info.nNeedReset[1] = 1;
    }
    cdcSetCarrierSheetMode(1);
    // Reset with the carrier set selected. It returns the mode to 0 and restores the carrier set's
    // defaults, while the normal set keeps the values written above.
    EXPECT_EQ(LFResetCDC(), CDC_SUCCESS);
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);

    cdcSetCarrierSheetMode(1);
    const CDCRecordSet& carrier = *cdcGetRecordSet();
    EXPECT_EQ(carrier.bg.nIsBgReady[0], 0);
    EXPECT_EQ(carrier.bg.nIsBgReady[1], 0);
    EXPECT_EQ(carrier.bg.DoUseBackgroundLum, 1);
    EXPECT_EQ(carrier.bg.DoUseBackgroundChr, 1);
    EXPECT_EQ(carrier.in.SzEOPGap, 0.04);
    EXPECT_EQ(carrier.in.IsPageMode, 0);
    EXPECT_EQ(carrier.info.nNeedReset[1], 0);
    EXPECT_EQ(carrier.info.nLastSideRear, 1);

    cdcSetCarrierSheetMode(0);
    const CDCRecordSet& normal = *cdcGetRecordSet();
    EXPECT_EQ(normal.bg.nIsBgReady[0], 1) << "the normal set is left alone";
    EXPECT_EQ(normal.bg.DoUseBackgroundLum, 0);
    EXPECT_EQ(normal.in.SzEOPGap, 0.5);
    EXPECT_EQ(normal.info.nNeedReset[1], 1);
}

TEST_F(CropPipeline, ErosionNeedsCropAndDeskew)
{
    qtxtest::ScannerPage page = croptest::SmallPage(2.0, 2.5);
    struct Case {
        uint32_t flags;
        int erode;
    };
    // Erosion is requested in every case, but DoErodeDarkBorder is 1 only when crop and deskew are
    // both set.
    const Case cases[] = {
        {CDC_FLAG_CROP | CDC_FLAG_DESKEW, 1},
        {CDC_FLAG_CROP, 0},
        {CDC_FLAG_DESKEW, 0},
    };
    for (const Case& c : cases) {
        croptest::ResetEngineRecords();
        PipelineRequest request;
        request.params.nFlags = c.flags | CDC_FLAG_PAGE_MODE | CDC_FLAG_ERODE_DARK_BORDER;
        // Only a status of 1 or more is required; the test is about the flag, not the crop.
        ASSERT_GE(Analyse(page.image, 150, request).result, 1) << c.flags;
        EXPECT_EQ(cdcGetCDCInfo()->DoErodeDarkBorder, c.erode) << c.flags;
    }
}

TEST_F(CropPipeline, ResetPagePassesThePageThrough)
{
    // A source step of 6 against a width of 5 leaves one padding byte per source line, which the
    // copy must skip. The destination step equals the width.
    const int width = 5, lines = 4, step = 6, dstStep = 5;
    std::vector<uint8_t> src(static_cast<size_t>(step) * lines);
    // Each byte holds its own index, so any misplaced copy shows which source byte it came from.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> dst(static_cast<size_t>(dstStep) * lines, 0);
    CDCInputInfo& in = *cdcGetCDCInputInfo();
    // A carried block is planted so the reset can be seen to release it and zero its line count.
    in.pTopImageNext[0] = croptest::OwnedLines(3, step, 1);
    in.nTopImageNextLines[0] = 3;
    EXPECT_EQ(cdcResetCDCPage(src.data(), dst.data(), 8, 1, width, lines, step, dstStep),
              CDC_SUCCESS);
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < dstStep; ++x)
            EXPECT_EQ(dst[y * dstStep + x], src[y * step + x]);
    EXPECT_EQ(in.pTopImageNext[0], nullptr);
    EXPECT_EQ(in.nTopImageNextLines[0], 0);
    // A null destination gives CDC_BAD_PARAMETER, 16 bits gives CDC_NOT_SUPPORTED, and 2
    // components gives CDC_BAD_PARAMETER.
    EXPECT_EQ(cdcResetCDCPage(src.data(), nullptr, 8, 1, width, lines, step, dstStep),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcResetCDCPage(src.data(), dst.data(), 16, 1, width, lines, step, dstStep),
              CDC_NOT_SUPPORTED);
    EXPECT_EQ(cdcResetCDCPage(src.data(), dst.data(), 8, 2, width, lines, step, dstStep),
              CDC_BAD_PARAMETER);
}

}  // namespace
