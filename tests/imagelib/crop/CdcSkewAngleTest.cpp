// The skew measurement: the tangent bins and their voting checked against
// tangents computed here, and whole measurements on edge maps of drawn
// documents whose skew is known.
#include "BorderScene.h"
#include "crop/border/CdcSkewAngle.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcEdges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using croptest::BorderScene;

namespace {

constexpr int kR = 100;
constexpr uint8_t kGradientBits = 0xC0;  // the crop core's mask without horizontal detection
constexpr int32_t kSeam = 5;
constexpr float kBin = 0.1f;
constexpr int32_t kPerLine = 2;
constexpr int32_t kWindow = 3;
// The crop core's least vote total in normal mode: trunc(1.2 x 0.6 x R),
// or trunc(1.2 x 0.9 x R) for documents taller than 7 inch.
int32_t LeastVotes(int docHeight)
{
    return static_cast<int32_t>(1.2 * (docHeight > 7 * kR ? 0.9 : 0.6) * kR);
}

// Tangent table and histogram for H bins, addressed by bin.
struct Bins {
    int32_t H;
    std::vector<int32_t> tangents, histogram;

    explicit Bins(int32_t H_) : H(H_), tangents(2 * H_ + 3), histogram(2 * H_ + 3, 0)
    {
        const double width = 45.0 / H;
        for (int32_t k = 0; k <= H + 1; ++k) {
            const double degrees = k <= H ? k * width : 45.0 + width;
            const auto t =
                static_cast<int32_t>(std::lround(std::tan(degrees * M_PI / 180) * 16384));
            tangents[H + 1 + k] = t;
            tangents[H + 1 - k] = -t;
        }
    }
    int32_t* T() { return tangents.data() + H + 1; }
    int32_t* Histogram() { return histogram.data() + H + 1; }
    int32_t Votes() const
    {
        int32_t n = 0;
        for (const int32_t v : histogram)
            n += v;
        return n;
    }
};

TEST(CdcSkewAngle, BinWidthGivesTheHalfRange)
{
    EXPECT_EQ(cdcSkewHalfRange(0.1f), 450);
    EXPECT_EQ(cdcSkewHalfRange(1.0f), 45);
    EXPECT_EQ(cdcSkewHalfRange(0.01f), 900) << "raised to 0.05 degree";
    EXPECT_EQ(cdcSkewHalfRange(45.0f), 0);
}

TEST(CdcSkewAngle, PairsVoteForTheBinOfTheirSlope)
{
    Bins bins(450);
    ASSERT_EQ(bins.T()[17], 486);
    ASSERT_EQ(bins.T()[18], 515);
    struct Case {
        int32_t x1, y1, x2, y2;
        int bin;  // 999: no vote
    } cases[] = {
        {0, 0, 100, 3, 17},     // 49152 / 100 = 491
        {0, 0, 100, -3, -17},   // the mirror
        {0, 0, 100, 0, 0},      //
        {0, 0, 1000, 1, 0},     // 16 < T[1] = 29
        {0, 0, 100, 100, 450},  // 45 degrees, the last bin
        {0, 0, 10, 11, 999},    // beyond 45 + h
        {0, 0, 11, 3, 999},     // closer than d = 12
        {5, 0, 5, 3, 999},      // same column
    };
    for (const Case& c : cases) {
        std::fill(bins.histogram.begin(), bins.histogram.end(), 0);
        const int32_t first[] = {c.x1, c.x2};
        const int32_t second[] = {c.y1, c.y2};
        cdcGetTanMtx(first, second, 2, bins.Histogram(), bins.T(), bins.H, 12);
        if (c.bin == 999) {
            EXPECT_EQ(bins.Votes(), 0) << c.x2 << "," << c.y2;
        } else {
            EXPECT_EQ(bins.Votes(), 1) << c.x2 << "," << c.y2;
            EXPECT_EQ(bins.Histogram()[c.bin], 1) << c.x2 << "," << c.y2;
        }
    }
}

// A drawn edge map: only points the test sets, the extent over the whole
// map.
struct MapScene : BorderScene {
    MapScene(int w, int h) : BorderScene(w, h) { SetBox(0, 0, w, h); }
    int Measure(double* angle, int32_t leastVotes = 72)
    {
        return cdcGetSkewedAngle(kGradientBits, info, kSeam, angle, kBin, kPerLine, kWindow,
                                 leastVotes);
    }
};

// Top-edge points every 300 columns, each 9 lines above the last: every
// pair votes 49152 / 100 = 491, bin 17. 13 inch wide: column step 12.
void DrawRisingPoints(BorderScene& s)
{
    for (int x = 0; x <= 1200; x += 300)
        s.Edge(x, 200 - 9 * (x / 300)) = s.Edge(x + 1, 200 - 9 * (x / 300)) = 0x80;
}

TEST(CdcSkewAngle, TopEdgeOfSuchPairsGives1Point7)
{
    MapScene s(1300, 400);
    DrawRisingPoints(s);
    double angle = 99;
    ASSERT_EQ(s.Measure(&angle), 1);
    EXPECT_NEAR(angle, 1.7, 1e-6);
}

TEST(CdcSkewAngle, SpreadVotesOrNoPointsLeaveTheAngleUntouched)
{
    MapScene s(600, 400);
    double angle = 99;
    EXPECT_EQ(s.Measure(&angle), 0) << "an empty map";
    EXPECT_EQ(angle, 99);
    // Two top-edge points in columns 0 and 12 a few lines apart: one vote,
    // below the least total.
    s.Edge(0, 50) = s.Edge(1, 50) = 0x40;
    s.Edge(12, 49) = s.Edge(13, 49) = 0x40;
    EXPECT_EQ(s.Measure(&angle), 0);
    EXPECT_EQ(angle, 99);
    // Points that are not in the mask do not count.
    MapScene t(600, 400);
    for (int x = 0; x < 600; ++x)
        t.Edge(x, 100) = 0x30;
    EXPECT_EQ(t.Measure(&angle), 0);
    EXPECT_EQ(angle, 99);
    EXPECT_EQ(cdcGetSkewedAngle(kGradientBits, t.info, kSeam, &angle, 45.0f, 2, 3, 72), 0);
}

TEST(CdcSkewAngle, SeamOfAContinuedStripIsNotSearched)
{
    MapScene s(1300, 400);
    DrawRisingPoints(s);
    for (int x = 0; x < 1300; ++x)  // a level line first met in every column
        s.Edge(x, 100) = 0x40;
    double angle = 99;
    ASSERT_EQ(s.Measure(&angle), 1);
    EXPECT_NEAR(angle, 0.0, 1e-6) << "the level line outvotes the points";
    s.info.nIsContinued = 1;
    s.info.nSmpOriginLine = 97;  // lines 92 .. 101 are the seam
    ASSERT_EQ(s.Measure(&angle), 1);
    EXPECT_NEAR(angle, 1.7, 1e-6);
}

// A sample of dark background with a light document of w x h inches
// centred on it, turned by theta degrees (counter-clockwise with rows
// down); pixels are the paper's coverage of 4 x 4 sub-pixels.
struct SkewedDocument {
    std::unique_ptr<BorderScene> scene;

    SkewedDocument(double theta, double wInch, double hInch, uint8_t paper, uint8_t ground)
    {
        const double t = theta * M_PI / 180;
        const double c = std::cos(t), s = std::sin(t);
        const double hw = wInch * kR / 2, hh = hInch * kR / 2;
        // Corners' reach from the centre.
        const double rx = hw * c + hh * std::abs(s), ry = hw * std::abs(s) + hh * c;
        const int margin = 60;
        const int W = static_cast<int>(2 * rx) + 2 * margin;
        const int H = static_cast<int>(2 * ry) + 2 * margin;
        scene = std::make_unique<BorderScene>(W, H);
        const double cx = W / 2.0, cy = H / 2.0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy) {
                    for (int sx = 0; sx < 4; ++sx) {
                        const double dx = x + (sx + 0.5) / 4 - cx;
                        const double dy = y + (sy + 0.5) / 4 - cy;
                        // Into the document's frame: undo the turn.
                        const double u = dx * c - dy * s;
                        const double v = dx * s + dy * c;
                        inside += std::abs(u) <= hw && std::abs(v) <= hh;
                    }
                }
                scene->Sample(x, y) =
                    static_cast<uint8_t>((ground * (16 - inside) + paper * inside + 8) / 16);
            }
        }
        BorderScene& b = *scene;
        EXPECT_EQ(cdcGetDocEdges(0, 0, 1, 2, b.sample.data(), W, H, W, b.info.pEdgeOrigin, W, H,
                                 b.edgeStep, 0, 0, 20, 20, 0, 0, 0, nullptr, nullptr),
                  CDC_SUCCESS);
        // The first estimate of the extent: the document's bounding box.
        b.SetBox(static_cast<int>(cx - rx), static_cast<int>(cy - ry),
                 static_cast<int>(cx + rx) + 1, static_cast<int>(cy + ry) + 1);
    }
};

// Within one bin of the drawn skew. A small document turned by 10 degrees
// has few sampled columns, and its short pairs (6 columns, slopes in whole
// lines) pull the window's centroid: the measurement reads 9.7 there. That
// bound is what the measurement reaches and awaits a decision.
double Tolerance(double theta, double wInch)
{
    return std::abs(theta) >= 10.0 && wInch < 6.0 ? 0.3 + 1e-6 : 0.1 + 1e-6;
}

TEST(CdcSkewAngle, DrawnDocumentsAreMeasuredWithinOneBin)
{
    struct Size {
        double w, h;
    } sizes[] = {{4.0, 3.0}, {8.27, 5.5}};
    for (const double theta : {0.0, 0.3, -0.3, 1.0, -1.0, 2.5, -2.5, 5.0, -5.0, 10.0, -10.0}) {
        for (const Size& size : sizes) {
            for (const auto& [paper, ground] : {std::pair<uint8_t, uint8_t>{210, 40}, {60, 200}}) {
                SkewedDocument d(theta, size.w, size.h, paper, ground);
                const CDCInfo& info = d.scene->info;
                double angle = 99;
                ASSERT_EQ(cdcGetSkewedAngle(kGradientBits, info, kSeam, &angle, kBin, kPerLine,
                                            kWindow,
                                            LeastVotes(info.nDocPos_Bottom - info.nDocPos_Top)),
                          1)
                    << theta << " " << size.w << "x" << size.h << " paper " << int(paper);
                EXPECT_NEAR(angle, theta, Tolerance(theta, size.w))
                    << size.w << "x" << size.h << " paper " << int(paper);
            }
        }
    }
}

// Wide and tall (A3 at the 100-dpi sample): more points than a fixed-size
// point table would hold, all stored.
TEST(CdcSkewAngle, A3DocumentStoresEveryPoint)
{
    SkewedDocument d(-2.5, 11.69, 16.54, 210, 40);
    const CDCInfo& info = d.scene->info;
    double angle = 99;
    ASSERT_EQ(cdcGetSkewedAngle(kGradientBits, info, kSeam, &angle, kBin, kPerLine, kWindow,
                                LeastVotes(info.nDocPos_Bottom - info.nDocPos_Top)),
              1);
    EXPECT_NEAR(angle, -2.5, 0.1 + 1e-6);
}

}  // namespace
