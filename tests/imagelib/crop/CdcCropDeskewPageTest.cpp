// The crop core on drawn A4 pages (8.27 x 11.69 inch, content inside a
// paper margin, sensor noise) through background learning and
// preprocessing as a first document, then the core. The skew must come within one bin (0.1 degree)
// of the drawn one, and the border, turned into the deskewed frame as the output-size stage does,
// must cover the true document with an intersection over union of at least 0.99. The searches
// place each point outside the document's outermost edge pixels and the finish moves it back by
// the 0.02-inch trim, so the border lies on the document's edge, not the trim inside it.
#include "A4Page.h"
#include "CorePage.h"
#include "FeederSequence.h"
#include "PicturesOnFailure.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using croptest::CoreFlags;
using croptest::CorePage;

namespace {

constexpr double kSkewTolerance = 0.1 + 1e-9;
constexpr double kTrimInch = 0.02;
constexpr double kIouGoal = 0.99;

struct Background {
    const char* name;
    int level;
    bool linePairs;
};

qtxtest::ScannerPageSpec A4(double angle, const Background& bg, double dpi, int components)
{
    return croptest::A4PageSpec(angle, bg.level, bg.linePairs, dpi, components, 7);
}

struct Measured {
    int result;
    double angle;
    double iou;
    int requests;
};

Measured Analyse(const qtxtest::ScannerPage& page, double dpi)
{
    CorePage core(page.image, dpi);
    EXPECT_EQ(core.backgroundResult, CDC_SUCCESS) << page.spec.Describe();
    Measured m{};
    m.result = core.Run(&m.requests);
    m.angle = core.info.dAngleLast[0];
    m.iou = qtxtest::IntersectionOverUnion(croptest::DeskewedBorder(core.info, m.angle),
                                           croptest::InsetDocument(page, 0.0, 0.0));
    return m;
}

void Check(const qtxtest::ScannerPageSpec& spec)
{
    const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
    lftest::PicturesOnFailure pictures;
    pictures.Add("page", page.image);
    const Measured m = Analyse(page, spec.xDpi);
    std::printf("%s: angle %.2f IoU %.4f\n", spec.Describe().c_str(), m.angle, m.iou);
    EXPECT_EQ(m.result, CDC_SUCCESS) << spec.Describe();
    EXPECT_NEAR(m.angle, spec.angleDeg, kSkewTolerance) << spec.Describe();
    EXPECT_GE(m.iou, kIouGoal) << spec.Describe();
    EXPECT_EQ(m.requests, 0) << "the document ends inside the page";
}

// A 4.5 x 5.8 inch sheet in the middle of a 6 x 7.4 inch scan.
qtxtest::ScannerPageSpec SmallSheet(double dpi, double angle, int backing)
{
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = dpi;
    spec.pageWidthInch = 6.0;
    spec.pageHeightInch = 7.4;
    spec.docWidthInch = 4.5;
    spec.docHeightInch = 5.8;
    spec.docCentreXInch = 3.0;
    spec.docCentreYInch = 3.7;
    spec.angleDeg = angle;
    spec.backgroundLevel = backing;
    spec.sensorNoise = 3;
    spec.seed = 90;
    return spec;
}

class CdcCropDeskewA4 : public ::testing::TestWithParam<Background> {};

TEST_P(CdcCropDeskewA4, GreyAt150DpiWithinOneBinAndTheCropGoal)
{
    for (const double angle : {0.0, 1.0, -1.0, 3.0, -3.0, 10.0, -10.0})
        Check(A4(angle, GetParam(), 150, 1));
}

INSTANTIATE_TEST_SUITE_P(EveryBackground, CdcCropDeskewA4,
                         ::testing::Values(Background{"black", 10, false},
                                           Background{"dark", 45, false},
                                           Background{"grey", 80, false},
                                           Background{"light", 200, false},
                                           Background{"linePairs", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CdcCropDeskewPage, ColourAndThreeHundredDpi)
{
    const Background light{"light", 200, false};
    const Background dark{"dark", 45, false};
    const Background linePairs{"linePairs", 0, true};
    Check(A4(3.0, light, 150, 3));
    Check(A4(-10.0, linePairs, 150, 3));
    Check(A4(-3.0, dark, 300, 1));
    Check(A4(1.0, light, 300, 3));
}

// A document on a background as light as its paper (the kit's paper is
// 236 to 244): the edge map sees only the printed content, which starts at
// the paper margin. The border keeps the paper: all the printed content,
// at worst with background around it.
TEST(CdcCropDeskewPage, PaperAsLightAsTheBackgroundKeepsAllContent)
{
    for (const double angle : {0.0, 2.5}) {
        const qtxtest::ScannerPageSpec spec = SmallSheet(100, angle, 238);
        SCOPED_TRACE(spec.Describe());
        const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
        CorePage core(page.image, spec.xDpi);
        ASSERT_EQ(core.backgroundResult, CDC_SUCCESS);
        int requests = -1;
        ASSERT_EQ(core.Run(&requests), CDC_SUCCESS);
        const double margin = spec.paperMarginInch * spec.xDpi;
        const qtxtest::Quad content = croptest::InsetDocument(page, margin, margin);
        const qtxtest::Quad border = croptest::DeskewedBorder(core.info, core.info.dAngleLast[0]);
        // The content lies inside the border when their intersection is
        // the whole content: IoU x (border + content - intersection) =
        // intersection.
        const double iou = qtxtest::IntersectionOverUnion(border, content);
        const double b = std::fabs(qtxtest::SignedArea(border));
        const double c = std::fabs(qtxtest::SignedArea(content));
        const double inter = iou * (b + c) / (1.0 + iou);
        EXPECT_GE(inter / c, 0.999) << "printed content outside the border";
        // Not the sheet the search could not find, but the whole scan.
        const double sheet = std::fabs(qtxtest::SignedArea(croptest::InsetDocument(page, 0, 0)));
        EXPECT_GT(b, 1.3 * sheet) << "the whole scan is kept";
    }
}

// Light backings a few levels from the paper, the sheet's edges showing by
// a slight shadow all round: the border search finds the sheet, and the
// crop keeps to it, colour at 300 dpi (backing 232, paper 235) and at 200
// dpi (backing 229, paper 237). On the sheet turned 4.9 degrees the shadow
// is darker than the paper by more than ink is: the border search places
// its points outside it, and the blank margin the rule looks for lies past
// the shadow.
TEST(CdcCropDeskewPage, LightBackingWithVisibleEdgesCropsToTheSheet)
{
    constexpr double kSheetIou = 0.985;
    struct Case {
        double dpi;
        int backing, paper, shadowLevel;
        double angle;
    };
    for (const Case& c : {Case{300, 232, 235, 220, 0.0}, Case{200, 229, 237, 215, 2.0},
                          Case{300, 232, 235, 190, -4.9}}) {
        qtxtest::ScannerPageSpec spec = SmallSheet(c.dpi, c.angle, c.backing);
        spec.components = 3;
        spec.paperLevel = c.paper;
        spec.shadowInch = 0.02;
        spec.shadowLevel = c.shadowLevel;
        spec.shadowAllRound = true;
        const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
        const Measured m = Analyse(page, spec.xDpi);
        std::printf("%s: angle %.2f IoU %.4f\n", spec.Describe().c_str(), m.angle, m.iou);
        EXPECT_EQ(m.result, CDC_SUCCESS) << spec.Describe();
        EXPECT_NEAR(m.angle, spec.angleDeg, kSkewTolerance) << spec.Describe();
        // The whole scan would score 0.59; the border kept on the shadow's
        // outer side a few pixels more than on the paper's edge.
        EXPECT_GE(m.iou, kSheetIou) << spec.Describe();
    }
}

TEST(CdcCropDeskewPage, DocumentOnTheLeftImageSideKeepsColumnZero)
{
    const Background light{"light", 200, false};
    qtxtest::ScannerPageSpec spec = A4(0.0, light, 150, 1);
    spec.docCentreXInch = spec.docWidthInch / 2;
    const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
    CorePage core(page.image, 150);
    int requests = -1;
    ASSERT_EQ(core.Run(&requests), CDC_SUCCESS);
    EXPECT_EQ(core.info.dAngleLast[0], 0.0);
    EXPECT_EQ(core.info.nBorderPos_L_X, 0) << "no trim within 15 sample pixels of the side";
    EXPECT_NEAR(core.info.nBorderPos_R_X, page.corners[1].x - kTrimInch * 150, 6);
}

// A feeder strip that ends 0.2 inch above the lowest corner of a document
// skewed 2.5 degrees; the same strip with the document at 1 degree.
TEST(CdcCropDeskewPage, LowerCornerPastTheStripEndAsksForLines)
{
    const double dpi = 150;
    const Background light{"light", 200, false};
    const qtxtest::ScannerPage skewed = qtxtest::MakeScannerPage(A4(2.5, light, dpi, 1));
    double lowest = 0;
    for (const qtxtest::Point& p : skewed.corners)
        lowest = std::max(lowest, p.y);
    const int cut = static_cast<int>(std::ceil(lowest - 0.2 * dpi));
    const qtxtest::CornerOverrun strip = qtxtest::CutBelowLowerCorner(skewed, cut);

    CorePage core(skewed.image, dpi, strip.cutLine);
    int requests = -1;
    ASSERT_EQ(core.Run(&requests), CDC_SUCCESS);
    std::printf("2.5 degrees, strip of %d lines: request lines %d, the corner needs %d\n",
                strip.cutLine, requests, strip.cornerLines);
    EXPECT_NEAR(core.info.dAngleLast[0], 2.5, kSkewTolerance);
    EXPECT_GE(requests, strip.cornerLines) << "the corner is estimated on the low side";

    const qtxtest::ScannerPage level = qtxtest::MakeScannerPage(A4(1.0, light, dpi, 1));
    CorePage levelCore(level.image, dpi, strip.cutLine);
    ASSERT_EQ(levelCore.Run(&requests), CDC_SUCCESS);
    EXPECT_EQ(requests, 0) << "below 1.5 degrees";
}

}  // namespace

