// The final frame search on single documents drawn by the fixture kit at
// 300 dpi: cards, 200-mm receipts, 6 x 4 photos and A4 sheets, turned
// across +-10 degrees on black backings with noise. The search starts a
// little off the true angle, from the document's box in the 100-dpi grid;
// its angle, its frame's cover of the document and the document straightened
// with that frame are held against the drawing. Then the whole edge
// detector on two of them.
//
// The angle bound: a band holds five frame columns, so the samples of a
// side spread over fewer than 5 pixels at every angle within about 5 / S
// of the truth (S the side's extent, at least 0.95 of the document's longer
// side L), and those angles tie; a tie keeps the larger angle. Hence
// max(0.1 degrees, 5.5 / L radians).
#include "McdAnalysis.h"
#include "McdEdgeBench.h"
#include "MultiDocPage.h"

#include "multicrop/outputs/McdProducers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using mcdtest::AngleBound;
using mcdtest::EdgeBench;
using mcdtest::kRegion;
using namespace qtxtest;

namespace {

constexpr double kDpi = 300.0;
constexpr double kBackingMarginMm = 6.0;  // backing around the document's box
constexpr double kCutCells = 8.0;  // the test area's cut, 100-dpi cells each side
constexpr int kPaperLevel = 40;    // a straightened pixel above this is the document's

struct Case {
    DocKind kind;
    double widthMm, heightMm;
    double angleDeg;
    int backing;
};

constexpr double kCardW = kCardLongMm, kCardH = kCardShortMm;
constexpr double kPhotoW = kPhotoLongMm, kPhotoH = kPhotoShortMm;
const Case kCases[] = {
    {DocKind::Card, kCardW, kCardH, -10.0, 8},    {DocKind::Card, kCardW, kCardH, -5.3, 30},
    {DocKind::Card, kCardW, kCardH, -0.6, 15},    {DocKind::Card, kCardW, kCardH, 0.0, 22},
    {DocKind::Card, kCardW, kCardH, 2.9, 12},     {DocKind::Card, kCardW, kCardH, 7.4, 26},
    {DocKind::Card, kCardH, kCardW, 10.0, 18},    {DocKind::Receipt, 58.0, 200.0, -9.4, 20},
    {DocKind::Receipt, 80.0, 200.0, -1.9, 9},     {DocKind::Receipt, 58.0, 200.0, 6.1, 28},
    {DocKind::Photo, kPhotoW, kPhotoH, -9.9, 24}, {DocKind::Photo, kPhotoH, kPhotoW, 0.8, 30},
    {DocKind::Photo, kPhotoW, kPhotoH, 6.6, 16},  {DocKind::Sheet, 210.0, 297.0, -6.3, 13},
};
constexpr size_t kTurnedCard = 4, kNearlyUprightReceipt = 8;

// One document centred on a page its turned box fits with the margin.
MultiDocPage DrawPage(const Case& c, uint64_t seed)
{
    const double a = c.angleDeg * M_PI / 180.0;
    const double boxW = c.widthMm * std::fabs(std::cos(a)) + c.heightMm * std::fabs(std::sin(a));
    const double boxH = c.widthMm * std::fabs(std::sin(a)) + c.heightMm * std::fabs(std::cos(a));
    MultiDocPageSpec spec;
    spec.widthMm = std::ceil(boxW + 2 * kBackingMarginMm);
    spec.heightMm = std::ceil(boxH + 2 * kBackingMarginMm);
    spec.xDpi = spec.yDpi = kDpi;
    spec.backingLevel = c.backing;
    spec.seed = seed;
    DocSpec d;
    d.kind = c.kind;
    d.centreXMm = spec.widthMm / 2;
    d.centreYMm = spec.heightMm / 2;
    d.angleDeg = c.angleDeg;
    d.widthMm = c.widthMm;
    d.heightMm = c.heightMm;
    spec.docs = {d};
    return MakeMultiDocPage(spec);
}

// Case k's page, drawn once for all tests.
const MultiDocPage& CasePage(size_t k)
{
    static std::map<size_t, MultiDocPage> pages;
    auto found = pages.find(k);
    if (found == pages.end())
        found = pages.emplace(k, DrawPage(kCases[k], 11 + k)).first;
    return found->second;
}

// The document's cells in the 100-dpi grid: first and last column and row.
struct CellBox {
    int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
};
CellBox DocumentCells(const MultiDocPage& page)
{
    const SearchGrid g = DocumentGrid(page);
    CellBox box;
    for (int v = 0; v < g.height; ++v)
        for (int u = 0; u < g.width; ++u)
            if (g.At(u, v) == 1) {
                box.l = std::min(box.l, u);
                box.r = std::max(box.r, u);
                box.t = std::min(box.t, v);
                box.b = std::max(box.b, v);
            }
    return box;
}

// The share of document pixels (above kPaperLevel) in the rows and columns
// `inset` pixels inside the border of the document straightened with the
// frame; the smallest of the four. Each output pixel depends only on its
// frame position, so each row or column is straightened alone.
double StraightenedEdgeShare(const MultiDocPage& page, const EdgeBench& b, int32_t inset)
{
    const int32_t l = b.str_x[kRegion], t = b.str_y[kRegion];
    const int32_t r = b.end_x[kRegion], btm = b.end_y[kRegion];
    const auto share = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        std::vector<uint8_t> strip(static_cast<size_t>(x1 - x0) * (y1 - y0), 0);
        MCDDeskew(page.image.pixels.data(), page.image.width, page.image.height, x0, y0, x1, y1, 1,
                  b.theta[kRegion], strip.data(), 0, 1, 0, 0, 0, 0);
        const auto paper =
            std::count_if(strip.begin(), strip.end(), [](uint8_t v) { return v > kPaperLevel; });
        return static_cast<double>(paper) / strip.size();
    };
    return std::min(
        {share(l, t + inset, r, t + inset + 1), share(l, btm - 1 - inset, r, btm - inset),
         share(l + inset, t, l + inset + 1, btm), share(r - 1 - inset, t, r - inset, btm)});
}

struct Figures {
    int runs = 0;
    double worstError = 0.0, sumError = 0.0, worstErrorDeg = 0.0;
    double leastIoU = 1.0, leastShare = 1.0;
};

void Report(const std::map<std::string, Figures>& figures)
{
    for (const auto& [kind, f] : figures) {
        std::printf("%-8s %2d searches: angle error worst %.4f deg (%.2f of its bound), mean %.4f "
                    "deg; IoU least %.4f; straightened edge share least %.3f\n",
                    kind.c_str(), f.runs, f.worstErrorDeg, f.worstError, f.sumError / f.runs,
                    f.leastIoU, f.leastShare);
        ::testing::Test::RecordProperty(kind + "_worst_angle_error_deg",
                                        std::to_string(f.worstErrorDeg));
        ::testing::Test::RecordProperty(kind + "_least_iou", std::to_string(f.leastIoU));
    }
}

}  // namespace

TEST(McdFrameQuality, TheSearchFindsTurnedDocuments)
{
    // Starts off the truth by up to 1.5 degrees, on and off the 0.001 grid.
    const double kStartErrors[] = {0.0, 0.0037, -0.0037, 0.0143, -0.0143, 0.0262, -0.0262};

    std::map<std::string, Figures> figures;
    for (size_t k = 0; k < std::size(kCases); ++k) {
        const Case& c = kCases[k];
        const MultiDocPage& page = CasePage(k);
        const DocTruth& doc = page.docs[0];
        const CellBox cells = DocumentCells(page);
        const double truth = doc.angleDeg * M_PI / 180.0;
        const double bound = AngleBound(doc);
        EdgeBench bench(20, 20);
        bench.UsePage(page.image.pixels, page.image.width, page.image.height, 300, 3.0, kCutCells,
                      kCutCells, kCutCells, kCutCells);
        for (double e : kStartErrors) {
            SCOPED_TRACE(KindName(c.kind) + " at " + std::to_string(c.angleDeg) + " deg, started " +
                         std::to_string(e) + " off");
            // Map coordinates: the cell's column less the cut, plus the
            // map's one-pixel frame.
            const int shift = static_cast<int>(kCutCells) - 1;
            bench.min_x[kRegion] = cells.l - shift;
            bench.max_x[kRegion] = cells.r - shift;
            bench.min_y[kRegion] = cells.t - shift;
            bench.max_y[kRegion] = cells.b - shift;
            bench.theta[kRegion] = truth + e;
            mcdFrameSearch(bench.Begin());

            const double error = std::fabs(bench.theta[kRegion] - truth);
            const Box frame{static_cast<double>(bench.str_x[kRegion]),
                            static_cast<double>(bench.str_y[kRegion]),
                            static_cast<double>(bench.end_x[kRegion]),
                            static_cast<double>(bench.end_y[kRegion])};
            const double iou = FrameIoU(frame, bench.theta[kRegion], doc);
            const double share = StraightenedEdgeShare(page, bench, 4);
            EXPECT_LE(error, bound) << bench.theta[kRegion] << " for " << truth;
            EXPECT_GE(iou, 0.99);
            EXPECT_GE(share, 0.95);

            Figures& f = figures[KindName(c.kind)];
            ++f.runs;
            f.worstError = std::max(f.worstError, error / bound);
            f.worstErrorDeg = std::max(f.worstErrorDeg, error * 180.0 / M_PI);
            f.sumError += error * 180.0 / M_PI;
            f.leastIoU = std::min(f.leastIoU, iou);
            f.leastShare = std::min(f.leastShare, share);
        }
    }
    Report(figures);
}

TEST(McdFrameQuality, TheWholeDetectorFindsTurnedDocuments)
{
    // The document's 100-dpi cells as the region (no cut, ratio 3), the
    // drawn page as the grey page: all phases, then the search.
    for (size_t k : {kTurnedCard, kNearlyUprightReceipt}) {
        SCOPED_TRACE(KindName(kCases[k].kind));
        const MultiDocPage& page = CasePage(k);
        const DocTruth& doc = page.docs[0];
        const SearchGrid grid = DocumentGrid(page);
        EdgeBench bench(grid.width, grid.height);
        bench.Draw([&](int32_t x, int32_t y) { return grid.At(x, y) == 1; });
        bench.UsePage(page.image.pixels, page.image.width, page.image.height, 300, 3.0);
        ASSERT_EQ(bench.Detect(), 0);

        const double truth = doc.angleDeg * M_PI / 180.0;
        EXPECT_LE(std::fabs(bench.theta[kRegion] - truth), AngleBound(doc));
        const Box frame{
            static_cast<double>(bench.str_x[kRegion]), static_cast<double>(bench.str_y[kRegion]),
            static_cast<double>(bench.end_x[kRegion]), static_cast<double>(bench.end_y[kRegion])};
        EXPECT_GE(FrameIoU(frame, bench.theta[kRegion], doc), 0.99);
        // The page box is the frame's corners turned back: within a few
        // pixels of the document's corners (the samples lie about a pixel
        // outside the document, and the angle error moves a corner of a
        // card by up to 3 pixels).
        EXPECT_NEAR(bench.min_x[kRegion], doc.bounds.left, 6);
        EXPECT_NEAR(bench.max_x[kRegion], doc.bounds.right, 6);
        EXPECT_NEAR(bench.min_y[kRegion], doc.bounds.top, 6);
        EXPECT_NEAR(bench.max_y[kRegion], doc.bounds.bottom, 6);
    }
}
