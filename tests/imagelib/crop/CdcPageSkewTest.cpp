// Scanner pages through the first document's analysis: the background
// learnt from the page's top lines, preprocessing and the skew measured
// with the crop core's arguments, against the page's drawn angle.
#include "CropTestSupport.h"
#include "PageAnalysis.h"
#include "PicturesOnFailure.h"
#include "ScannerPage.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qtxtest::ScannerPage;
using qtxtest::ScannerPageSpec;

// Draws scanner pages with a known skew and runs each through background learning, preprocessing
// and skew measurement in that order, expecting the measured angle within 0.1 degree of the drawn
// one and with the same sign. Analyse drives the engine's global record set and clears it before
// and after each page, so no page sees another's background. HalfSheet fixes the page and document
// geometry, ExpectMeasured checks one page, and ExpectTable turns rows of angle, background,
// components and dpi into pages. A background of kLinePairs is not a level: it selects a
// line-pairs page drawn at the dark level.
struct Outcome {
    int learnt, preprocessed, measured;
    int linePairs;  // the background learnt as line pairs
    double angle;
};

Outcome Analyse(const ScannerPage& page)
{
    croptest::ResetEngineRecords();
    CDCRecordSet& set = *cdcGetRecordSet();
    const croptest::PageView view{page.image.pixels.data(), page.image.width, page.image.height,
                                  page.image.components, static_cast<int>(page.spec.xDpi)};
    Outcome o{};
    // 99 lies outside every tested angle, so if the measurement never writes the angle, the
    // EXPECT_NEAR check fails.
    o.angle = 99;
    o.learnt = croptest::LearnBackground(set, view);
    // Read straight after learning, from the first entry of the learnt background, before
    // preprocessing runs.
    o.linePairs = set.bg.IsLinePair[0];
    o.preprocessed = croptest::PreprocessPage(set, view);
    // Skew is measured only after a successful preprocessing; otherwise measured keeps the 0 of
    // the value-initialised Outcome, and ExpectMeasured's assert on it fails.
    if (o.preprocessed == CDC_SUCCESS)
        o.measured = croptest::MeasureSkew(set, &o.angle);
    croptest::ResetEngineRecords();
    return o;
}

// An 8.27 x 5.83 inch document centred at (5.5, 4.8) on an 11 x 9 inch page leaves 4.8 - 5.83 / 2
// ≈ 1.9 inch of background above it. The fixed noise and seed make each page reproducible.
ScannerPageSpec HalfSheet(double angle, int level, bool linePairs, int components, double dpi)
{
    ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = dpi;
    spec.components = components;
    spec.pageWidthInch = 11.0;
    spec.pageHeightInch = 9.0;
    spec.docWidthInch = 8.27;
    spec.docHeightInch = 5.83;
    spec.docCentreXInch = 5.5;
    spec.docCentreYInch = 4.8;
    spec.angleDeg = angle;
    spec.backgroundLevel = level;
    spec.linePairs = linePairs;
    spec.sensorNoise = 3;
    spec.seed = 7;
    return spec;
}

constexpr int kLinePairs = -1;  // the background "level" of a line-pairs page

struct Case {
    double angle;
    int background;
    int components;
    double dpi;
};

// Within one bin of the drawn angle, with its sign.
void ExpectMeasured(const ScannerPageSpec& spec)
{
    const ScannerPage page = qtxtest::MakeScannerPage(spec);
    lftest::PicturesOnFailure pictures;
    pictures.Add("page", page.image);
    const Outcome o = Analyse(page);
    ASSERT_EQ(o.learnt, CDC_SUCCESS) << spec.Describe();
    EXPECT_EQ(o.linePairs, spec.linePairs ? 1 : 0) << spec.Describe();
    ASSERT_EQ(o.preprocessed, CDC_SUCCESS) << spec.Describe();
    ASSERT_EQ(o.measured, 1) << spec.Describe();
    // A tolerance of 0.1 plus 1e-6 lets a result exactly one 0.1-degree bin away pass despite
    // floating rounding.
    EXPECT_NEAR(o.angle, page.angleDeg, 0.1 + 1e-6) << spec.Describe();
    // A zero angle has no sign, so the sign check is skipped for it.
    if (page.angleDeg != 0.0) {
        EXPECT_EQ(o.angle > 0, page.angleDeg > 0) << spec.Describe();
    }
}

void ExpectTable(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // kLinePairs (-1) becomes the line-pairs flag, and the real level passed is kDark.
        const bool linePairs = c.background == kLinePairs;
        ExpectMeasured(HalfSheet(c.angle,
                                 linePairs ? qtxtest::background_level::kDark : c.background,
                                 linePairs, c.components, c.dpi));
    }
}

const double kAngles[] = {0.0, 0.3, -0.3, 1.0, -1.0, 2.5, -2.5, 5.0, -5.0, 10.0, -10.0};

// 11 angles times 5 backgrounds gives 55 grey pages at 150 dpi.
TEST(CdcPageSkew, GreyPagesOnEveryBackground)
{
    using namespace qtxtest::background_level;
    std::vector<Case> cases;
    for (const double angle : kAngles)
        for (const int background : {kBlack, kDark, kGrey, kLight, kLinePairs})
            cases.push_back({angle, background, 1, 150});
    ExpectTable(cases);
}

TEST(CdcPageSkew, ColourAnd300DpiPages)
{
    using namespace qtxtest::background_level;
    std::vector<Case> cases;
    // 4 angles times 3 backgrounds gives 12 colour pages at 150 dpi. The second loop adds 3 x 2 =
    // 6 grey pages at 300 dpi.
    for (const double angle : {0.3, -2.5, 5.0, -10.0})
        for (const int background : {kDark, kLight, kLinePairs})
            cases.push_back({angle, background, 3, 150});
    for (const double angle : {-1.0, 2.5, 10.0})
        for (const int background : {kBlack, kGrey})
            cases.push_back({angle, background, 1, 300});
    ExpectTable(cases);
}

// A3 at 300 dpi: wide and tall, more edge points than the capacity the
// least-votes test assumes; every point is stored.
TEST(CdcPageSkew, A3At300Dpi)
{
    // At 300 dpi the 11.69 x 16.54 inch document is about 3507 x 4962 pixels, centred on a 13 x 18
    // inch page.
    ScannerPageSpec spec = HalfSheet(-2.5, qtxtest::background_level::kDark, false, 1, 300);
    spec.pageWidthInch = 13.0;
    spec.pageHeightInch = 18.0;
    spec.docWidthInch = 11.69;
    spec.docHeightInch = 16.54;
    spec.docCentreXInch = 6.5;
    spec.docCentreYInch = 9.0;
    ExpectMeasured(spec);
}

}  // namespace
