// Carrier headers read back with the run-length measurer match the header
// templates cell by cell, with the bar and the band where they belong.
#include "CarrierSheet.h"
#include "PictureLayout.h"
#include "RunLengths.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

using namespace qtxtest;

namespace {

// A header-only strip: 1.6 inches of page are enough for every family.
CarrierSheetSpec HeaderStrip(int type, bool reversed)
{
    CarrierSheetSpec s;
    s.type = type;
    s.reversed = reversed;
    s.pageHeightInch = 1.6;
    s.sheetLeftInch = 0.35;  // the pattern starts on a whole pixel
    s.backgroundLevel = background_level::kLight;
    s.document = false;
    return s;
}

// The cells of a row between the pattern ends, from the measured runs: each
// run is as many cells as its length holds 1/8 inches.
std::vector<int> CellsOf(const std::vector<PixelRun>& runs, double cellPixels)
{
    std::vector<int> cells;
    for (const PixelRun& r : runs) {
        const long n = std::lround(r.length / cellPixels);
        EXPECT_NEAR(r.length, n * cellPixels, 1.0) << "run at " << r.start;
        cells.insert(cells.end(), static_cast<size_t>(n), r.dark ? -1 : 1);
    }
    return cells;
}

int FirstDark(const std::vector<PixelRun>& runs)
{
    for (const PixelRun& r : runs)
        if (r.dark)
            return r.start;
    return -1;
}

}  // namespace

TEST(CarrierSheet, HeaderReadsBackAsItsTemplatesWithTheBarBelowTheTop)
{
    // Light cells per row as the header templates list them.
    struct Case {
        int type;
        bool reversed;
        double rowA, rowB;
        std::set<int> lightA, lightB, eitherA, eitherB;
    };
    const Case cases[] = {
        {1, false, 0.345, 0.69, {6, 29, 52, 63, 64, 65, 66, 67}, {61}, {61, 62}, {60, 62, 63}},
        {2, true, 0.345, 0.69, {6, 29, 52, 63, 64, 65, 66, 67}, {61}, {61, 62}, {60, 62, 63}},
        {5,
         false,
         0.236,
         0.472,
         {6, 28, 50},
         {13, 14, 17, 18, 19},
         {0, 2, 10, 15, 65, 67},
         {0, 6, 12, 16, 61, 67}},
    };
    for (const Case& c : cases) {
        const CarrierSheet sheet = MakeCarrierSheet(HeaderStrip(c.type, c.reversed));
        SCOPED_TRACE(sheet.spec.Describe());
        const double dpi = 150.0;
        const double cell = 0.125 * dpi;
        const int left = static_cast<int>(std::lround(sheet.patternLeft.x));
        const int right = static_cast<int>(std::lround(sheet.patternRight.x));
        EXPECT_NEAR(sheet.patternRight.x - sheet.patternLeft.x, 8.5 * dpi, 1e-9);
        EXPECT_NEAR(sheet.patternLeft.x, (0.35 + 0.25) * dpi, 1e-9);
        const double top = sheet.spec.sheetTopInch * dpi;
        for (int row = 0; row < 2; ++row) {
            const double d = row == 0 ? c.rowA : c.rowB;
            const int y = static_cast<int>(top + (d + 0.03) * dpi);
            const std::vector<int> cells =
                CellsOf(MeasureRuns(sheet.image, RunAxis::Row, y, 150, left, right), cell);
            ASSERT_EQ(cells.size(), 68u) << "row " << row;
            const std::set<int>& light = row == 0 ? c.lightA : c.lightB;
            const std::set<int>& either = row == 0 ? c.eitherA : c.eitherB;
            for (int k = 0; k < 68; ++k) {
                if (either.count(k))
                    continue;
                const int drawn = cells[static_cast<size_t>(c.reversed ? 67 - k : k)];
                EXPECT_EQ(drawn, light.count(k) ? 1 : -1) << "row " << row << " cell " << k;
            }
        }
        // Down a column between cells: the sheet's top edge, then the bar
        // 0.835 inch below it.
        const int x = left + static_cast<int>(cell * 33.5);
        const int sheetTop = FirstDark(MeasureRuns(sheet.image, RunAxis::Column, x, 130));
        const int bar = FirstDark(MeasureRuns(sheet.image, RunAxis::Column, x, 34));
        EXPECT_NEAR(sheetTop, top, 1.0);
        EXPECT_NEAR(bar - sheetTop, 0.835 * dpi, 1.0);
    }
}

TEST(CarrierSheet, BandOfTypes3And4LiesBetweenItsStatedDistances)
{
    struct Case {
        int type;
        double bandInch;
    };
    for (const Case& c : {Case{3, 8.593}, Case{4, 8.396}}) {
        CarrierSheetSpec spec = HeaderStrip(c.type, false);
        spec.backgroundLevel = background_level::kBlack;
        const CarrierSheet sheet = MakeCarrierSheet(spec);
        SCOPED_TRACE(spec.Describe());
        const double dpi = 150.0;
        const double top = spec.sheetTopInch * dpi;
        // Along a row through the band: one dark run of the band's length.
        const int y = static_cast<int>(top + 0.2 * dpi);
        int longest = 0;
        for (const PixelRun& r : MeasureRuns(sheet.image, RunAxis::Row, y, 34))
            if (r.dark)
                longest = std::max(longest, r.length);
        EXPECT_NEAR(longest, c.bandInch * dpi, 1.0);
        // Down the middle: background, body, band 0.06 to 0.415 inch, body,
        // bar 0.475 inch below the top.
        const std::vector<PixelRun> runs =
            MeasureRuns(sheet.image, RunAxis::Column, sheet.image.width / 2, 34);
        ASSERT_GE(runs.size(), 5u);
        // The dark background above the sheet is the first run.
        EXPECT_TRUE(runs[0].dark);
        EXPECT_NEAR(runs[1].start, top, 1.0);
        EXPECT_NEAR(runs[2].start - top, 0.06 * dpi, 1.0);
        EXPECT_NEAR(runs[2].start + runs[2].length - top, 0.415 * dpi, 1.0);
        EXPECT_NEAR(runs[4].start - top, 0.475 * dpi, 1.0);
    }
}

TEST(CarrierSheet, BlankRearDocumentDiffersFromTheMirroredFrontOnlyInsideTheDocument)
{
    CarrierSheetSpec spec;
    spec.xDpi = spec.yDpi = 50.0;
    spec.blankRearDocument = true;
    const CarrierPair pair = MakeCarrierPair(spec);
    SCOPED_TRACE(spec.Describe());
    const RawImage mirrored = MirrorLeftRight(pair.front.image);
    const RawImage& rear = pair.rear.image;
    ASSERT_EQ(rear.pixels.size(), mirrored.pixels.size());
    // The rear's upright document box in its own (mirrored) pixels: grown
    // by two pixels it holds every drawn document pixel, shrunk by two only
    // the document's own.
    const Quad& d = pair.rear.documentCorners;
    const double left = std::min(d[0].x, d[1].x), right = std::max(d[0].x, d[1].x);
    const double top = d[0].y, bottom = d[2].y;
    auto within = [&](int x, int y, double by) {
        return x >= left - by && x < right + by && y >= top - by && y < bottom + by;
    };
    int outsideDiffer = 0, rearBelowPaper = 0, frontInk = 0;
    for (int y = 0; y < rear.height; ++y)
        for (int x = 0; x < rear.width; ++x) {
            const size_t i = static_cast<size_t>(y) * rear.width + x;
            if (!within(x, y, 2))
                outsideDiffer += rear.pixels[i] != mirrored.pixels[i] ? 1 : 0;
            if (within(x, y, -2)) {
                rearBelowPaper += rear.pixels[i] < kPaperLow ? 1 : 0;
                frontInk += mirrored.pixels[i] < 128 ? 1 : 0;
            }
        }
    EXPECT_EQ(outsideDiffer, 0);
    EXPECT_EQ(rearBelowPaper, 0) << "the rear's document is bare paper";
    EXPECT_GT(frontInk, 1000) << "the front's document carries content";
}
