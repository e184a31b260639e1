// Drawn pages through DeskewCropCont and GetDeskewCropContImage and the
// real crop engine at 300 dpi, each page handed over whole (the engine's
// one-shot page mode set before both calls): a duplex feeder sequence of
// A4 sheets on the plain engine, whose outputs are located on the flat
// documents by their pictures alone; a merged duplex carrier sheet on its
// twin; and a read after an analysis the engine refused. A simplex job
// whose second sheet is wider than its first runs at 150 dpi in strips.
#include "A4Page.h"
#include "AllocatorHooks.h"
#include "CarrierSheet.h"
#include "FeederSequence.h"
#include "FrontGoals.h"
#include "OutputPlacement.h"
#include "PictureLayout.h"
#include "PicturesOnFailure.h"
#include "ScannerPage.h"
#include "TestPage.h"

#include "crop/Crop.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "frame/Public.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qtxtest::RawImage;

constexpr int kDpi = 300;

NIDATA PageRecord(const RawImage& image, uint8_t scanType, uint16_t curPages, uint8_t autoCrop)
{
    NIDATA ni = lftest::MakePageRecord(static_cast<uint8_t>(8 * image.components),
                                       static_cast<uint32_t>(image.width),
                                       static_cast<uint32_t>(image.height), kDpi);
    ni.InImage.ScanType = scanType;
    ni.InImage.CurPages = curPages;
    ni.OutImage.AutoCrop = autoCrop;
    ni.OutImage.Rotate = 1;
    return ni;
}

struct PageResult {
    LF_MSG analysis = 1, read = 1;
    LF_STATUS analysisStatus = 1, readStatus = 1;
    float angle = 0.0f;
    int32_t requestLines = -1;
    uint8_t* block = nullptr;  // the caller's to free
};

// The whole page through both calls, each after the one-shot page mode.
PageResult RunPage(const RawImage& image, NIDATA& ni)
{
    PageResult r;
    void* pSrc = const_cast<uint8_t*>(image.pixels.data());
    cdcPageMode(1);
    r.analysis = DeskewCropCont(pSrc, nullptr, &ni, &r.angle, &r.analysisStatus, &r.requestLines);
    if (r.analysis < 0)
        return r;
    void* pOut = nullptr;
    cdcPageMode(1);
    r.read = GetDeskewCropContImage(pSrc, &pOut, &ni, nullptr, &r.readStatus, 0);
    r.block = static_cast<uint8_t*>(pOut);
    return r;
}

class StripCropPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hooks.installed());
        cdcResetCDC();
        m2sResetM2S();
    }
    void TearDown() override
    {
        cdcResetCDC();
        m2sResetM2S();
    }
    lftest::ScopedAllocatorHooks hooks;
};

// A small sheet of 3.5 x 4.5 inch on a dark background, grey.
qtxtest::ScannerPageSpec SmallSheet(double angle, uint64_t seed)
{
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = kDpi;
    spec.pageWidthInch = 4.6;
    spec.pageHeightInch = 5.8;
    spec.docWidthInch = 3.5;
    spec.docHeightInch = 4.5;
    spec.docCentreXInch = 2.3;
    spec.docCentreYInch = 3.0;
    spec.angleDeg = angle;
    spec.backgroundLevel = qtxtest::background_level::kDark;
    spec.sensorNoise = 3;
    spec.seed = seed;
    return spec;
}

// Two A4 sheets, front and rear in turn (CurPages 1 to 4), AutoCrop 0x11:
// the rear's crop refers to its front. Each output is held to rearIou
// (rear sides) or the goal (fronts).
void RunDuplexSequence(double rearIou)
{
    const double angles[] = {2.0, -1.5};
    uint16_t curPages = 0;
    for (int sheet = 0; sheet < 2; ++sheet) {
        const qtxtest::ScannerPageSpec spec = croptest::A4PageSpec(
            angles[sheet], qtxtest::background_level::kDark, false, kDpi, 1, 70 + sheet);
        const qtxtest::DuplexPair pair = qtxtest::MakeDuplexPair(spec);
        const RawImage flat =
            qtxtest::PaperDocument(spec.docWidthInch, spec.docHeightInch, kDpi, kDpi, 1,
                                   spec.content, spec.paperMarginInch, spec.seed);
        for (int rear = 0; rear < 2; ++rear) {
            SCOPED_TRACE(testing::Message() << "sheet " << sheet << (rear ? " rear" : " front"));
            const RawImage& image = rear ? pair.rear.image : pair.front.image;
            lftest::PicturesOnFailure pictures;
            pictures.Add("page", image);
            NIDATA ni = PageRecord(image, 2, ++curPages, 0x11);
            const PageResult r = RunPage(image, ni);
            ASSERT_EQ(r.analysis, ERR_SUCCESS);
            EXPECT_EQ(r.analysisStatus, SS_SUCCESS);
            EXPECT_EQ(r.requestLines, 0);
            EXPECT_NEAR(r.angle, (rear ? -1 : 1) * angles[sheet], croptest::kSkewTolerance);
            ASSERT_EQ(r.read, ERR_SUCCESS);
            EXPECT_EQ(r.readStatus, SS_SUCCESS);
            ASSERT_NE(r.block, nullptr);
            const uint32_t width = ni.OutImage.ImageWidth;
            const uint32_t height = ni.OutImage.ImageHeight;
            EXPECT_EQ(MemoryUsableSize(r.block), uint64_t{width} * height);

            RawImage out;
            out.width = static_cast<int>(width);
            out.height = static_cast<int>(height);
            out.components = 1;
            out.pixels.assign(r.block, r.block + size_t{width} * height);
            FreeMemory(r.block);
            pictures.Add("output", out);
            const double trim = croptest::kTrimInch * kDpi;
            const int expected = static_cast<int>(std::lround(trim));
            const croptest::OutputOffset at = croptest::LocateOutput(
                out, rear ? qtxtest::MirrorLeftRight(flat) : flat, expected, expected,
                static_cast<int>(std::lround(croptest::kSearchInch * kDpi)));
            const double iou =
                croptest::TrimmedDocumentIou(at, out.width, out.height, spec.docWidthInch * kDpi,
                                             spec.docHeightInch * kDpi, trim);
            std::printf("sheet %d %s: angle %+.2f, output %ux%u at (%d, %d), mean difference "
                        "%.1f, IoU %.4f\n",
                        sheet, rear ? "rear" : "front", r.angle, width, height, at.dx, at.dy,
                        at.meanDifference, iou);
            EXPECT_GE(iou, rear ? rearIou : croptest::kGoals.iou);
        }
    }
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

TEST_F(StripCropPages, DuplexFeederSequenceCropsAndDeskewsEachSide)
{
    // Measured: a rear whose crop refers to its front lies up to 10 pixels
    // off its document here (IoU 0.9857).
    RunDuplexSequence(croptest::kMeasuredRearReferringToFront.iou);
}

TEST_F(StripCropPages, MergedCarrierSheetComesWithItsRearSide)
{
    qtxtest::CarrierSheetSpec spec;
    spec.type = 1;  // the family sheet type 0 looks for
    spec.xDpi = spec.yDpi = kDpi;
    spec.a5 = true;  // AutoCrop bit 0x08 clear: an A5 sheet
    spec.pageHeightInch = 8.0;
    spec.docWidthInch = 4.0;
    spec.docHeightInch = 4.0;
    spec.angleDeg = 1.0;
    const qtxtest::CarrierPair pair = qtxtest::MakeCarrierPair(spec);

    NIDATA front = PageRecord(pair.front.image, 2, 1, 0x01);
    front.OutImage.Merge2Side = 0x01;
    const PageResult f = RunPage(pair.front.image, front);
    EXPECT_EQ(f.analysis, ERR_SUCCESS);
    EXPECT_EQ(f.analysisStatus, SS_BLANKPAGE);
    EXPECT_EQ(uint32_t{front.OutImage.ImageWidth}, 0u);
    EXPECT_EQ(uint32_t{front.OutImage.ImageHeight}, 0u);
    EXPECT_EQ(f.read, ERR_SUCCESS);
    EXPECT_EQ(f.readStatus, SS_BLANKPAGE);
    EXPECT_EQ(f.block, nullptr);

    NIDATA rear = PageRecord(pair.rear.image, 2, 2, 0x01);
    rear.OutImage.Merge2Side = 0x01;
    const PageResult r = RunPage(pair.rear.image, rear);
    EXPECT_EQ(r.analysis, ERR_SUCCESS);
    EXPECT_EQ(r.analysisStatus, SS_SUCCESS);
    EXPECT_EQ(r.read, ERR_SUCCESS);
    EXPECT_EQ(r.readStatus, SS_SUCCESS);
    ASSERT_NE(r.block, nullptr);
    const uint32_t width = rear.OutImage.ImageWidth;
    const uint32_t height = rear.OutImage.ImageHeight;
    EXPECT_EQ(MemoryUsableSize(r.block), uint64_t{width} * height);
    // Both inner documents side by side, neither larger than its sheet.
    // Measured: each side 0.93 of its document's width (2232 x 1374 for
    // two documents of 1200 x 1200).
    const double docW = spec.docWidthInch * kDpi, docH = spec.docHeightInch * kDpi;
    std::printf("merged %ux%u for documents of %.0fx%.0f\n", width, height, docW, docH);
    EXPECT_GE(width, 2 * docW * 0.92);
    EXPECT_GE(height, docH * 0.97);
    EXPECT_LE(width, 2 * spec.sheetWidthInch * kDpi);
    EXPECT_LE(height, pair.front.sheetHeightInch * kDpi);
    FreeMemory(r.block);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

// A simplex job whose second sheet is scanned wider than its first, each
// page handed over whole as one strip (no page mode, so the side carries
// lines from strip to strip): the side learns its background again at the
// new width, and the second output is the size of its sheet. Run under
// ASan, this also checks that nothing reads or writes past the first
// width's profile or carried lines.
TEST_F(StripCropPages, ASideWhoseStripsWidenLearnsItsBackgroundAgain)
{
    constexpr int kLowDpi = 150;
    struct Sheet {
        double pageWidthInch, pageHeightInch, docWidthInch, docHeightInch;
    };
    const Sheet sheets[] = {{4.0, 4.5, 3.0, 3.0}, {12.0, 6.5, 11.0, 5.0}};
    struct Case {
        const char* what;
        bool linePairs;
    };
    for (const Case k : {Case{"line-pairs background", true}, Case{"dark background", false}}) {
        SCOPED_TRACE(k.what);
        cdcResetCDC();
        uint16_t curPages = 0;
        for (const Sheet& sheet : sheets) {
            SCOPED_TRACE(testing::Message() << "page " << curPages + 1);
            qtxtest::ScannerPageSpec spec;
            spec.xDpi = spec.yDpi = kLowDpi;
            spec.pageWidthInch = sheet.pageWidthInch;
            spec.pageHeightInch = sheet.pageHeightInch;
            spec.docWidthInch = sheet.docWidthInch;
            spec.docHeightInch = sheet.docHeightInch;
            spec.docCentreXInch = sheet.pageWidthInch / 2;
            spec.docCentreYInch = 0.7 + sheet.docHeightInch / 2;
            spec.backgroundLevel = qtxtest::background_level::kDark;
            spec.linePairs = k.linePairs;
            spec.sensorNoise = 2;
            spec.seed = 40 + curPages;
            const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
            lftest::PicturesOnFailure pictures;
            pictures.Add("page", page.image);

            NIDATA ni = PageRecord(page.image, 1, ++curPages, 0x11);
            ni.InImage.XRes = ni.InImage.YRes = kLowDpi;
            void* pSrc = const_cast<uint8_t*>(page.image.pixels.data());
            float angle = 0.0f;
            int32_t lines = -1;
            LF_STATUS status = 1;
            ASSERT_EQ(DeskewCropCont(pSrc, nullptr, &ni, &angle, &status, &lines), ERR_SUCCESS);
            EXPECT_EQ(status, SS_SUCCESS);
            void* pOut = nullptr;
            ASSERT_EQ(GetDeskewCropContImage(pSrc, &pOut, &ni, nullptr, &status, 0), ERR_SUCCESS);
            EXPECT_EQ(status, SS_SUCCESS);
            ASSERT_NE(pOut, nullptr);
            const uint32_t width = ni.OutImage.ImageWidth;
            const uint32_t height = ni.OutImage.ImageHeight;
            EXPECT_EQ(MemoryUsableSize(pOut), uint64_t{width} * height);
            pictures.Add("output", pOut, width, height, 1);
            FreeMemory(pOut);
            // The sheet less the core's trims, within the border's reach.
            const double trim = 2 * croptest::kTrimInch * kLowDpi;
            EXPECT_NEAR(width, sheet.docWidthInch * kLowDpi - trim, 5.0);
            EXPECT_NEAR(height, sheet.docHeightInch * kLowDpi - trim, 5.0);
            // The background was learnt on this page's strip.
            const CDCBackground& bg = *cdcGetCDCBackground();
            EXPECT_EQ(bg.nBgStripWidth[0], page.image.width);
            EXPECT_EQ(bg.nBgLineSize[0], k.linePairs ? page.image.width : 0);
        }
        cdcResetCDC();
        EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
    }
}

TEST_F(StripCropPages, AReadAfterARefusedAnalysisFailsCleanly)
{
    struct Case {
        const char* what;
        uint8_t autoCrop;
        LF_MSG readMsg;
    };
    // The engine supports no page at 40 dpi.
    const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(SmallSheet(1.0, 9));
    for (const Case k :
         {Case{"plain", 0x11, ERR_ILLEGALDATA}, Case{"carrier", 0x01, ERR_UNKNOWN}}) {
        SCOPED_TRACE(k.what);
        NIDATA ni = PageRecord(page.image, 1, 1, k.autoCrop);
        ni.InImage.XRes = ni.InImage.YRes = 40;
        void* pSrc = const_cast<uint8_t*>(page.image.pixels.data());
        float angle = 0.0f;
        int32_t lines = -1;
        LF_STATUS status = 1;
        const LF_MSG analysis = DeskewCropCont(pSrc, nullptr, &ni, &angle, &status, &lines);
        EXPECT_LT(analysis, 0);
        EXPECT_LT(status, 0);
        EXPECT_FALSE(cdcIsRunning());

        void* pOut = nullptr;
        EXPECT_EQ(GetDeskewCropContImage(pSrc, &pOut, &ni, nullptr, &status, 0), k.readMsg);
        EXPECT_EQ(status, SS_PROCESSFAIL);
        EXPECT_EQ(pOut, nullptr);
        EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
        EXPECT_FALSE(cdcIsRunning());
    }
}

}  // namespace
