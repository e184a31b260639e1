// Whole scanner pages through the engine's front in page mode, as the
// interface's deskew-crop call drives it: A4 documents on every background
// class (line pairs too), grey and colour, 150 and 300 dpi, turned by up to
// 10 degrees either way. The reported skew must lie within one bin (0.1
// degree) of the drawn one; the output, located on the flat document by
// its picture alone, must cover the document less the 0.02-inch trims with
// an intersection over union of at least 0.99 and show paper all along its
// outer ring. Where the engine falls short the measured figures are the
// bounds (FrontGoals.h); bench/CropQualityReport.cpp measures the goals.
#include "A4Page.h"
#include "FrontGoals.h"
#include "FrontSession.h"
#include "OutputPlacement.h"
#include "PicturesOnFailure.h"
#include "ScannerPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

using croptest::kSearchInch;
using croptest::kSkewTolerance;
using croptest::kTrimInch;
using croptest::StripView;
using qtxtest::ScannerPageSpec;

struct Background {
    const char* name;
    int level;
    bool linePairs;
};
constexpr Background kBlack{"black", qtxtest::background_level::kBlack, false};
constexpr Background kDark{"dark", qtxtest::background_level::kDark, false};
constexpr Background kGrey{"grey", qtxtest::background_level::kGrey, false};
constexpr Background kLight{"light", qtxtest::background_level::kLight, false};
constexpr Background kLinePairs{"line pairs", 0, true};

ScannerPageSpec A4(const Background& bg, double angle, int dpi, int components)
{
    return croptest::A4PageSpec(angle, bg.level, bg.linePairs, dpi, components, 11);
}

struct PageOutcome {
    float angle = 0.0f;
    double iou = 0.0;
    int nonPaperRings = -1;
};

PageOutcome RunPage(const ScannerPageSpec& spec, lftest::PicturesOnFailure& pictures)
{
    PageOutcome m;
    const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
    pictures.Add("page", page.image);
    const int dpi = static_cast<int>(spec.xDpi);
    cdcResetCDC();

    const StripView strip = StripView::Whole(page.image);
    croptest::FrontAnalysis a = croptest::StripAnalysis(strip, dpi);
    EXPECT_EQ(croptest::AnalyseHeld(a), ERR_SUCCESS);
    EXPECT_EQ(a.status, SS_SUCCESS);
    EXPECT_EQ(a.requestLines, 0) << "page mode carries nothing";
    m.angle = a.angle;
    if (a.width < 1 || a.height < 1) {
        ADD_FAILURE() << "no output size";
        return m;
    }

    const croptest::FetchedOutput o =
        croptest::FetchOutput(strip, StripView{}, 0, dpi, a.width, a.height);
    EXPECT_EQ(o.msg, ERR_SUCCESS);
    EXPECT_EQ(o.status, SS_SUCCESS);
    if (o.image.width != a.width)
        return m;
    pictures.Add("output", o.image);
    m.nonPaperRings = croptest::NonPaperRings(o.image);

    const qtxtest::RawImage flat =
        qtxtest::PaperDocument(spec.docWidthInch, spec.docHeightInch, spec.xDpi, spec.yDpi,
                               spec.components, spec.content, spec.paperMarginInch, spec.seed);
    const double trim = kTrimInch * dpi;
    const int expected = static_cast<int>(std::lround(trim));
    const croptest::OutputOffset at = croptest::LocateOutput(
        o.image, flat, expected, expected, static_cast<int>(std::lround(kSearchInch * dpi)));
    m.iou = croptest::TrimmedDocumentIou(at, o.image.width, o.image.height, spec.docWidthInch * dpi,
                                         spec.docHeightInch * dpi, trim);
    std::printf("%s %d dpi %s %+5.1f deg: angle %+.2f, output %dx%d at (%d, %d), mean difference "
                "%.1f, IoU %.4f, rings not paper %d\n",
                spec.linePairs ? "line pairs" : std::to_string(spec.backgroundLevel).c_str(), dpi,
                spec.components == 3 ? "colour" : "grey", spec.angleDeg, a.angle, a.width, a.height,
                at.dx, at.dy, at.meanDifference, m.iou, m.nonPaperRings);
    return m;
}

// The measured bounds, by the page's skew.
croptest::OutputBounds Measured(double angle)
{
    return std::fabs(angle) == 5.0 ? croptest::kMeasuredAtFiveDegrees : croptest::kMeasured;
}

void CheckPage(const ScannerPageSpec& spec, const croptest::OutputBounds& bounds)
{
    SCOPED_TRACE(spec.Describe());
    lftest::PicturesOnFailure pictures;
    const PageOutcome m = RunPage(spec, pictures);
    EXPECT_NEAR(m.angle, spec.angleDeg, kSkewTolerance);
    EXPECT_GE(m.iou, bounds.iou);
    EXPECT_GE(m.nonPaperRings, 0) << "no output";
    EXPECT_LE(m.nonPaperRings, bounds.nonPaperRings);
}

void CheckPage(const ScannerPageSpec& spec)
{
    CheckPage(spec, Measured(spec.angleDeg));
}

// Each background class with four of the skews; together every skew
// meets at least two classes.
struct ClassCase {
    Background bg;
    double angles[4];
};

void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << c.bg.name;
}

class CdcFrontPage : public ::testing::TestWithParam<ClassCase> {};

TEST_P(CdcFrontPage, GreyAt150Dpi)
{
    for (const double angle : GetParam().angles)
        CheckPage(A4(GetParam().bg, angle, 150, 1));
}

INSTANTIATE_TEST_SUITE_P(EveryBackground, CdcFrontPage,
                         ::testing::Values(ClassCase{kBlack, {0.0, 2.5, -5.0, 10.0}},
                                           ClassCase{kDark, {1.0, -2.5, 5.0, -10.0}},
                                           ClassCase{kGrey, {-1.0, 2.5, -5.0, 10.0}},
                                           ClassCase{kLight, {0.0, -1.0, 5.0, -10.0}},
                                           ClassCase{kLinePairs, {1.0, -2.5, 5.0, -10.0}}),
                         [](const auto& info) {
                             std::string name = info.param.bg.name;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

TEST(CdcFrontPageColour, EveryBackgroundAt150Dpi)
{
    CheckPage(A4(kBlack, -2.5, 150, 3));
    CheckPage(A4(kDark, 5.0, 150, 3));
    CheckPage(A4(kGrey, -10.0, 150, 3));
    CheckPage(A4(kLight, 1.0, 150, 3));
    CheckPage(A4(kLinePairs, -5.0, 150, 3));
}

// Few whole pages at 300 dpi: CI time.
TEST(CdcFrontPage300Dpi, GreyAndColour)
{
    CheckPage(A4(kDark, 2.5, 300, 1));
    CheckPage(A4(kLinePairs, -10.0, 300, 1));
    CheckPage(A4(kLight, -5.0, 300, 3));
}

}  // namespace
