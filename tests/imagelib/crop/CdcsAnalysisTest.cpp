// The carrier-sheet analysis of one side (LFCarrierSheet) and the carrier
// reset: refused calls, sides handed through whole, a merged pair held
// side by side and read back, the merge decisions on drawn pages, and the
// record-set selector after every call, failed allocations included.
#include "AllocatorHooks.h"
#include "CarrierSheet.h"
#include "CropTestSupport.h"
#include "DebugFixture.h"
#include "EngineCalls.h"

#include "crop/carrier/CdcsAnalysis.h"
#include "crop/carrier/CdcsReadImage.h"
#include "crop/carrier/CdcsSideSettings.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using croptest::Strip;

// kCarrier asks for the carrier-sheet analysis alone and kMerge adds merging of a duplex pair.
// kCropDeskew alone is neither, so the engine refuses it as an unsupported mode.
constexpr uint32_t kCarrier = CDC_FLAG_CARRIER_SHEET;
constexpr uint32_t kMerge = CDC_FLAG_CARRIER_SHEET | CDC_FLAG_MERGE;
constexpr uint32_t kCropDeskew = CDC_FLAG_CROP | CDC_FLAG_DESKEW;

// One LFCarrierSheet call as a carrier-sheet front builds it: a first
// document of a duplex pair, 300 units an inch, padding colour 1.
struct SideCall {
    CSSheetParameters sheet{};
    CDCParameters params{};
    CDCSideParameters side{};
    const uint8_t* src;
    // The same dpi goes in as both the x and the y resolution, and samples are 8 bits. The refusal
    // cases move dpi to 40 or bits to 16 to get -4.
    int width, height, step, bytes, dpi = 150, bits = 8;

    // The outputs start at -1 so an expectation of 0 shows that the call wrote the value, rather
    // than leaving it untouched.
    int ready = -1, lines = -1, outWidth = -1, outHeight = -1;
    float angle = -1.0f;
    // When this is false, Call passes a null width pointer, which the engine refuses with -2 and
    // "Bad CDCInfo or bad output".
    bool widthOut = true;

    // A rear of 0 builds a front that is also the first document; any other value builds a rear
    // that is not. The fill colour 10, 20, 30 is what padded areas of a merged image read back as.
    SideCall(const uint8_t* pixels, int w, int h, int lineStep, int bytesPerPixel, uint32_t flags,
             int rear = 0)
        : src(pixels), width(w), height(h), step(lineStep), bytes(bytesPerPixel)
    {
        sheet.nIsDuplex = 1;
        params.nIsFirstDoc = rear == 0 ? 1 : 0;
        params.nFlags = flags;
        params.lResolutionUnit = 300;
        params.nDoSetPaddedColor = 1;
        params.byFillR = 10;
        params.byFillG = 20;
        params.byFillB = 30;
        side.nIsRearSide = rear;
    }
    // The strip's line count becomes the height and its own step the line step, so padded rows are
    // carried through.
    explicit SideCall(const Strip& s, uint32_t flags, int rear = 0)
        : SideCall(s.data(), s.width, s.lines, s.step, s.bytes, flags, rear)
    {}
    // Raw images are packed, so the step is width times components. For example, 300 pixels of 3
    // components give 900 bytes a line.
    SideCall(const qtxtest::RawImage& image, uint32_t flags, int rear = 0)
        : SideCall(image.pixels.data(), image.width, image.height, image.width * image.components,
                   image.components, flags, rear)
    {}

    // The height output is always passed. Only the width output can be withheld, and the engine's
    // return value is handed back unchanged.
    int Call()
    {
        return LFCarrierSheet(&sheet, &params, &side, src, width, height, step, bits, bytes, dpi,
                              dpi, &ready, &angle, &lines, widthOut ? &outWidth : nullptr,
                              &outHeight);
    }
};

// Channel 0 holds x, channel 1 holds y and channel 2 holds the tag. Every pixel therefore names
// its own place (the widths here stay under 256) and the side it came from.
Strip RgbSide(int w, int h, uint8_t tag)
{
    return Strip(w, h, 3, [tag](int x, int y, int c) {
        return static_cast<uint8_t>(c == 0 ? x : c == 1 ? y : tag);
    });
}

// The engine records and the carrier state are reset both before and after each test, so held
// sides and the record-set selector cannot leak from one test into the next.
class CdcsCarrierSheet : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        croptest::ResetEngineRecords();
        LFResetCDCS();
    }
    void TearDown() override
    {
        LFResetCDCS();
        croptest::ResetEngineRecords();
        DebugFolderTest::TearDown();
    }
    std::string Log() const { return Text("DebugLog.Log"); }
    // Both strings must occur somewhere in the log, but not necessarily on the same line.
    static bool Has(const std::string& log, const std::string& line)
    {
        return log.find("[CDCSCarrierSheet:") != std::string::npos &&
               log.find(line) != std::string::npos;
    }
};

TEST_F(CdcsCarrierSheet, RefusedCallsWriteEmptyOutputsAndKeepTheSheet)
{
    const Strip strip = RgbSide(60, 40, 1);
    struct Case {
        const char* name;
        void (*change)(SideCall&);
        int result;
        const char* line;
    };
    // Each case changes exactly one thing on an otherwise valid merge call, and names the result
    // and the log line that this change must produce.
    const Case cases[] = {
        {"merge without a duplex pair", [](SideCall& c) { c.sheet.nIsDuplex = 0; }, -2,
         "Error!! Wrong parameters - Wrong settings.\n"},
        {"merge without output", [](SideCall& c) { c.params.nFlags |= CDC_FLAG_NO_OUTPUT; }, -4,
         "Error!! Wrong parameters - Wrong settings.\n"},
        {"neither carrier sheet nor merge", [](SideCall& c) { c.params.nFlags = kCropDeskew; }, -4,
         "Error!! Unsupported mode.\n"},
        {"carrier sheet without output",
         [](SideCall& c) { c.params.nFlags = kCarrier | CDC_FLAG_NO_OUTPUT; }, -4,
         "Error!! Wrong parameters - Wrong settings.\n"},
        {"40 dpi", [](SideCall& c) { c.dpi = 40; }, -4, "Error!! Wrong parameters.\n"},
        {"16 bits a sample", [](SideCall& c) { c.bits = 16; }, -4, "Error!! Wrong parameters.\n"},
        {"2 bytes a pixel", [](SideCall& c) { c.bytes = 2; }, -4, "Error!! Wrong parameters.\n"},
        {"no resolution unit", [](SideCall& c) { c.params.lResolutionUnit = 0; }, -2,
         "Error!! Wrong parameters.\n"},
        {"no width", [](SideCall& c) { c.width = 0; }, -2,
         "Error!! Wrong parameters - Bad srcImage.\n"},
        {"no source", [](SideCall& c) { c.src = nullptr; }, -2,
         "Error!! Wrong parameters - Bad srcImage.\n"},
        {"no width output", [](SideCall& c) { c.widthOut = false; }, -2,
         "Error!! Wrong parameters - Bad CDCInfo or bad output.\n"},
    };
    // A held front that a refused call must leave alone.
    ASSERT_EQ(cdcsSetCSImage(&csImageA, strip.data(), 3, 60, 40, strip.step), CDC_SUCCESS);
    // 17 is an arbitrary marker. LFIsCarrierSheet must still report it after every refusal, which
    // shows that a refused call does not touch the sheet state.
    csImageInfo.IsCarrierSheet = 17;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The debug level is raised and the old log removed for each case, so the expected line
        // can only come from this case's call.
        nDebugLevel = 1;
        std::remove(folder.file("DebugLog.Log").c_str());
        SideCall call(strip, kMerge);
        k.change(call);
        EXPECT_EQ(call.Call(), k.result);
        EXPECT_EQ(call.ready, 0);
        EXPECT_EQ(call.lines, 0);
        EXPECT_EQ(call.outHeight, 0);
        EXPECT_EQ(call.angle, 0.0f);
        // Mode 0 means the normal record set is selected, and it must stay selected even when the
        // call stops early.
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        EXPECT_EQ(csImageA.nIsReady, 1);
        EXPECT_EQ(LFIsCarrierSheet(), 17);
        EXPECT_TRUE(Has(Log(), k.line)) << Log();
    }
}

TEST_F(CdcsCarrierSheet, NothingRequestedHandsTheSideThroughWhole)
{
    const Strip strip = RgbSide(70, 30, 2);
    SideCall call(strip, kCarrier);
    // A single side that asks only for the carrier sheet, with no crop or deskew, takes the
    // pass-through route.
    call.sheet.nIsDuplex = 0;
    call.params.lOrientationAngle = 100;
    EXPECT_EQ(call.Call(), CDC_SUCCESS);
    EXPECT_EQ(call.ready, 1);
    EXPECT_EQ(call.outWidth, 70);
    EXPECT_EQ(call.outHeight, 30);
    EXPECT_EQ(call.lines, 0);
    EXPECT_EQ(csImageInfo.nPassThrough, 1);
    // An orientation angle of 100 is expected to be recorded as a merge rotation of 90.
    EXPECT_EQ(csImageInfo.nMergeRotateAngle, 90);
    EXPECT_EQ(csImageInfo.lBytesPerPixel, 3);
    EXPECT_EQ(csImageInfo.lXResolution, 150);
    EXPECT_EQ(LFIsCarrierSheet(), 0);
    EXPECT_EQ(csImageA.nIsReady, 0) << "a single side is not held";
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);

    // The side reads back byte for byte.
    const int step = 70 * 3;
    // The buffer is prefilled with 0xAB so that any byte the read leaves unwritten fails the
    // comparison.
    std::vector<uint8_t> out(static_cast<size_t>(step) * 30, 0xAB);
    // The side is not held, so the read takes the caller's source pixels again, with its own step,
    // and writes them into a packed 210-byte-a-line buffer.
    ASSERT_EQ(LFReadCDCSImage(strip.data(), nullptr, out.data(), 8, 3, 70, 30, 0, strip.step, step),
              CDC_SUCCESS);
    // The comparison runs row by row because the strip's step can differ from the packed output
    // step.
    for (int y = 0; y < 30; ++y)
        ASSERT_TRUE(
            std::equal(out.begin() + y * step, out.begin() + (y + 1) * step, strip.Pixel(0, y)))
            << y;
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
}

TEST_F(CdcsCarrierSheet, AUserAngleStopsTheVerticalFlip)
{
    const Strip strip = RgbSide(20, 20, 3);
    struct Case {
        int front, rear, noFlip, want;
    };
    // Each row gives front angle, rear angle, user no-flip and expected flag. A front of 90 or a
    // rear of -90 turns the flip off with a warning. A rear of 30 is dropped and leaves the flip
    // on. A user no-flip of 1 is kept without a warning.
    for (const Case& k : {Case{90, 0, 0, 1}, Case{0, -90, 0, 1}, Case{0, 30, 0, 0},
                          Case{0, 0, 1, 1}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << k.front << " " << k.rear << " " << k.noFlip);
        nDebugLevel = 1;
        std::remove(folder.file("DebugLog.Log").c_str());
        SideCall call(strip, kCarrier);
        call.sheet.nFrontRotateAngle = k.front;
        call.sheet.nRearRotateAngle = k.rear;
        call.sheet.nFrontVerticalNoFlip = k.noFlip;
        ASSERT_EQ(call.Call(), CDC_SUCCESS);
        EXPECT_EQ(csImageInfo.nFrontVerticalNoFlip, k.want);
        EXPECT_EQ(csImageInfo.nFrontRotateAngle, k.front == 90 ? 90 : 0);
        // Only a rear of -90 survives, and it is stored as the positive 270; every other rear
        // angle is stored as 0.
        EXPECT_EQ(csImageInfo.nRearRotateAngle, k.rear == -90 ? 270 : 0);
        const bool warned = Has(Log(), "Because user sets rotated angle, disable to flip front "
                                       "page on vertical merged.\n");
        // The warning appears exactly when a kept user angle, rather than the user's own no-flip,
        // turns the flip off.
        EXPECT_EQ(warned, k.front != 0 || k.rear == -90);
    }
}

// Front and rear of a merged pair handed through whole: the front waits for
// its rear, the rear reports the merged size, and the merged image holds
// both sides side by side with the rear's area padded below it.
TEST_F(CdcsCarrierSheet, MergedPairHeldWholeAndReadBack)
{
    const Strip front = RgbSide(100, 50, 1);
    const Strip rear = RgbSide(80, 40, 2);
    SideCall frontCall(front, kMerge);
    // The front of a merged pair is held in csImageA and produces no output until its rear
    // arrives.
    EXPECT_EQ(frontCall.Call(), CDC_WAIT_REAR_SIDE);
    EXPECT_EQ(frontCall.ready, 0);
    EXPECT_EQ(frontCall.outWidth, 0);
    EXPECT_EQ(frontCall.outHeight, 0);
    EXPECT_EQ(csImageA.nIsReady, 1);
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);

    SideCall rearCall(rear, kMerge, 1);
    EXPECT_EQ(rearCall.Call(), CDC_SUCCESS);
    EXPECT_EQ(rearCall.ready, 1);
    // The merged size is the two widths side by side, 100 + 80 = 180, by the taller height, 50.
    EXPECT_EQ(rearCall.outWidth, 180);
    EXPECT_EQ(rearCall.outHeight, 50);
    EXPECT_EQ(rearCall.lines, 0);
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);

    const int step = 180 * 3;
    std::vector<uint8_t> merged(static_cast<size_t>(step) * 50, 0xAB);
    ASSERT_EQ(LFReadCDCSMergeImage(merged.data(), step), CDC_SUCCESS);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 180; ++x) {
            const uint8_t* px = &merged[static_cast<size_t>(y) * step + x * 3];
            // The default pixel is the fill colour. It is what remains for x ≥ 100 and y ≥ 40, the
            // area under the 40-line rear.
            uint8_t want[3] = {10, 20, 30};
            if (x < 100) {
                std::copy(front.Pixel(x, y), front.Pixel(x, y) + 3, want);
            } else if (y < 40) {
                std::copy(rear.Pixel(x - 100, y), rear.Pixel(x - 100, y) + 3, want);
            }
            ASSERT_EQ(px[0], want[0]) << x << "," << y;
            ASSERT_EQ(px[1], want[1]) << x << "," << y;
            ASSERT_EQ(px[2], want[2]) << x << "," << y;
        }
    EXPECT_EQ(csImageA.pBlock, nullptr) << "the read gave the sides back";
}

// A new sheet (front, first document) forgets the last sheet's held sides.
TEST_F(CdcsCarrierSheet, NewSheetDropsTheLastSheetsSides)
{
    const Strip front = RgbSide(30, 20, 1);
    SideCall first(front, kMerge);
    ASSERT_EQ(first.Call(), CDC_WAIT_REAR_SIDE);
    // The rear call completes the pair and leaves it held in csImageB.
    ASSERT_EQ(SideCall(front, kMerge, 1).Call(), CDC_SUCCESS);
    ASSERT_EQ(csImageB.nIsReady, 1);
    SideCall next(front, kMerge);
    // This call clears nIsFirstDoc. As a front arriving after a finished pair, it still drops the
    // held rear and is itself held as the new front.
    next.params.nIsFirstDoc = 0;
    EXPECT_EQ(next.Call(), CDC_WAIT_REAR_SIDE);
    EXPECT_EQ(csImageB.nIsReady, 0);
    EXPECT_EQ(csImageA.nIsReady, 1);
}

// Unlike CdcsCarrierSheet, this fixture has no debug folder and does not reset the carrier state
// before each test, only after it.
class CdcsCarrierSheetMemory : public FailingAllocator {
protected:
    void SetUp() override
    {
        FailingAllocator::SetUp();
        croptest::ResetEngineRecords();
    }
    void TearDown() override
    {
        LFResetCDCS();
        croptest::ResetEngineRecords();
        FailingAllocator::TearDown();
    }
};

TEST_F(CdcsCarrierSheetMemory, HeldSideThatCannotBeAllocated)
{
    const Strip front = RgbSide(40, 30, 1);
    SideCall call(front, kMerge);
    // The first allocation is made to fail, so the front cannot be held. The call must report
    // CDC_NO_MEMORY with empty outputs and no block left allocated.
    FailAllocation(1);
    EXPECT_EQ(call.Call(), CDC_NO_MEMORY);
    EXPECT_EQ(call.ready, 0);
    EXPECT_EQ(call.outWidth, 0);
    EXPECT_EQ(csImageA.nIsReady, 0);
    EXPECT_EQ(csImageA.pBlock, nullptr);
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// Every allocation of an analysed merged pair failed in turn: the normal set
// is selected after each call and the carrier reset leaves nothing behind.
TEST_F(CdcsCarrierSheetMemory, NormalSetAfterEveryFailedAllocation)
{
    const qtxtest::ScannerPage frontPage = croptest::SmallPage(2.0, 1.5);
    const qtxtest::ScannerPage rearPage = croptest::SmallPage(1.8, 1.4, 0.0, 1, 150.0, 5);
    // If the front does not return a positive result, the pair ends there and the front must have
    // written no size and no ready flag. Otherwise the rear runs and its result is returned.
    auto runPair = [&]() {
        SideCall front(frontPage.image, kMerge | kCropDeskew);
        const int r = front.Call();
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        if (r <= 0) {
            EXPECT_EQ(front.outWidth, 0);
            EXPECT_EQ(front.ready, 0);
            return r;
        }
        SideCall rear(rearPage.image, kMerge | kCropDeskew, 1);
        const int rr = rear.Call();
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        if (rr <= 0) {
            EXPECT_EQ(rear.outWidth, 0);
        }
        return rr;
    };
    // The clean run counts how many allocations a full pair needs. The loop below then fails each
    // of them in turn.
    const int clean = runPair();
    ASSERT_EQ(clean, CDC_SUCCESS);
    LFResetCDCS();
    croptest::ResetEngineRecords();
    EXPECT_EQ(LiveBlocks(), 0u);
    const int requests = Allocations();
    // More than two requests ensure that the loop reaches failure points beyond the held front.
    ASSERT_GT(requests, 2);
    int failures = 0;
    for (int n = 1; n <= requests; ++n) {
        SCOPED_TRACE(n);
        const int before = Allocations();
        FailAllocation(n);
        const int r = runPair();
        failures += r == CDC_NO_MEMORY ? 1 : 0;
        // Failures are switched off before the reset, so cleaning up cannot itself fail.
        FailAllocation(0);
        LFResetCDCS();
        croptest::ResetEngineRecords();
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        EXPECT_EQ(LiveBlocks(), 0u);
        // The allocation counter must grow on every round, which shows that the run actually asked
        // for memory.
        EXPECT_GT(Allocations(), before);
    }
    // Not every failure point has to surface as CDC_NO_MEMORY, but at least one must.
    EXPECT_GT(failures, 0);
}

class CdcsCarrierSheetPages : public CdcsCarrierSheet {};

// Without a recognised sheet and with merging only on a sheet, the two
// sides of a merged pair come out as two single sides.
TEST_F(CdcsCarrierSheetPages, NoSheetWithMergeOnlyOnSheetGivesTwoSingleSides)
{
    const qtxtest::ScannerPage frontPage = croptest::SmallPage(2.0, 1.5);
    const qtxtest::ScannerPage rearPage = croptest::SmallPage(1.8, 1.4, 0.0, 1, 150.0, 5);
    // These plain pages carry no sheet header, so with merging limited to recognised sheets each
    // side is cropped and handed out on its own.
    const uint32_t flags = kMerge | kCropDeskew | CDC_FLAG_MERGE_ONLY_ON_SHEET;
    SideCall front(frontPage.image, flags);
    EXPECT_EQ(front.Call(), CDC_SUCCESS);
    EXPECT_EQ(front.ready, 1);
    // The tolerance of 6 pixels is 0.04 inch at 150 dpi.
    EXPECT_NEAR(front.outWidth, 2.0 * 150, 6);
    EXPECT_NEAR(front.outHeight, 1.5 * 150, 6);
    EXPECT_EQ(csImageInfo.nIsMergeMode, 0);
    EXPECT_EQ(csImageA.nIsReady, 0);

    SideCall rear(rearPage.image, flags, 1);
    EXPECT_EQ(rear.Call(), CDC_SUCCESS);
    EXPECT_EQ(rear.ready, 1);
    EXPECT_NEAR(rear.outWidth, 1.8 * 150, 6);
    EXPECT_NEAR(rear.outHeight, 1.4 * 150, 6);
    EXPECT_EQ(csImageB.nIsReady, 0);
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
}

// Merging without background switch renders each side with a 2-inch margin
// on every edge and trims it once held; the rear's call gives the shorter
// side back as many margin lines as it lacks.
TEST_F(CdcsCarrierSheetPages, MergedSidesAreTrimmedAndEvenedOut)
{
    const qtxtest::ScannerPage frontPage = croptest::SmallPage(2.0, 1.5);
    const qtxtest::ScannerPage rearPage = croptest::SmallPage(1.8, 1.2, 0.0, 1, 150.0, 5);
    // The margin is 2 inches at 150 dpi, which is 300 pixels on each edge.
    const int margin = 2 * 150;
    SideCall front(frontPage.image, kMerge | kCropDeskew);
    ASSERT_EQ(front.Call(), CDC_WAIT_REAR_SIDE);
    ASSERT_EQ(csImageA.nIsReady, 1);
    // The page is grey, one byte a pixel, so the bytes per line equal the rendered width, margins
    // included.
    const int renderedWidth = csImageA.lBytesPerLine;  // grey: a byte a pixel
    EXPECT_EQ(csImageA.lWidth, renderedWidth - 2 * margin);
    // The trimmed data starts margin lines down and margin bytes across. For example, with
    // 700-byte lines it starts 300 × 700 + 300 = 210300 bytes into the block.
    EXPECT_EQ(csImageA.pData - csImageA.pBlock,
              static_cast<ptrdiff_t>(margin) * csImageA.lBytesPerLine + margin);
    EXPECT_NEAR(csImageA.lWidth, 2.0 * 150, 6);
    EXPECT_NEAR(csImageA.lHeight, 1.5 * 150, 6);
    const int frontHeight = csImageA.lHeight;

    SideCall rear(rearPage.image, kMerge | kCropDeskew, 1);
    ASSERT_EQ(rear.Call(), CDC_SUCCESS);
    ASSERT_EQ(csImageB.nIsReady, 1);
    EXPECT_EQ(csImageB.lWidth, csImageB.lBytesPerLine - 2 * margin);
    // 0.3 inch fewer lines, well inside the margin: the rear grows to the front's height.
    EXPECT_EQ(csImageB.lHeight, frontHeight);
    // Evening out lengthens only the shorter side, so the front keeps its own height.
    EXPECT_EQ(csImageA.lHeight, frontHeight);
    // The merged width is the sum of the two trimmed widths.
    EXPECT_EQ(rear.outWidth, csImageA.lWidth + csImageB.lWidth);
    EXPECT_EQ(rear.outHeight, frontHeight);
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
}

TEST_F(CdcsCarrierSheet, ResetClearsTheSheetAndSelectsTheNormalSet)
{
    const Strip strip = RgbSide(10, 10, 1);
    ASSERT_EQ(cdcsSetCSImage(&csImageA, strip.data(), 3, 10, 10, strip.step), CDC_SUCCESS);
    ASSERT_EQ(cdcsSetCSImage(&csImageB, strip.data(), 3, 10, 10, strip.step), CDC_SUCCESS);
    csImageInfo.IsCarrierSheet = 3;
    csImageInfo.byFillR = 40;
    csImageOut.nWidth = 20;
    {
        // While the scope lives, cdcGetCDCInfo returns the carrier set's record. Its nNeedReset is
        // marked here so the test can see whether LFResetCDCS clears it.
        CdcCarrierSetScope carrier;
        cdcGetCDCInfo()->nNeedReset[0] = 1;
    }
    cdcGetCDCInfo()->nNeedReset[0] = 1;  // the normal set's own
    EXPECT_EQ(LFResetCDCS(), CDC_SUCCESS);
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
    EXPECT_EQ(csImageA.pBlock, nullptr);
    EXPECT_EQ(csImageB.nIsReady, 0);
    EXPECT_EQ(LFIsCarrierSheet(), 0);
    EXPECT_EQ(csImageInfo.byFillR, 0);
    EXPECT_EQ(csImageOut.nWidth, 0);
    // LFResetCDCS clears the carrier set's records together with the sheet state, but leaves the
    // normal set's nNeedReset alone.
    EXPECT_EQ(cdcGetCDCInfo()->nNeedReset[0], 1) << "the normal set is untouched";
    CdcCarrierSetScope carrier;
    EXPECT_EQ(cdcGetCDCInfo()->nNeedReset[0], 0);
}

}  // namespace

namespace {

// Drawn carrier sheets (the fixture kit's, 150 dpi, type 1 on the short
// sheet) through the whole analysis.
class CdcsCarrierSheetDrawn : public CdcsCarrierSheet {
protected:
    static qtxtest::CarrierSheetSpec ShortSheet()
    {
        qtxtest::CarrierSheetSpec spec;
        // The spec asks for type 1 on the short sheet, on a 7.5-inch page, with a 6 by 3 inch
        // document whose top sits right under the header's pattern and bar.
        spec.type = 1;
        spec.a5 = true;
        spec.pageHeightInch = 7.5;
        spec.docTopInch = qtxtest::carrier::kPatternHeightTypes125 + qtxtest::carrier::kBarInch;
        spec.docWidthInch = 6.0;
        spec.docHeightInch = 3.0;
        return spec;
    }
};

TEST_F(CdcsCarrierSheetDrawn, TheDocumentInsideARecognisedSheetIsCropped)
{
    const qtxtest::CarrierSheetSpec spec = ShortSheet();
    const qtxtest::CarrierSheet sheet = qtxtest::MakeCarrierSheet(spec);
    // The A5 flag matches the short sheet that the spec draws.
    SideCall call(sheet.image, kCarrier | kCropDeskew | CDC_FLAG_A5_SHEET);
    call.sheet.nIsDuplex = 0;
    EXPECT_EQ(call.Call(), CDC_SUCCESS);
    EXPECT_EQ(call.ready, 1);
    EXPECT_EQ(LFIsCarrierSheet(), 1);
    EXPECT_EQ(csImageInfo.nPassThrough, 0);
    // The document is found inside the sheet, across and down: its size
    // less the trims (0.04 inch, 6 pixels) and a pixel or two of edge.
    EXPECT_NEAR(call.outWidth, spec.docWidthInch * spec.xDpi, 8);
    EXPECT_NEAR(call.outHeight, spec.docHeightInch * spec.yDpi, 8);
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
}

TEST_F(CdcsCarrierSheetDrawn, ASheetCutBelowItsHeaderIsTooSmall)
{
    qtxtest::CarrierSheetSpec spec = ShortSheet();
    spec.document = false;
    // The page ends 0.93 inch below the sheet's top and carries no document.
    spec.pageHeightInch = spec.sheetTopInch + 0.93;
    const qtxtest::CarrierSheet sheet = qtxtest::MakeCarrierSheet(spec);
    nDebugLevel = 1;
    SideCall call(sheet.image, kCarrier | kCropDeskew);
    call.sheet.nIsDuplex = 0;
    // The engine finds the cut sheet, the crop inside it and the corners
    // find it too short: the side is handed out whole and starts over.
    EXPECT_EQ(call.Call(), CDC_NO_EDGE);
    // Although the result is CDC_NO_EDGE, the side is handed out at its full drawn size.
    EXPECT_EQ(call.outWidth, sheet.image.width);
    EXPECT_EQ(call.outHeight, sheet.image.height);
    EXPECT_EQ(LFIsCarrierSheet(), 1);
    EXPECT_EQ(call.lines, 0);
    CdcCarrierSetScope carrier;
    // The carrier set is left marked for a reset, so the next side starts its analysis over.
    EXPECT_EQ(cdcGetCDCInfo()->nNeedReset[0], 1);
    const std::string log = Log();
    EXPECT_NE(log.find("cdcsSetCSParameters Warning!! Too small document.\n"), std::string::npos);
}

}  // namespace
