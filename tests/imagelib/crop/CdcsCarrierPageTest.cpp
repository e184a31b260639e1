// Drawn carrier sheets (the fixture kit's, 150 dpi) through the analysis on
// the carrier record set as the carrier pipeline runs it (background from
// the top lines, preprocessing, the crop core in carrier mode), then the
// recognitions and the crop inside the sheet, and through the whole
// carrier-sheet pipeline. The found border is compared with the fixture's
// inner document less the top and bottom finishing trims.
#include "CarrierSheet.h"
#include "CorePage.h"
#include "CropTestSupport.h"
#include "PageAnalysis.h"
#include "PictureDegraders.h"
#include "PicturesOnFailure.h"
#include "ScannerPage.h"

#include "crop/border/CdcCropDeskew.h"
#include "crop/carrier/CdcsAnalysis.h"
#include "crop/carrier/CdcsCropInSheet.h"
#include "crop/carrier/CdcsRecognition.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr double kSampleDpi = 100.0;
constexpr double kIouGoal = 0.99;
// Trims of the finished border in sample pixels: top 0.04 inch, the
// others 0.02 inch.
constexpr double kTopTrim = 4.0, kTrim = 2.0;

struct Recognised {
    int result = 0;
    int sheet = 0, invert = 0, lx = 0, ly = 0, rx = 0, ry = 0;
    double height = 0.0;
};

class CarrierAnalysis {
public:
    explicit CarrierAnalysis(const qtxtest::RawImage& image, double dpi)
        : width_(image.width), height_(image.height)
    {
        croptest::ResetEngineRecords();
        cdcSetCarrierSheetMode(1);
        CDCRecordSet& set = *cdcGetRecordSet();
        const croptest::PageView view{image.pixels.data(), image.width, image.height,
                                      image.components, static_cast<int>(dpi)};
        EXPECT_EQ(croptest::LearnBackground(set, view), CDC_SUCCESS);
        EXPECT_EQ(croptest::PreprocessPage(set, view), CDC_SUCCESS);
        int requests = 0;
        const CDCBackground& bg = set.bg;
        core = cdcCropDeskew(bg.nIsBgReady[0], bg.backgroundVal[0], 1, 1, 1, 1, 0, 0,
                             bg.DoDetectHorizontal[0], &set.info, &requests, width_, height_, 0.08);
    }
    ~CarrierAnalysis()
    {
        croptest::ResetEngineRecords();
        cdcSetCarrierSheetMode(0);
    }
    CDCInfo& info() { return *cdcGetCDCInfo(); }

    // The families in the carrier pipeline's order; the first that finds a
    // sheet wins; each of the others must find none.
    Recognised Recognise(int mask)
    {
        Recognised found;
        auto keep = [&](const Recognised& r) {
            EXPECT_EQ(r.result, CDC_SUCCESS);
            if (r.sheet != 0 && found.sheet == 0)
                found = r;
            else
                EXPECT_EQ(r.sheet, 0) << "a second family claims the sheet";
        };
        Recognised r;
        r.result = cdcsCSRecognition_T5(0, 0, 0, mask, &r.sheet, &r.invert, &r.lx, &r.ly, &r.rx,
                                        &r.ry, &r.height);
        keep(r);
        r = Recognised{};
        r.result = cdcsCSRecognition_T3T4(0, 0, mask, &r.sheet, &r.invert, &r.lx, &r.ly, &r.rx,
                                          &r.ry, &r.height);
        keep(r);
        r = Recognised{};
        r.result = cdcsCSRecognition_T1T2(0, 0, 0, mask & 3, &r.sheet, &r.invert, &r.lx, &r.ly,
                                          &r.rx, &r.ry, &r.height);
        keep(r);
        return found;
    }

    int CropInSheet(const Recognised& r, double* offset)
    {
        const CDCBackground& bg = *cdcGetCDCBackground();
        const int dark = bg.nIsBgReady[0] != 0 && bg.backgroundVal[0] <= 23 ? 1 : 0;
        return cdcsCSCropDeskew(offset, 0, 0, 0, dark, 0, 0, r.sheet, 0, r.lx, r.ly, r.rx, r.ry,
                                r.height);
    }

    int core = 0;

private:
    int width_, height_;
};

qtxtest::CarrierSheetSpec Sheet(int type, double angle, bool reversed = false)
{
    qtxtest::CarrierSheetSpec spec;
    spec.type = type;
    spec.angleDeg = angle;
    spec.reversed = reversed;
    return spec;
}

// The inner document in sample pixels less the top and bottom trims, as a
// quadrilateral. The side searches place their points the trim outside
// the document's edge pixels, so the finished sides lie on its edges.
qtxtest::Quad TrimmedDocument(const qtxtest::CarrierSheet& sheet, double dpi)
{
    return croptest::InsetTurnedDocument(sheet.documentCorners, sheet.documentAngleDeg,
                                         kSampleDpi / dpi, qtxtest::Box{0.0, kTopTrim, 0.0, kTrim});
}

TEST(CdcsCarrierPage, FixtureSheetsAreRecognisedByTheirFamily)
{
    struct Case {
        int type;
        double angle;
        bool reversed;
        int mask;
        int sheet, invert;
    };
    // Types 1/2 invert when the reverse match won, type 5 when the forward
    // one did; the band family never inverts.
    const Case cases[] = {
        {1, 0.0, false, 25, 1, 0},  {1, 1.0, true, 25, 1, 1},   {2, -1.0, false, 26, 2, 0},
        {5, 0.0, false, 25, 17, 1}, {5, -1.0, true, 25, 17, 0}, {5, 1.0, false, 25, 17, 1},
        {3, 0.0, false, 29, 13, 0}, {4, 1.0, false, 25, 9, 0},  {4, -1.0, false, 24, 8, 0},
    };
    for (const Case& c : cases) {
        qtxtest::CarrierSheetSpec spec = Sheet(c.type, c.angle, c.reversed);
        spec.document = false;
        spec.a5 = true;  // the short sheet on a short page
        spec.pageHeightInch = 7.5;
        SCOPED_TRACE(spec.Describe());
        const qtxtest::CarrierSheet sheet = qtxtest::MakeCarrierSheet(spec);
        lftest::PicturesOnFailure pictures;
        pictures.Add("sheet", sheet.image);
        CarrierAnalysis analysis(sheet.image, spec.xDpi);
        const int topBefore = analysis.info().nBorderPos_T_Y;
        const Recognised r = analysis.Recognise(c.mask);
        EXPECT_EQ(r.sheet, c.sheet);
        EXPECT_EQ(r.invert, c.invert);
        // The header ends lie where the fixture put them (sample pixels).
        const double scale = kSampleDpi / spec.xDpi;
        std::printf("%s: top %d -> %d, ends (%d,%d) (%d,%d) truth (%.1f,%.1f) (%.1f,%.1f)\n",
                    spec.Describe().c_str(), topBefore, analysis.info().nBorderPos_T_Y, r.lx, r.ly,
                    r.rx, r.ry, sheet.patternLeft.x * scale, sheet.patternLeft.y * scale,
                    sheet.patternRight.x * scale, sheet.patternRight.y * scale);
        // The header top within 0.04 inch; the ends within 0.15 inch, the
        // left end of a type 2 pattern 0.197 inch in.
        EXPECT_NEAR(r.ly, sheet.patternLeft.y * scale, 4.0);
        EXPECT_NEAR(r.ry, sheet.patternRight.y * scale, 4.0);
        const double leftShift = c.type == 2 && !c.reversed ? 19.7 : 0.0;
        EXPECT_NEAR(r.lx, sheet.patternLeft.x * scale + leftShift, 15.0);
        EXPECT_NEAR(r.rx, sheet.patternRight.x * scale, 15.0);
        // The top point moved onto the header's top line.
        const qtxtest::Point a = sheet.patternLeft, b = sheet.patternRight;
        const double topAt =
            a.y + (b.y - a.y) * (analysis.info().nBorderPos_T_X / scale - a.x) / (b.x - a.x);
        EXPECT_NEAR(analysis.info().nBorderPos_T_Y, topAt * scale, 4.0);
    }
}

TEST(CdcsCarrierPage, PageWithoutAHeaderIsNoSheet)
{
    qtxtest::ScannerPageSpec spec;
    spec.backgroundLevel = qtxtest::background_level::kDark;
    spec.sensorNoise = 2;
    const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
    CarrierAnalysis analysis(page.image, spec.xDpi);
    const int top = analysis.info().nBorderPos_T_Y;
    const Recognised r = analysis.Recognise(29);
    EXPECT_EQ(r.sheet, 0);
    EXPECT_EQ(analysis.info().nBorderPos_T_Y, top);
}

TEST(CdcsCarrierPage, DocumentInsideASheetIsCroppedNotTheSheet)
{
    struct Case {
        int type;
        double angle;
    };
    const Case cases[] = {{1, 0.0}, {1, 1.0}, {5, -1.0}, {5, 0.0}, {1, -1.0}, {5, 1.0}};
    for (const Case& c : cases) {
        qtxtest::CarrierSheetSpec spec = Sheet(c.type, c.angle);
        // The document pushed up against the header's bar.
        spec.docTopInch = qtxtest::carrier::kPatternHeightTypes125 + qtxtest::carrier::kBarInch;
        SCOPED_TRACE(spec.Describe());
        const qtxtest::CarrierSheet sheet = qtxtest::MakeCarrierSheet(spec);
        CarrierAnalysis analysis(sheet.image, spec.xDpi);
        ASSERT_EQ(analysis.core, CDC_SUCCESS);
        const Recognised r = analysis.Recognise(25);
        ASSERT_EQ(r.sheet, c.type == 5 ? 17 : 1);
        double offset = -1.0;
        ASSERT_EQ(analysis.CropInSheet(r, &offset), CDC_SUCCESS);
        const CDCInfo& I = analysis.info();
        const double angle = I.dAngleLast[0];
        const double iou = qtxtest::IntersectionOverUnion(croptest::DeskewedBorder(I, angle),
                                                          TrimmedDocument(sheet, spec.xDpi));
        std::printf("%s: angle %.2f IoU %.4f offset %.2f\n", spec.Describe().c_str(), angle, iou,
                    offset);
        EXPECT_GE(iou, kIouGoal);
        // The analysis found the sheet's own bottom: the document's bottom was
        // searched again above it, and no offset is reported.
        EXPECT_EQ(offset, 0.0);
        EXPECT_EQ(I.nNeedReset[0], 0);
    }
}

// The whole pipeline on one side, as a single carrier-sheet request. On a
// background without noise the engine's analysis takes everything below the
// sheet for the scanner's fill and cuts the strip at the sheet's lowest
// point; the sheet's bottom must still be told from the document's.
TEST(CdcsCarrierPage, PipelineCropsTheDocumentNotTheSheet)
{
    struct Case {
        int type;
        double angle;
        int noise;  // sensor noise on the whole side
        bool a5;
        double docWidth, docHeight;
    };
    const Case cases[] = {
        {1, 0.0, 0, false, 8.0, 10.0},
        {5, 1.0, 2, false, 8.0, 10.0},
        {1, -1.0, 2, false, 8.0, 10.0},
        // Ends well inside the short sheet: its own bottom is kept.
        {1, 0.0, 0, true, 6.0, 3.0},
    };
    for (const Case& c : cases) {
        qtxtest::CarrierSheetSpec spec = Sheet(c.type, c.angle);
        spec.a5 = c.a5;
        spec.docWidthInch = c.docWidth;
        spec.docHeightInch = c.docHeight;
        spec.docTopInch = qtxtest::carrier::kPatternHeightTypes125 + qtxtest::carrier::kBarInch;
        if (c.a5)
            spec.pageHeightInch = 7.6;
        SCOPED_TRACE(spec.Describe() + ", noise " + std::to_string(c.noise));
        const qtxtest::CarrierSheet sheet = qtxtest::MakeCarrierSheet(spec);
        const qtxtest::RawImage image =
            c.noise > 0 ? qtxtest::AddNoise(sheet.image, c.noise, spec.seed) : sheet.image;
        lftest::PicturesOnFailure pictures;
        pictures.Add("sheet", image);
        croptest::ResetEngineRecords();
        LFResetCDCS();

        CSSheetParameters request{};
        CDCParameters params{};
        CDCSideParameters side{};
        request.CarrierSheetType = 25;
        params.nIsFirstDoc = 1;
        params.nFlags = CDC_FLAG_CARRIER_SHEET | CDC_FLAG_CROP | CDC_FLAG_DESKEW |
                        (c.a5 ? uint32_t{CDC_FLAG_A5_SHEET} : 0u);
        params.lResolutionUnit = 300;
        int ready = 0, lines = -1, width = 0, height = 0;
        const int dpi = static_cast<int>(spec.xDpi);
        ASSERT_EQ(LFCarrierSheet(&request, &params, &side, image.pixels.data(), image.width,
                                 image.height, image.width * image.components, 8, image.components,
                                 dpi, dpi, &ready, nullptr, &lines, &width, &height),
                  CDC_SUCCESS);
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(csImageInfo.IsCarrierSheet, c.type == 5 ? 17 : 1);

        // The output is the document's size less the trims, within 0.05 inch.
        const double toSource = spec.xDpi / kSampleDpi;
        EXPECT_NEAR(width, c.docWidth * spec.xDpi - 2 * kTrim * toSource, 0.05 * spec.xDpi);
        EXPECT_NEAR(height, c.docHeight * spec.yDpi - (kTopTrim + kTrim) * toSource,
                    0.05 * spec.yDpi);
        // The carrier set keeps the final border, in source pixels. The top
        // stays on the header's bar, so only a tall document meets the goal.
        CDCInfo border;
        {
            CdcCarrierSetScope carrier;
            border = *cdcGetCDCInfo();
        }
        const qtxtest::Quad document =
            croptest::InsetTurnedDocument(sheet.documentCorners, sheet.documentAngleDeg, 1.0,
                                          qtxtest::Box{kTrim * toSource, kTopTrim * toSource,
                                                       kTrim * toSource, kTrim * toSource});
        const double iou = qtxtest::IntersectionOverUnion(
            croptest::DeskewedBorder(border, border.dAngleLast[0]), document);
        std::printf("%s, noise %d: %d x %d, IoU %.4f\n", spec.Describe().c_str(), c.noise, width,
                    height, iou);
        if (!c.a5) {
            EXPECT_GE(iou, kIouGoal);
        }
        LFResetCDCS();
        croptest::ResetEngineRecords();
    }
}

}  // namespace
