// The engine's front on small drawn pages: the checks of both calls, the
// result codes, the kept output size, the resets and the one-shot modes.
#include "CropTestSupport.h"
#include "EngineCalls.h"
#include "FeederSequence.h"

#include <gtest/gtest.h>

#include "crop/CdcFront.h"
#include "crop/records/CdcRecordSets.h"
#include "frame/Public.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using croptest::FrontAnalysis;
using croptest::FrontOutput;

namespace {

// Empties the kept size: an analysis clears it before it looks at pStatus.
void ForgetKeptSize(qtxtest::RawImage& image)
{
    FrontAnalysis a(image);
    a.statusOut = false;
    a.Call();
}

class CropFront : public ::testing::Test {
public:
    void SetUp() override
    {
        page = croptest::SmallPage(2.0, 2.5);
        cdcResetCDC();
        croptest::ResetEngineRecords();
        ForgetKeptSize(page.image);
        cdcPageMode(0);
        cdcSwitchBgMode(0);
    }
    void TearDown() override
    {
        FreeMemory(block);
        block = nullptr;
        cdcResetCDC();
        croptest::ResetEngineRecords();
        ForgetKeptSize(page.image);
    }

    // A first page analysed: message 0, status 0.
    FrontAnalysis Analysed()
    {
        FrontAnalysis a(page.image);
        EXPECT_EQ(a.Call(), ERR_SUCCESS);
        EXPECT_EQ(a.status, SS_SUCCESS);
        return a;
    }

    LF_MSG Output(int32_t* status)
    {
        FrontOutput o(page.image);
        const LF_MSG msg = o.Call(&block);
        *status = o.status;
        return msg;
    }

    qtxtest::ScannerPage page;
    uint8_t* block = nullptr;
};

TEST_F(CropFront, MissingStatusChangesNothing)
{
    // The analysis: no outputs written, the one-shot modes stay.
    cdcPageMode(1);
    cdcSwitchBgMode(7);
    FrontAnalysis a(page.image);
    a.statusOut = false;
    EXPECT_EQ(a.Call(), ERR_BADVALUE);
    EXPECT_EQ(cdcGetPageMode(), 1);
    EXPECT_EQ(cdcGetSwitchBgMode(), 1);
    EXPECT_EQ(a.width, -1);
    EXPECT_EQ(a.requestLines, -1);

    // The output: the kept size survives for the next output.
    cdcPageMode(0);
    cdcSwitchBgMode(0);
    const FrontAnalysis done = Analysed();
    FrontOutput o(page.image);
    EXPECT_EQ(o.Call(&block, false), ERR_BADVALUE);
    EXPECT_EQ(block, nullptr);
    int32_t status = 1;
    EXPECT_EQ(Output(&status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(MemoryUsableSize(block), static_cast<uint64_t>(done.width) * done.height);
}

// What one case leaves behind.
struct Outcome {
    LF_MSG msg;
    LF_STATUS status;
    bool reset;  // the learnt background is gone
};

// The size an analysis reports: none checked, 0 after a refused request,
// the strip's own after an engine failure.
enum class Reported { Unchecked, Zero, Strip };

using Change = std::function<void(FrontAnalysis&)>;
using Call = std::function<LF_MSG(CropFront&, int32_t*)>;

// An analysis of the test's page with one change, checked for the size,
// angle and request lines it reports.
Call AnalysisWith(const Change& change, Reported reported)
{
    return [change, reported](CropFront& t, int32_t* s) {
        FrontAnalysis a(t.page.image);
        change(a);
        const LF_MSG msg = a.Call();
        *s = a.status;
        if (reported != Reported::Unchecked) {
            const bool strip = reported == Reported::Strip;
            EXPECT_EQ(a.width, strip ? t.page.image.width : 0);
            EXPECT_EQ(a.height, strip ? t.page.image.height : 0);
            EXPECT_EQ(a.requestLines, 0);
            // An engine failure reports the side's last angle.
            if (!strip) {
                EXPECT_EQ(a.angle, 0.0f);
            }
        }
        return msg;
    };
}

TEST_F(CropFront, CallTable)
{
    struct Case {
        const char* name;
        Call run;
        Outcome expected;
    };
    const Case cases[] = {
        {"output without an analysed size",
         [](CropFront& t, int32_t* s) {
             ForgetKeptSize(t.page.image);
             return t.Output(s);
         },
         {ERR_BADVALUE, SS_ILLEGALDATA, true}},
        {"second output of one analysis",
         [](CropFront& t, int32_t* s) {
             int32_t first = 1;
             EXPECT_EQ(t.Output(&first), ERR_SUCCESS);
             EXPECT_EQ(first, SS_SUCCESS);
             FreeMemory(t.block);
             t.block = nullptr;
             return t.Output(s);
         },
         {ERR_BADVALUE, SS_ILLEGALDATA, true}},
        {"padded colour 3",
         AnalysisWith(
             [](FrontAnalysis& a) {
                 a.nIsFirstDoc = 0;
                 a.nDoSetPaddedColor = 3;
             },
             Reported::Zero),
         {ERR_BADVALUE, SS_ILLEGALDATA, false}},
        {"negative rear side flag",
         AnalysisWith([](FrontAnalysis& a) { a.nIsRearSide = -1; }, Reported::Zero),
         {ERR_BADVALUE, SS_ILLEGALDATA, false}},
        {"16 bits a pixel",
         AnalysisWith([](FrontAnalysis& a) { a.lSrcBitsPerPixel = 16; }, Reported::Zero),
         {ERR_NOTSUPPORT, SS_BADSCANMODE, false}},
        {"no size outputs",
         AnalysisWith([](FrontAnalysis& a) { a.widthOut = false; }, Reported::Unchecked),
         {ERR_BADVALUE, SS_BADNIDATA, false}},
        {"no resolution unit",
         AnalysisWith(
             [](FrontAnalysis& a) {
                 a.nIsFirstDoc = 0;
                 a.lResolutionUnit = 0;
             },
             Reported::Strip),
         {ERR_BADVALUE, SS_ILLEGALDATA, true}},
        {"40 dpi",
         AnalysisWith([](FrontAnalysis& a) { a.lXResolution = a.lYResolution = 40; },
                      Reported::Strip),
         {ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED, true}},
        {"output with too short a line step",
         [](CropFront& t, int32_t* s) {
             FrontOutput o(t.page.image);
             o.step = o.width - 1;
             const LF_MSG msg = o.Call(&t.block);
             *s = o.status;
             EXPECT_EQ(t.block, nullptr);
             return msg;
         },
         {ERR_BADVALUE, SS_ILLEGALDATA, true}},
    };
    for (const Case& c : cases) {
        SetUp();
        Analysed();
        ASSERT_EQ(cdcGetCDCBackground()->nIsBgReady[0], 1) << c.name;
        // Every call clears the one-shot modes, whatever its answer.
        cdcPageMode(1);
        cdcSwitchBgMode(1);
        int32_t status = 1;
        const LF_MSG msg = c.run(*this, &status);
        const bool reset = cdcGetCDCBackground()->nIsBgReady[0] == 0;
        EXPECT_EQ(msg, c.expected.msg) << c.name;
        EXPECT_EQ(status, c.expected.status) << c.name;
        EXPECT_EQ(reset, c.expected.reset) << c.name;
        EXPECT_EQ(cdcGetPageMode(), 0) << c.name;
        EXPECT_EQ(cdcGetSwitchBgMode(), 0) << c.name;
        TearDown();
    }
}

TEST_F(CropFront, ReferFrontFlagIsAnyNonZero)
{
    FrontAnalysis a(page.image);
    a.nDoCropReferFront = 7;
    EXPECT_EQ(a.Call(), ERR_SUCCESS);
    EXPECT_EQ(a.status, SS_SUCCESS);
    EXPECT_EQ(cdcGetCDCInfo()->DoCropReferFront, 1);
}

TEST_F(CropFront, EndOfPageGapFromTheResolutionUnit)
{
    // 300 units an inch give a gap of 10 units, 0.033 inch, raised to the
    // least gap the bottom search takes, 0.08 inch.
    FrontAnalysis a(page.image);
    a.nIsPageMode = 0;
    EXPECT_EQ(a.Call(), ERR_SUCCESS);
    EXPECT_DOUBLE_EQ(cdcGetCDCInputInfo()->SzEOPGap, 0.08);
    EXPECT_EQ(cdcGetCDCInputInfo()->IsPageMode, 0);
}

TEST_F(CropFront, OneShotPageModeReportsNoRequestLines)
{
    // A strip whose document runs off its end would ask for lines of the next.
    qtxtest::CornerOverrun cut = qtxtest::CutBelowLowerCorner(croptest::SmallPage(2.0, 2.5, 4.0));
    FrontAnalysis strip(cut.strip);
    strip.nIsPageMode = 0;
    EXPECT_EQ(strip.Call(), ERR_SUCCESS);
    EXPECT_GT(strip.requestLines, 0);

    cdcResetCDC();
    EXPECT_EQ(cdcPageMode(5), 1);
    FrontAnalysis whole(cut.strip);
    whole.nIsPageMode = 0;
    EXPECT_EQ(whole.Call(), ERR_SUCCESS);
    EXPECT_EQ(whole.requestLines, 0);
    EXPECT_EQ(cdcGetCDCInputInfo()->IsPageMode, 1);
    EXPECT_EQ(cdcGetPageMode(), 0);
}

TEST_F(CropFront, TooSmallDocumentIsAWarningAndTheWholeStrip)
{
    qtxtest::ScannerPage small = croptest::SmallPage(0.5, 0.5);
    FrontAnalysis a(small.image);
    EXPECT_EQ(a.Call(), ERR_SUCCESS);
    EXPECT_EQ(a.status, SS_WARNING);
    EXPECT_EQ(a.width, small.image.width);
    EXPECT_EQ(a.height, small.image.height);

    FrontOutput o(small.image);
    EXPECT_EQ(o.Call(&block), ERR_SUCCESS);
    EXPECT_EQ(o.status, SS_SUCCESS);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, small.image.pixels.data(), small.image.pixels.size()), 0);
}

TEST_F(CropFront, OutputBlockBeyondThirtyTwoBitsIsLowMemory)
{
    // A failed analysis keeps the strip's own size: 70000 x 70000 bytes.
    const int side = 70000;
    uint8_t pixel = 0;
    FrontAnalysis a(page.image, 40);
    a.pSrc = &pixel;
    a.lSrcWidth = a.lSrcHeight = a.lSrcBytesPerLine = side;
    EXPECT_EQ(a.Call(), ERR_NOTSUPPORT);
    EXPECT_EQ(a.width, side);

    FrontOutput o(page.image);
    o.pSrc = &pixel;
    o.width = o.height = o.step = side;
    EXPECT_EQ(o.Call(&block), ERR_LOWMEMORY);
    EXPECT_EQ(o.status, SS_LOWMEMORY);
    EXPECT_EQ(block, nullptr);

    // The size is kept; a caller's block meets no output image and stays
    // as it was.
    std::vector<uint8_t> own(16, 0x5A);
    uint8_t* ownBlock = own.data();
    EXPECT_EQ(o.Call(&ownBlock), ERR_ILLEGALDATA);
    EXPECT_EQ(o.status, SS_PROCESSFAIL);
    EXPECT_EQ(ownBlock, own.data());
    EXPECT_EQ(own, std::vector<uint8_t>(16, 0x5A));
}

using CropFrontAllocation = croptest::EngineAllocation;

TEST_F(CropFrontAllocation, OutputAfterAFailedAnalysisFreesItsBlock)
{
    qtxtest::ScannerPage page = croptest::SmallPage(2.0, 2.5);
    for (bool resetBetween : {false, true}) {
        FrontAnalysis a(page.image, resetBetween ? 150 : 40);
        a.Call();
        if (resetBetween) {
            EXPECT_EQ(a.status, SS_SUCCESS);
            cdcResetCDC();
        } else {
            EXPECT_EQ(a.status, SS_FUNCTIONUNSPPORTED);
        }
        const size_t live = LiveBlocks();
        uint8_t* block = nullptr;
        FrontOutput o(page.image);
        EXPECT_EQ(o.Call(&block), ERR_ILLEGALDATA) << resetBetween;
        EXPECT_EQ(o.status, SS_PROCESSFAIL) << resetBetween;
        EXPECT_EQ(block, nullptr) << resetBetween;
        EXPECT_EQ(LiveBlocks(), live) << resetBetween;
        // The reset that followed left the output nothing to deliver.
        EXPECT_EQ(o.Call(&block), ERR_ILLEGALDATA) << resetBetween;
    }
}

TEST_F(CropFrontAllocation, FailedOutputAllocationsLeaveNothingBehind)
{
    qtxtest::ScannerPage page = croptest::SmallPage(2.0, 2.5, 1.0);
    FrontOutput o(page.image);
    // The requests of one output.
    FrontAnalysis(page.image).Call();
    int before = Allocations();
    uint8_t* block = nullptr;
    ASSERT_EQ(o.Call(&block), ERR_SUCCESS);
    const int requests = Allocations() - before;
    FreeMemory(block);
    ASSERT_GT(requests, 0);
    int failures = 0;
    for (int n = 1; n <= requests; ++n) {
        cdcResetCDC();
        croptest::ResetEngineRecords();
        FrontAnalysis a(page.image);
        ASSERT_EQ(a.Call(), ERR_SUCCESS);
        const size_t live = LiveBlocks();
        block = nullptr;
        FailAllocation(n);
        const LF_MSG msg = o.Call(&block);
        FailAllocation(0);
        if (msg == ERR_SUCCESS) {
            ASSERT_NE(block, nullptr) << n;
            FreeMemory(block);
        } else {
            ++failures;
            EXPECT_EQ(msg, ERR_LOWMEMORY) << n;
            EXPECT_EQ(o.status, SS_LOWMEMORY) << n;
            EXPECT_EQ(block, nullptr) << n;
        }
        cdcResetCDC();
        EXPECT_LE(LiveBlocks(), live) << n;
    }
    EXPECT_GT(failures, 0);
    cdcResetCDC();
    croptest::ResetEngineRecords();
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace

TEST_F(CropFrontAllocation, FeederSequenceReleasesEveryBlockAtTheReset)
{
    // 200 strips of one side, a page a strip, analysed and output as a
    // feeder delivers them: the lines an output asks for come from the next
    // strip, which is then passed from that line on.
    constexpr int kStrips = 200;
    constexpr int kPages = 20;
    // Documents end 0.02 inch above their strip's end: a skewed one's lower
    // corner runs into the next strip.
    qtxtest::ScannerPageSpec spec = croptest::SmallPageSpec(2.0, 2.5);
    spec.docCentreYInch = spec.pageHeightInch - 0.02 - spec.docHeightInch / 2;
    std::vector<qtxtest::ScannerPage> pages = qtxtest::SuccessivePages(spec, kPages, 5.0);
    int carried = 0;
    int asked = 0;
    for (int k = 0; k < kStrips; ++k) {
        qtxtest::RawImage& strip = pages[k % kPages].image;
        qtxtest::RawImage& next = pages[(k + 1) % kPages].image;
        const int step = strip.width;
        FrontAnalysis a(strip);
        a.pSrc += static_cast<size_t>(carried) * step;
        a.lSrcHeight -= carried;
        a.nIsFirstDoc = k == 0 ? 1 : 0;
        a.nIsPageMode = 0;
        ASSERT_EQ(a.Call(), ERR_SUCCESS) << k;
        ASSERT_EQ(a.status, SS_SUCCESS) << k;
        FrontOutput o(strip);
        o.pSrc = a.pSrc;
        o.height = a.lSrcHeight;
        o.pSrcReq = next.pixels.data();
        o.heightReq = std::min(a.requestLines, next.height);
        uint8_t* block = nullptr;
        ASSERT_EQ(o.Call(&block), ERR_SUCCESS) << k;
        ASSERT_EQ(o.status, SS_SUCCESS) << k;
        FreeMemory(block);
        carried = o.heightReq;
        asked += carried > 0 ? 1 : 0;
    }
    EXPECT_GT(Allocations(), kStrips);
    std::printf("strips asking for lines of the next: %d\n", asked);
    cdcResetCDC();
    EXPECT_EQ(LiveBlocks(), 0u);
}
