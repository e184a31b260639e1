// The legacy blank-page detector: routes, derived sizes and parameter
// sets, the background estimate, verdicts on flat and printed pages, the
// settings, memory and the page views, and pages near the size limits.
#include "blankpage/legacy/BplBlankPage.h"
#include "blankpage/legacy/BplMeasures.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "JpegOracle.h"
#include "PenStrokes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Restores the detector's settings after each test.
class BplSettings : public ::testing::Test {
protected:
    void TearDown() override
    {
        DoG4Processing(0);
        BackgroundColor(255);
        ChangeThreshold(0.01);
    }
};

// A flat grey page with a deterministic +-3 noise.
std::vector<uint8_t> FlatPage(uint32_t w, uint32_t h, uint8_t level)
{
    std::vector<uint8_t> page(size_t(w) * h);
    uint32_t seed = 12345;
    for (uint8_t& p : page) {
        seed = seed * 1103515245u + 12345u;
        p = uint8_t(level - 3 + int((seed >> 16) % 7));
    }
    return page;
}

// A flat page with a block of printed text from the document pattern in
// its middle (rows h/5..4h/5, columns w/6..5w/6).
std::vector<uint8_t> TextPage(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> page = FlatPage(w, h, 225);
    const qtxtest::RawImage doc = qtxtest::DocumentPattern(int(w), int(h), 1);
    for (uint32_t y = h / 5; y < 4 * h / 5; ++y)
        for (uint32_t x = w / 6; x < 5 * w / 6; ++x)
            page[size_t(y) * w + x] = doc.pixels[size_t(y) * w + x];
    return page;
}

std::vector<uint8_t> Colour(const std::vector<uint8_t>& grey)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(grey.size() * 3);
    for (uint8_t v : grey)
        rgb.insert(rgb.end(), {v, v, v});
    return rgb;
}

TEST_F(BplSettings, RoutesBySizeAndMode)
{
    // Mode 16 answers 3 on the small-page route and 1 on the transition
    // route; the page itself is never read.
    const std::vector<uint8_t> page(16, 0);
    EXPECT_EQ(blank_page(page.data(), 0, 200, 100, 300, 16, 0.5, 1.0), 1);
    EXPECT_EQ(blank_page(page.data(), 0, 200, 99, 300, 16, 0.5, 1.0), 3);
    EXPECT_EQ(blank_page(page.data(), 0, 199, 100, 300, 16, 0.5, 1.0), 3);
    // With a reference size the coding route takes every page.
    DoG4Processing(5000);
    EXPECT_EQ(RefBlankSize, 5000u);
    EXPECT_EQ(blank_page(page.data(), 0, 200, 100, 300, 16, 0.5, 1.0), 3);
    DoG4Processing(0);
    EXPECT_EQ(blank_page(page.data(), 0, 200, 100, 300, 16, 0.5, 1.0), 1);
    // No page of a non-empty size, on every route: refused as unreadable.
    for (uint8_t mode : {1, 8, 24, 16}) {
        EXPECT_EQ(blank_page(nullptr, 25, 200, 100, 300, mode, 0.5, 1.0), 3) << int{mode};
        EXPECT_EQ(blank_page(nullptr, 25, 199, 99, 300, mode, 0.5, 1.0), 3) << int{mode};
    }
    DoG4Processing(5000);
    EXPECT_EQ(blank_page(nullptr, 25, 200, 100, 300, 8, 0.5, 1.0), 3);
}

TEST_F(BplSettings, SmallPagesCompareTheMinority)
{
    // 150 x 50: left half black. user 1.0 allows the whole page; 0.5
    // allows 7500 / 100 = 75 pixels against a minority of 3750.
    std::vector<uint8_t> half(150 * 50, 255);
    for (int y = 0; y < 50; ++y)
        std::fill(half.begin() + y * 150, half.begin() + y * 150 + 75, 0);
    EXPECT_EQ(blank_page(half.data(), 150, 150, 50, 300, 8, 1.0, 1.0), 1);
    EXPECT_EQ(blank_page(half.data(), 150, 150, 50, 300, 8, 0.5, 1.0), 0);
    // user 25: 2 x 25 x 7500 / 100 = 3750 = the minority: blank.
    EXPECT_EQ(blank_page(half.data(), 150, 150, 50, 300, 8, 25.0, 1.0), 1);
    EXPECT_EQ(blank_page(half.data(), 150, 150, 50, 300, 8, 24.99, 1.0), 0);
    const std::vector<uint8_t> white(150 * 50, 255);
    for (double user : {0.0, 0.5, 1.0})
        EXPECT_EQ(blank_page(white.data(), 150, 150, 50, 300, 8, user, 1.0), 1);
    const std::vector<uint8_t> rgb = Colour(half);
    EXPECT_EQ(blank_page(rgb.data(), 450, 150, 50, 300, 24, 0.5, 1.0), 0);
    // 1 bit, 152 pixels in 19 bytes a line, every bit clear: all one value.
    const std::vector<uint8_t> bits(19 * 50, 0);
    EXPECT_EQ(blank_page(bits.data(), 19, 152, 50, 300, 1, 0.0, 1.0), 1);
}

TEST_F(BplSettings, CodingRouteReducesWidePages)
{
    // 3500 pixels: step 3500 / 1700 + 1 = 3, 1166 x 10; without a border
    // the area is the whole reduced page, exclusive ends.
    const std::vector<uint8_t> page(3500 * 30, 255);
    DoG4Processing(100000);
    EXPECT_EQ(blank_page(page.data(), 3500, 3500, 30, 300, 8, 0.5, 1.0), 1);
    EXPECT_EQ(jend, 1166);
    EXPECT_EQ(iend, 10);
    DoG4Processing(1);
    EXPECT_EQ(blank_page(page.data(), 3500, 3500, 30, 300, 8, 0.5, 1.0), 0);
}

TEST(BplDerived, SizesReductionAndUserColumns)
{
    struct Case {
        uint16_t dpi;
        int32_t no_check;
        uint32_t h_ref, w_ref;
    };
    for (const Case& c : {Case{200, 30, 42, 85}, Case{199, 10, 20, 40}, Case{300, 30, 64, 128},
                          Case{600, 90, 128, 256}}) {
        SCOPED_TRACE(c.dpi);
        const BplSizes s = bplDerivedSizes(c.dpi);
        EXPECT_EQ(s.no_check, c.no_check);
        EXPECT_EQ(s.h_ref, c.h_ref);
        EXPECT_EQ(s.w_ref, c.w_ref);
        EXPECT_EQ(s.area, c.h_ref * c.w_ref);
    }
    const std::pair<uint16_t, uint32_t> reductions[] = {{200, 1},  {201, 2}, {400, 2},  {401, 3},
                                                        {600, 3},  {800, 4}, {1000, 5}, {1200, 6},
                                                        {1201, 1}, {1300, 1}};
    for (const auto& r : reductions)
        EXPECT_EQ(bplStatisticsReduction(r.first), r.second) << r.first;

    EXPECT_EQ(bplUserDefine(0.0, 2000), 1000);
    EXPECT_EQ(bplUserDefine(0.5, 2000), 1);
    EXPECT_EQ(bplUserDefine(0.1, 2000), 9);
    EXPECT_EQ(bplUserDefine(1e-7, 2000), 1000);
    EXPECT_EQ(NINT(2.5), 3);
    EXPECT_EQ(NINT(2.4999), 2);
}

TEST(BplDerived, ParameterSets)
{
    struct Case {
        const char* name;
        bool colour, userSet;
        int32_t dpi;
        double t;
        int32_t Intline2;
        double line, line2;
    };
    const Case cases[] = {
        {"grey 400", false, false, 400, 0.01, 524, 0.005, 0.008},
        {"grey 600", false, false, 600, 0.01, 458, 0.004, 0.007},
        {"colour 600", true, false, 600, 0.01, 3276, 0.01, 0.05},
        {"colour 300", true, false, 300, 0.01, 3276, 0.01, 0.05},
        {"grey user 300", false, true, 300, 0.01, 2621, 0.01, 0.04},
        {"grey user 300, t 0.02", false, true, 300, 0.02, 5242, 0.02, 0.08},
        {"colour user 500", true, true, 500, 0.01, 1310, 0.007, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BplParameters p = bplChooseParameters(c.colour, c.userSet, c.dpi, 200, 58, c.t);
        EXPECT_EQ(p.Intline2, c.Intline2);
        EXPECT_NEAR(p.line, c.line, 1e-12);
        EXPECT_NEAR(p.line2, c.line2, 1e-12);
    }
    // The grey step: 15 only on a bright background with a narrow peak.
    EXPECT_EQ(bplChooseParameters(false, false, 300, 206, 30, 0.01).step, 15);
    EXPECT_EQ(bplChooseParameters(false, false, 300, 206, 58, 0.01).step, 25);
    EXPECT_EQ(bplChooseParameters(false, false, 300, 205, 30, 0.01).step, 25);
    EXPECT_EQ(bplChooseParameters(false, true, 300, 159, 58, 0.01).step, 40);
    EXPECT_EQ(bplChooseParameters(false, true, 300, 160, 58, 0.01).step, 57);
}

TEST(BplGround, BrightCornerAndWeakPeak)
{
    // The last pixel is 200: returned at once, the page's full height, the
    // peak width left alone.
    std::vector<uint8_t> page(40 * 30, 90);
    page.back() = 200;
    int32_t docHigh = 0;
    int32_t peakWidth = 77;
    EXPECT_EQ(find_ground(page.data(), 40, 30, 8, &docHigh, &peakWidth), 200);
    EXPECT_EQ(docHigh, 30);
    EXPECT_EQ(peakWidth, 77);
    // Ten samples at one level: no background.
    const std::vector<uint8_t> tiny(5 * 2, 0);
    EXPECT_EQ(find_ground(tiny.data(), 5, 2, 8, &docHigh, &peakWidth), -1);
    // A dark bottom band (first pixel 20 on lines 20..29) ends the page at
    // line 19; the peak 90 with nothing beside it has width 0.
    std::vector<uint8_t> band(40 * 30, 90);
    std::fill(band.begin() + 20 * 40, band.end(), 20);
    EXPECT_EQ(find_ground(band.data(), 40, 30, 8, &docHigh, &peakWidth), 90);
    EXPECT_EQ(docHigh, 19);
    EXPECT_EQ(peakWidth, 0);
}

TEST_F(BplSettings, FlatPagesAreBlankPrintedPagesAreNot)
{
    // 600 x 500 at 300 dpi: the transition route.
    const uint32_t w = 600, h = 500;
    const std::vector<uint8_t> flat = FlatPage(w, h, 200);
    const std::vector<uint8_t> text = TextPage(w, h);
    EXPECT_EQ(blank_page(flat.data(), w, w, h, 300, 8, 0.5, 2.2), 1);
    EXPECT_EQ(blank_page(Colour(flat).data(), 3 * w, w, h, 300, 24, 0.5, 2.2), 1);
    EXPECT_EQ(blank_page(text.data(), w, w, h, 300, 8, 0.5, 2.2), 0);
    EXPECT_EQ(blank_page(Colour(text).data(), 3 * w, w, h, 300, 24, 0.5, 2.2), 0);
    // Quadrant 1 alone finds the text block in its first scans.
    int32_t docHigh = 0, peak = 58;
    const int32_t ground = find_ground(text.data(), w, h, 8, &docHigh, &peak);
    const BplParameters p = bplChooseParameters(false, false, 300, ground, peak, 0.01);
    istr = 0, iend = int32_t(h) - 1, jstr = 0, jend = int32_t(w) - 1;
    const BplQuadrantArgs q{ground,
                            p.limit_point,
                            p.step,
                            1,
                            30,
                            p.back,
                            p.line,
                            64,
                            128,
                            64 * 128,
                            2,
                            0,
                            int32_t(h) - 1,
                            0,
                            int32_t(w) - 1};
    EXPECT_EQ(GrayCountTransitionNumber(text.data(), w, h, 1, q, 0), 0);
    EXPECT_EQ(GrayCountTransitionNumber(text.data(), w, h, 1, q, 1), 1);
    // 1 bit, all white (clear bits), 600 pixels in 75 bytes a line.
    const std::vector<uint8_t> bits(75 * h, 0);
    EXPECT_EQ(blank_page(bits.data(), 75, w, h, 300, 1, 0.5, 2.2), 1);
}

class BplLog : public DebugFolderTest {
protected:
    void TearDown() override
    {
        ChangeThreshold(0.01);
        DebugFolderTest::TearDown();
    }
};

TEST_F(BplLog, LowUserSelectsTheFixedSet)
{
    // gamma 1.0 picks the user set (line2 4 t = 0.08 at t 0.02) unless
    // user <= 0.005 replaces gamma by 2.2 (fixed set, 0.04).
    const std::vector<uint8_t> flat = FlatPage(300, 200, 200);
    ChangeThreshold(0.02);
    nDebugLevel = kBplParameterLevel;
    EXPECT_EQ(blank_page(flat.data(), 300, 300, 200, 300, 8, 0.0051, 1.0), 1);
    EXPECT_NE(Text("DebugLog.Log").find("line2=0.080000"), std::string::npos);
    EXPECT_EQ(Text("DebugLog.Log").find("line2=0.040000"), std::string::npos);
    EXPECT_EQ(blank_page(flat.data(), 300, 300, 200, 300, 8, 0.005, 1.0), 1);
    EXPECT_NE(Text("DebugLog.Log").find("line2=0.040000"), std::string::npos);
}

// A patch of strokes in the lower right, off the centre row and column
// and off the first level's scan lines: each level of the quadrant search
// moves half the remaining way to the corner, and quadrant 1's second
// level scans row 1104 (lines 1072..1135) rightwards from column 472.
TEST_F(BplLog, TheQuadrantSearchMovesTowardsTheCorner)
{
    const uint32_t w = 1200, h = 1600;
    qtxtest::RawImage page{int(w), int(h), 1, FlatPage(w, h, 200)};
    qtxtest::StrokeGroupSpec strokes;
    strokes.left = 560;
    strokes.top = 1080;
    strokes.width = 70;
    strokes.height = 50;
    strokes.penWidth = 3.0;
    strokes.inkLevel = 30;
    strokes.seed = 5;
    qtxtest::DrawStrokeGroup(page, strokes);
    nDebugLevel = kBplExitLevel;
    EXPECT_EQ(blank_page(page.pixels.data(), w, w, h, 300, 8, 0.5, 2.2), 0);
    // The search's exit lines name the counting function.
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("GrayCountTransitionNumber out(Not blank page)"), std::string::npos) << log;
    EXPECT_EQ(log.find("operator()"), std::string::npos);
    EXPECT_EQ(log.find("bplQuadrant"), std::string::npos);
}

class BplMemory : public FailingAllocator {
protected:
    void TearDown() override
    {
        BackgroundColor(255);
        FailingAllocator::TearDown();
    }
};

TEST_F(BplMemory, EveryFailureIsOutOfMemoryAndReleasesEverything)
{
    // The flat page runs every step: both strip views, the page view, the
    // reduction and the statistics' buffers; then with a black border the
    // crop profiles too.
    const uint32_t w = 400, h = 300;
    const std::vector<uint8_t> flat = FlatPage(w, h, 200);
    for (int32_t border : {255, 0}) {
        BackgroundColor(border);
        int request = 1;
        for (;; ++request) {
            SCOPED_TRACE(request);
            FailAllocation(request);
            const int before = Allocations();
            const uint8_t r = blank_page(flat.data(), w, w, h, 300, 8, 0.5, 2.2);
            EXPECT_EQ(LiveBlocks(), 0u);
            if (Allocations() - before < request) {
                EXPECT_EQ(r, 1);
                break;
            }
            EXPECT_EQ(r, 2);
        }
        FailAllocation(0);
        EXPECT_GE(request, 6);
    }
}

TEST_F(BplSettings, PagesNearTheLimitsStayOnThePage)
{
    // Short and narrow pages put strips and quadrants partly off the page;
    // each answers a verdict and reads nothing outside it.
    struct Case {
        uint32_t w, h;
    };
    for (const Case& c : {Case{200, 100}, Case{4000, 100}, Case{200, 4000}}) {
        for (uint16_t dpi : {300, 600}) {
            for (int32_t border : {255, 0}) {
                SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " +
                             std::to_string(dpi) + ", border " + std::to_string(border));
                BackgroundColor(border);
                std::vector<uint8_t> page = FlatPage(c.w, c.h, 200);
                // Dark marks near every edge.
                for (uint32_t y = 0; y < c.h; y += 7)
                    for (uint32_t x : {0u, 3u, c.w - 4, c.w - 1})
                        page[size_t(y) * c.w + x] = 10;
                for (uint32_t x = 0; x < c.w; x += 5)
                    page[x] = page[size_t(c.h - 1) * c.w + x] = 0;
                const uint8_t grey = blank_page(page.data(), c.w, c.w, c.h, dpi, 8, 0.5, 2.2);
                EXPECT_TRUE(grey == 0 || grey == 1);
                const std::vector<uint8_t> rgb = Colour(page);
                const uint8_t colour = blank_page(rgb.data(), 3 * c.w, c.w, c.h, dpi, 24, 0.0, 1.0);
                EXPECT_TRUE(colour == 0 || colour == 1);
            }
        }
    }
}

TEST(BplHelpers, ComparatorsAndBw)
{
    const int32_t one = 1, two = 2, low = INT32_MIN, high = INT32_MAX;
    EXPECT_EQ(compare(&one, &two), 1);
    EXPECT_EQ(compare(&two, &one), 0);
    EXPECT_EQ(compare(&two, &two), 0);
    EXPECT_EQ(compareVale(&two, &one), -1);
    EXPECT_EQ(compareVale(&low, &high), INT32_MAX);
    EXPECT_EQ(compareVale(&high, &low), INT32_MIN);
    EXPECT_EQ(bw(), 1);
    BackgroundColor(0);
    EXPECT_EQ(background, 0);
    BackgroundColor(255);
    ChangeThreshold(0.03);
    EXPECT_EQ(DefThreshold, 0.03);
    ChangeThreshold(0.01);
}

}  // namespace
