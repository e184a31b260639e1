// Block threshold: ink ranges of whole blocks worked from the smoothing,
// peak, mean-of-means and foot steps by hand; the sample value of a
// colour pixel; depths that give no range; the peak list, the feet and
// the nearest valleys on given histograms; the debug chart read back.
#include "orientation/preprocess/AOPreprocess.h"

#include "frame/Public.h"
#include "frame/debug.h"
#include "frame/tiff.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using lftest::TestPage;

struct Range {
    int32_t low, high;
    bool operator==(const Range& o) const { return low == o.low && high == o.high; }
};

std::ostream& operator<<(std::ostream& os, const Range& r)
{
    return os << "(" << r.low << ", " << r.high << ")";
}

// The range of the block at its page's origin, 600 x step pixels a side;
// resolution and bytes per line are passed as values the call must not
// read.
Range Threshold(const TestPage& page, int32_t step, int32_t* pResult = nullptr)
{
    Range r{-77, -88};
    const int32_t last = 600 * step - 1;
    const int32_t result = AOP_BlockThreshold(
        page.data(), static_cast<int32_t>(page.ni.InImage.Pixel),
        static_cast<int32_t>(page.ni.InImage.Line), -5, page.ni.InImage.BitsPerPixel, 1, step, 0, 0,
        last, last, &r.low, &r.high);
    if (pResult != nullptr)
        *pResult = result;
    return r;
}

// A 600 x 600 grey page whose sampled rows (every third) hold `first`
// for the first n of 200 and `rest` after.
TestPage RowsPage(int32_t n, uint8_t first, uint8_t rest)
{
    TestPage page(8, 600, 600, first);
    page.Fill(LFRect::FromInclusive(0, 3 * n, 599, 599), rest);
    return page;
}

TEST(AOPBlockThreshold, WholeGreyBlocksGiveTheWorkedRanges)
{
    const struct {
        const char* name;
        TestPage page;
        Range range;
    } cases[] = {
        // Smoothed peak at 254, T 126: nothing is below it on this page.
        {"every sample 255", TestPage(8, 600, 600, 255), {-1, 126}},
        // Peaks 40 and 230, T 135 between them, outside both peaks' feet.
        {"paper 230, print 40", RowsPage(180, 230, 40), {-1, 135}},
        // 93 % below T 120: light print on a dark ground.
        {"dark ground 20, print 220", RowsPage(186, 20, 220), {120, 256}},
        // T 126 falls between the feet 115 and 141 of the one peak: the
        // left foot bounds the range.
        {"every sample 128", TestPage(8, 600, 600, 128), {-1, 115}},
        // At the first split (128) almost nothing lies below; at the last
        // (T 192, outside the feet 122..148) 91 % does: dark.
        {"91 % at 135, 9 % at 250", RowsPage(182, 135, 250), {192, 256}},
        // 5 x 5 samples smooth away: no peak, T 0, range (-1, 0).
        {"13 x 13 page", TestPage(8, 13, 13, 90), {-1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t result = -9;
        EXPECT_EQ(Threshold(c.page, 1, &result), c.range);
        EXPECT_EQ(result, 0);
    }
}

TEST(AOPBlockThreshold, StepTwoSamplesEverySixthPixel)
{
    // Only pixels at multiples of 6 in both axes carry the 90 % / 10 %
    // rows; everything between them is print.
    TestPage page(8, 1200, 1200, 40);
    for (int32_t y = 0; y < 1080; y += 6)
        for (int32_t x = 0; x < 1200; x += 6)
            page.data()[y * 1200 + x] = 230;
    EXPECT_EQ(Threshold(page, 2), (Range{-1, 135}));
}

TEST(AOPBlockThreshold, ColourPixelsAreSampledByLuminance)
{
    const struct {
        uint8_t rgb[3];
        int32_t value;
    } pixels[] = {{{255, 0, 0}, 79},      {{0, 255, 0}, 151},     {{0, 0, 255}, 23},
                  {{255, 230, 150}, 230}, {{150, 230, 255}, 207}, {{5, 60, 30}, 40}};
    for (const auto& p : pixels)
        EXPECT_EQ(aoPixelLuminance(p.rgb), p.value);

    // The paper-and-print rows again, as colours of luminance 230 and 40
    // whose bytes read in the other order would be 207 and 45.
    TestPage page(24, 600, 600);
    page.FillColour(LFRect::FromInclusive(0, 0, 599, 539), 255, 230, 150);
    page.FillColour(LFRect::FromInclusive(0, 540, 599, 599), 5, 60, 30);
    EXPECT_EQ(Threshold(page, 1), (Range{-1, 135}));
}

TEST(AOPBlockThreshold, NoRangeLeavesTheOutputsAlone)
{
    const struct {
        const char* name;
        uint8_t bits;
        int32_t step;
        int32_t result;
    } cases[] = {{"1-bit page", 1, 1, 0},
                 {"16-bit page", 16, 1, -1},
                 {"2-bit page", 2, 1, -1},
                 {"step 0", 8, 0, -1},
                 {"negative step", 8, -3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer of a 16-bit page is simply twice the bytes.
        std::vector<uint8_t> pixels(600 * 600 * 2, 128);
        int32_t low = -77;
        int32_t high = -88;
        EXPECT_EQ(AOP_BlockThreshold(pixels.data(), 600, 600, 300, c.bits, 75, c.step, 0, 0, 599,
                                     599, &low, &high),
                  c.result);
        EXPECT_EQ(low, -77);
        EXPECT_EQ(high, -88);
    }
    int32_t low = -77;
    EXPECT_EQ(AOP_BlockThreshold(nullptr, 600, 600, 300, 8, 600, 1, 0, 0, 599, 599, &low, nullptr),
              -1);
    EXPECT_EQ(low, -77);
}

// --- Histogram steps on given histograms -----------------------------------------

using Histogram = std::vector<int32_t>;

struct Analysis {
    std::vector<int32_t> peaks, valleys;
    int32_t highest = AOP_NO_PEAK, second = AOP_NO_PEAK, third = AOP_NO_PEAK;
};

Analysis Analyse(const Histogram& h)
{
    int32_t peaks[AOP_HISTOGRAM_BINS];
    int32_t valleys[AOP_HISTOGRAM_BINS];
    int32_t peakCount = -1;
    int32_t valleyCount = -1;
    Analysis a;
    EXPECT_EQ(AOP_HistogramPeakAnalysis(h.data(), peaks, &peakCount, valleys, &valleyCount,
                                        &a.highest, &a.second, &a.third),
              0);
    a.peaks.assign(peaks, peaks + peakCount);
    a.valleys.assign(valleys, valleys + valleyCount);
    return a;
}

Histogram Smoothed(Histogram h)
{
    EXPECT_EQ(AOP_HistogramSmooth(h.data()), 0);
    return h;
}

TEST(AOPHistogram, SmoothingKeepsALevelAndLosesASparseOne)
{
    EXPECT_EQ(Smoothed(Histogram(256, 7)), Histogram(256, 7));
    Histogram sparse(256, 0);
    sparse[90] = 25;  // the 13 x 13 page's 25 samples
    EXPECT_EQ(Smoothed(sparse), Histogram(256, 0));
    Histogram corner(256, 0);
    corner[0] = 3;
    EXPECT_EQ(Smoothed(corner), Histogram(256, 0));
}

TEST(AOPHistogram, SmoothedBlocksPeakWhereTheWorkedRangesSay)
{
    Histogram white(256, 0);
    white[255] = 40000;
    const Analysis w = Analyse(Smoothed(white));
    EXPECT_EQ(w.highest, 254);
    EXPECT_EQ(w.second, AOP_NO_PEAK);

    Histogram paper(256, 0);
    paper[230] = 36000;
    paper[40] = 4000;
    const Analysis p = Analyse(Smoothed(paper));
    EXPECT_EQ(p.peaks, (std::vector<int32_t>{40, 230}));
    EXPECT_EQ(p.highest, 230);
    EXPECT_EQ(p.second, 40);
    EXPECT_EQ(p.third, AOP_NO_PEAK);
}

TEST(AOPHistogram, PeaksAndValleysAreMiddlesOfPlateaus)
{
    // A plateau 50..53 and three single bins of one value.
    Histogram h(256, 0);
    for (int32_t i = 50; i <= 53; ++i)
        h[i] = 100;
    h[100] = h[150] = h[200] = 40;
    const Analysis a = Analyse(h);
    EXPECT_EQ(a.peaks, (std::vector<int32_t>{51, 100, 150, 200}));
    EXPECT_EQ(a.valleys, (std::vector<int32_t>{24, 76, 125, 175, 228}));
    EXPECT_EQ(a.highest, 51);
    EXPECT_EQ(a.second, 100);  // the earliest of equal peaks
    EXPECT_EQ(a.third, 150);

    const struct {
        const char* name;
        int32_t level;
        int32_t highest;
    } flat[] = {{"equal non-zero bins", 9, 127}, {"all zero", 0, AOP_NO_PEAK}};
    for (const auto& f : flat) {
        SCOPED_TRACE(f.name);
        const Analysis b = Analyse(Histogram(256, f.level));
        EXPECT_EQ(b.peaks, std::vector<int32_t>{127});
        EXPECT_EQ(b.valleys, std::vector<int32_t>{127});
        EXPECT_EQ(b.highest, f.highest);
        EXPECT_EQ(b.second, AOP_NO_PEAK);
        EXPECT_EQ(b.third, AOP_NO_PEAK);
    }
}

struct Feet {
    int32_t left, right, leftValley, rightValley;
    bool operator==(const Feet& o) const
    {
        return left == o.left && right == o.right && leftValley == o.leftValley &&
               rightValley == o.rightValley;
    }
};

std::ostream& operator<<(std::ostream& os, const Feet& f)
{
    return os << "feet " << f.left << ", " << f.right << " valleys " << f.leftValley << ", "
              << f.rightValley;
}

Histogram Bins(std::initializer_list<std::pair<int32_t, int32_t>> bins)
{
    Histogram h(256, 0);
    for (const auto& [i, v] : bins)
        h[i] = v;
    return h;
}

TEST(AOPHistogram, FeetEndWhereTheSlopeEnds)
{
    const struct {
        const char* name;
        Histogram h;
        std::vector<int32_t> valleys;
        int32_t peak;
        Feet feet;
    } cases[] = {
        // Left foot 0 without a walk; the right walk reaches the empty bin 3,
        // which stays although valley 255 lies beyond.
        {"peak at 0", Bins({{0, 100}, {1, 80}, {2, 40}}), {}, 0, {0, 3, 0, 255}},
        {"peak at 1", Bins({{0, 90}, {1, 100}, {2, 50}}), {}, 1, {0, 3, 0, 255}},
        // Right foot 255 without a walk; the left walk stops above the
        // empty bin 250.
        {"peak at 255",
         Bins({{251, 20}, {252, 40}, {253, 60}, {254, 80}, {255, 100}}),
         {},
         255,
         {250, 255, 0, 255}},
        {"peak at 254",
         Bins({{252, 30}, {253, 70}, {254, 100}, {255, 90}}),
         {},
         254,
         {251, 255, 0, 255}},
        // The left walk stops on a flat step below half the peak (98), the
        // right one where the histogram rises again (101); both lie on
        // mass and move halfway to the valleys 60 and 140.
        {"feet on mass",
         Bins({{96, 30}, {97, 30}, {98, 30}, {99, 80}, {100, 100}, {101, 60}, {102, 70}}),
         {20, 60, 100, 140, 200},
         100,
         {79, 120, 60, 140}},
        // A flat step at exactly half the peak (50 of 100) is no stop: the
        // walk goes on to the empty bin 95, which stays.
        {"flat step at half the peak",
         Bins({{96, 50}, {97, 50}, {98, 50}, {99, 80}, {100, 100}}),
         {},
         100,
         {95, 101, 0, 255}},
        // The left walk runs out of bins: foot 0 on mass, valley 0.
        {"walk to the left end",
         Bins({{0, 60}, {1, 70}, {2, 80}, {3, 90}, {4, 95}, {5, 100}, {6, 10}}),
         {},
         5,
         {0, 7, 0, 255}},
        // The walk's last step still reaches bin 2, whose left neighbour
        // is empty: foot 1, although bin 0 holds mass again.
        {"last step of the left walk",
         Bins({{0, 60}, {2, 80}, {3, 90}, {4, 95}, {5, 100}, {6, 10}}),
         {},
         5,
         {1, 7, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feet f{-1, -1, -1, -1};
        EXPECT_EQ(AOP_PeakDecreasePart(c.h.data(), c.valleys.data(),
                                       static_cast<int32_t>(c.valleys.size()), c.peak, &f.left,
                                       &f.right, &f.leftValley, &f.rightValley),
                  0);
        EXPECT_EQ(f, c.feet);
    }
}

TEST(AOPHistogram, NoPeakHasFeetZero)
{
    const Histogram h = Bins({{10, 5}});
    const int32_t valleys[] = {3, 40};
    for (int32_t peak : {-1, 256, -100000}) {
        Feet f{-5, -5, -5, -5};
        EXPECT_EQ(AOP_PeakDecreasePart(h.data(), valleys, 2, peak, &f.left, &f.right, &f.leftValley,
                                       &f.rightValley),
                  0);
        EXPECT_EQ(f, (Feet{0, 0, -5, -5})) << peak;
    }
}

TEST(AOPHistogram, NearestValleysEitherSide)
{
    const int32_t valleys[] = {30, 80, 200};
    const struct {
        int32_t position, below, above;
    } cases[] = {{80, 30, 200}, {81, 80, 200}, {10, -5, 30}, {250, 200, -6}, {30, -5, 80}};
    for (const auto& c : cases) {
        int32_t below = -5;
        int32_t above = -6;
        EXPECT_EQ(AOP_FindNearestValley(nullptr, valleys, 3, c.position, &below, &above), 0);
        EXPECT_EQ(below, c.below) << c.position;
        EXPECT_EQ(above, c.above) << c.position;
    }
    int32_t below = -5;
    int32_t above = -6;
    EXPECT_EQ(AOP_FindNearestValley(nullptr, nullptr, 0, 100, &below, &above), 0);
    EXPECT_EQ(below, -5);
    EXPECT_EQ(above, -6);
}

// --- Debug chart -----------------------------------------------------------------

class AOPHistogramChart : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        nDebugLevel = LF_DEBUG_DUMPS | 1;
    }
    int32_t Plot(const Histogram& h, int32_t highest)
    {
        return AOP_PlotHistogram(h.data(), peaks.data(), static_cast<int32_t>(peaks.size()),
                                 valleys.data(), static_cast<int32_t>(valleys.size()), highest,
                                 "chart.tif");
    }

    std::vector<int32_t> peaks;
    std::vector<int32_t> valleys;
};

TEST_F(AOPHistogramChart, BarsPeaksAndValleysInTheirColours)
{
    // Highest peak 100 (40); peak 180 (25); bar 20 (10); valleys 60 (5)
    // and 140 (0); bin 250 taller than the chart; listed entries outside
    // the bins.
    const Histogram h = Bins({{20, 10}, {60, 5}, {100, 40}, {180, 25}, {250, 50}});
    peaks = {100, 180, 300, -1};
    valleys = {60, 140, -3, 256};
    ASSERT_EQ(Plot(h, 100), 0);

    NIDATA ni{};
    void* image = nullptr;
    ASSERT_EQ(OpenTiff(folder.file("chart.tif").c_str(), &ni, &image), 0);
    EXPECT_EQ(ni.InImage.Pixel, 256u);
    EXPECT_EQ(ni.InImage.Line, 40u);
    EXPECT_EQ(ni.InImage.BitsPerPixel, 24);
    EXPECT_EQ(ni.InImage.XRes, 200);
    const auto* px = static_cast<const uint8_t*>(image);
    enum Colour { Black, White, Red, Green, Other };
    const auto at = [px](int32_t column, int32_t row) {
        const uint8_t* p = px + (row * 256 + column) * 3;
        if (p[0] == 0 && p[1] == 0 && p[2] == 0)
            return Black;
        if (p[0] == 255 && p[1] == 255 && p[2] == 255)
            return White;
        if (p[0] == 255 && p[1] == 0 && p[2] == 0)
            return Red;
        if (p[0] == 0 && p[1] == 255 && p[2] == 0)
            return Green;
        return Other;
    };
    const struct {
        int32_t column, row;
        Colour colour;
    } spots[] = {{100, 0, Red},    {100, 39, Red},  {180, 14, Black}, {180, 15, Red},
                 {180, 39, Red},   {20, 29, Black}, {20, 30, White},  {20, 39, White},
                 {60, 33, Black},  {60, 34, Green}, {60, 39, Green},  {140, 38, Black},
                 {140, 39, Green}, {250, 0, White}, {250, 39, White}, {0, 39, Black},
                 {255, 39, Black}, {101, 39, Black}};
    for (const auto& s : spots)
        EXPECT_EQ(at(s.column, s.row), s.colour) << s.column << ", " << s.row;
    FreeMemory(image);
}

TEST_F(AOPHistogramChart, NoChartWithoutAPositivePeak)
{
    const Histogram h = Bins({{20, 10}, {30, -4}});
    EXPECT_EQ(Plot(h, 40), 0);  // an empty bin
    EXPECT_EQ(Plot(h, 30), 0);  // a negative one
    EXPECT_EQ(Plot(h, AOP_NO_PEAK), 0);
    EXPECT_EQ(Plot(h, 256), 0);
    EXPECT_FALSE(Exists("chart.tif"));
}

TEST_F(AOPHistogramChart, ChartThatCannotBeAllocatedIsNotWritten)
{
    const Histogram h = Bins({{20, 10}});
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    lftest::AllocatorHooks::FailRequest(1);
    EXPECT_EQ(Plot(h, 20), -1);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
    EXPECT_FALSE(Exists("chart.tif"));
}

}  // namespace
