// The grey-document tone curve: the tone points a histogram gives, whole
// pages through GrayDocument (worked example, colour filters, in place,
// empty page, memory failure) and a tail product past 32 bits.
#include "colour/Colour.h"
#include "colour/graydocument/GrayDocument.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Levels = std::initializer_list<std::pair<int, uint64_t>>;  // level, pixels

GrayDocumentHistogram HistogramOf(Levels levels)
{
    GrayDocumentHistogram h;
    for (const auto& [level, pixels] : levels)
        h.count[level] += pixels;
    return h;
}

// The worked page: 10 000 pixels, 9 800 at 200, 100 at 50, 100 at 240.
constexpr Levels kWorked = {{200, 9800}, {50, 100}, {240, 100}};

// A 100 x 100 page drawing kWorked: rows 0..9 hold the 50s and the 240s.
lftest::TestPage WorkedPage(uint8_t bits)
{
    lftest::TestPage page(bits, 100, 100, 200);
    page.Fill(LFRect{0, 0, 10, 10}, 50);
    page.Fill(LFRect{10, 0, 20, 10}, 240);
    return page;
}

Bytes ToneMap(const lftest::TestPage& page, uint16_t percent = 100, uint16_t gamma = 100)
{
    NIDATA ni = page.ni;
    Bytes out(uint64_t{ni.InImage.Pixel} * ni.InImage.Line, 0xA5);
    EXPECT_EQ(GrayDocument(page.data(), out.data(), &ni, percent, 100, 100, gamma), ERR_SUCCESS);
    EXPECT_EQ(+ni.OutImage.ImageWidth, +ni.InImage.Pixel);
    EXPECT_EQ(+ni.OutImage.ImageHeight, +ni.InImage.Line);
    return out;
}

TEST(GrayDocumentTone, WorkedExample)
{
    const GrayDocumentTone tone = GrayDocumentToneOf(HistogramOf(kWorked), 100, 100, 0);
    EXPECT_EQ(tone.tail, 100u);
    EXPECT_EQ(tone.halfTail, 50u);
    EXPECT_EQ(tone.highlight, 240);
    EXPECT_EQ(tone.low, 50);
    EXPECT_EQ(tone.lowHalf, 50);
    EXPECT_EQ(tone.mean, 198);
    EXPECT_EQ(tone.shadow, 50);
    EXPECT_EQ(tone.highlightCap, 230);
    EXPECT_EQ(tone.fill, GrayDocumentFill::None);
}

TEST(GrayDocument, WorkedPageMapsThroughStretchAndCurve)
{
    const lftest::TestPage page = WorkedPage(8);
    const Bytes out = ToneMap(page);
    EXPECT_EQ(out[0], 0);     // 50: the shadow
    EXPECT_EQ(out[10], 255);  // 240: above the highlight cap 230
    EXPECT_EQ(out[20], 243);  // 200: stretch 255 * 150 / 180 = 212, curve[212]
    EXPECT_EQ(out[99 * 100], 243);
    EXPECT_EQ(GrayDocumentCurve[212], 243);
}

// Expected points; -1 leaves a point unchecked.
struct ToneCase {
    const char* name;
    Levels levels;
    uint16_t percent, gamma;
    uint8_t backgroundLevel;
    int highlight, low, lowHalf, shadow, highlightCap;
    GrayDocumentFill fill;
};

TEST(GrayDocumentTone, Cases)
{
    using F = GrayDocumentFill;
    const ToneCase cases[] = {
        {"percent 0 is 100", kWorked, 0, 100, 0, 240, 50, 50, 50, 230, F::None},
        {"percent 10000 is 100", kWorked, 10000, 100, 0, 240, 50, 50, 50, 230, F::None},
        // T 9 999: the top tail reaches down to level 50.
        {"percent 9999 stays", kWorked, 9999, 100, 0, 50, -1, -1, -1, -1, F::None},
        {"level 255 never counts",
         {{255, 9800}, {180, 200}},
         100,
         100,
         255,
         180,
         -1,
         -1,
         -1,
         -1,
         F::None},
        // Levels 0..254 hold fewer than T: H 0, all stretched to white.
        {"no stopping level: H 0", {{255, 9990}, {100, 10}}, 100, 100, 0, 0, 0, 0, 0, 0, F::None},
        // H 60; mean 50 and 46 lie within 14 levels, 45 does not.
        {"dark page, mean 10 away",
         {{50, 9900}, {60, 100}},
         100,
         100,
         0,
         60,
         -1,
         -1,
         -1,
         -1,
         F::Black},
        {"dark page, mean 14 away",
         {{46, 9900}, {60, 100}},
         100,
         100,
         0,
         60,
         -1,
         -1,
         -1,
         -1,
         F::Black},
        {"dark page, mean 15 away",
         {{45, 9900}, {60, 100}},
         100,
         100,
         0,
         60,
         45,
         45,
         45,
         60,
         F::None},
        // L2 210 within the mean 220, above 196: white only at gamma 220.
        {"light page at gamma 220",
         {{220, 9800}, {210, 100}, {250, 100}},
         100,
         220,
         0,
         250,
         210,
         210,
         -1,
         -1,
         F::White},
        {"light page at gamma 100",
         {{220, 9800}, {210, 100}, {250, 100}},
         100,
         100,
         0,
         250,
         210,
         210,
         0,
         230,
         F::None},
        {"background level 255", kWorked, 100, 100, 255, 240, 50, 50, 50, 240, F::None},
        {"background level 255 at H 254",
         {{200, 9800}, {50, 100}, {254, 100}},
         100,
         100,
         255,
         254,
         50,
         50,
         50,
         254,
         F::None},
        // L2 30 lies more than 5 below L 80: it becomes the shadow.
        {"half tail below the tail",
         {{30, 60}, {80, 60}, {200, 9780}, {240, 100}},
         100,
         100,
         0,
         240,
         80,
         30,
         30,
         230,
         F::None},
        // A hit at level 0 leaves L2 for the next level, empty or not.
        {"half tail at level 0",
         {{0, 60}, {3, 60}, {200, 9780}, {240, 100}},
         100,
         100,
         0,
         240,
         3,
         1,
         3,
         230,
         F::None},
        // The bottom tail holds 50 below H 150: L stops at H, no L2.
        {"bottom tail stops at H",
         {{255, 9800}, {150, 150}, {20, 50}},
         100,
         100,
         0,
         150,
         150,
         0,
         0,
         150,
         F::None},
        // A bottom tail at 164 is the shadow; one above 164 gives shadow 0
        // (background level 255: H 250, range 86, no cap on the shadow).
        {"bottom tail at 164",
         {{164, 100}, {200, 9800}, {250, 100}},
         100,
         100,
         255,
         250,
         164,
         164,
         164,
         250,
         F::None},
        {"bottom tail at 165",
         {{165, 100}, {200, 9800}, {250, 100}},
         100,
         100,
         255,
         250,
         165,
         165,
         0,
         250,
         F::None},
        {"range 60: shadow to 96",
         {{150, 100}, {180, 9800}, {210, 100}},
         100,
         100,
         0,
         210,
         150,
         150,
         96,
         210,
         F::None},
        {"range 72: shadow kept",
         {{138, 100}, {180, 9800}, {210, 100}},
         100,
         100,
         0,
         210,
         138,
         138,
         138,
         210,
         F::None},
        {"shadow above the cap",
         {{150, 100}, {200, 9800}, {240, 100}},
         100,
         100,
         100,
         240,
         150,
         150,
         96,
         100,
         F::None},
    };
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GrayDocumentTone tone =
            GrayDocumentToneOf(HistogramOf(c.levels), c.percent, c.gamma, c.backgroundLevel);
        EXPECT_EQ(tone.fill, c.fill);
        const std::pair<int, int> points[] = {{tone.highlight, c.highlight},
                                              {tone.low, c.low},
                                              {tone.lowHalf, c.lowHalf},
                                              {tone.shadow, c.shadow},
                                              {tone.highlightCap, c.highlightCap}};
        for (const auto& [got, expected] : points) {
            if (expected >= 0) {
                EXPECT_EQ(got, expected);
            }
        }
    }
}

TEST(GrayDocumentTone, TailProductPastThirtyTwoBits)
{
    // 0.5 % at 250, 0.5 % at 240, the rest at 200. In 32 bits the large
    // page's product wraps to a tail of 270 503 and H 250.
    for (const uint64_t pixels : {uint64_t{70'000'000}, uint64_t{17'500'000}}) {
        SCOPED_TRACE(pixels);
        const uint64_t part = pixels / 200;
        const GrayDocumentTone tone = GrayDocumentToneOf(
            HistogramOf({{250, part}, {240, part}, {200, pixels - 2 * part}}), 100, 100, 255);
        EXPECT_EQ(tone.tail, pixels / 100);
        EXPECT_EQ(tone.highlight, 240);
        EXPECT_EQ(tone.highlightCap, 240);
    }
}

TEST(GrayDocument, LargePageKeepsTheWholeTail)
{
    // 7 x 10^7 pixels: rows 0..49 at 250, 50..99 at 240, the rest 200.
    lftest::TestPage page(8, 7000, 10000, 200);
    page.Fill(LFRect{0, 0, 7000, 50}, 250);
    page.Fill(LFRect{0, 50, 7000, 100}, 240);
    page.ni.OutImage.Gray.BackgroundLevel = 255;
    ASSERT_EQ(GrayDocument(page.data(), page.data(), &page.ni, 100, 100, 100, 100), ERR_SUCCESS);
    const uint8_t* out = page.data();
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[50 * 7000], 255);   // 240 is the highlight
    EXPECT_EQ(out[100 * 7000], 243);  // 255 * 200 / 240 = 212, curve[212]
    EXPECT_EQ(out[7000ull * 10000 - 1], 243);
}

TEST(GrayDocument, WholePageFills)
{
    // Dark: 9 900 at 50 and 100 at 60 on a 100 x 100 page.
    lftest::TestPage dark(8, 100, 100, 50);
    dark.Fill(LFRect{0, 0, 100, 1}, 60);
    EXPECT_EQ(ToneMap(dark), Bytes(10000, 0));
    // Light: L2 210 near the mean 220; white only at gamma 220.
    lftest::TestPage light(8, 100, 100, 220);
    light.Fill(LFRect{0, 0, 100, 1}, 210);
    light.Fill(LFRect{0, 1, 100, 2}, 250);
    EXPECT_EQ(ToneMap(light, 100, 220), Bytes(10000, 255));
    const Bytes stretched = ToneMap(light, 100, 100);
    EXPECT_EQ(stretched[0], GrayDocumentCurve[255 * 210 / 230]);
    EXPECT_EQ(stretched[100], 255);
    // Levels 0..254 hold fewer than the tail: H 0, the page maps to white.
    lftest::TestPage white(8, 100, 100, 255);
    white.Fill(LFRect{0, 0, 10, 1}, 100);
    EXPECT_EQ(ToneMap(white), Bytes(10000, 255));
}

// Colour pages read through each filter give what the gray page of that
// channel gives.
TEST(GrayDocument, ColourFilterPicksTheChannel)
{
    const uint8_t r = 90, g = 160, b = 230;
    const struct {
        uint8_t filter;
        uint8_t level;
    } cases[] = {{0, (3 * r + 6 * g + b) / 10}, {1, r}, {2, g}, {3, b}, {7, b}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.filter});
        lftest::TestPage colour(24, 40, 30, 0);
        colour.FillColour(LFRect{0, 0, 40, 30}, r, g, b);
        colour.FillColour(LFRect{0, 0, 40, 1}, 20, 20, 20);
        colour.FillColour(LFRect{0, 1, 40, 2}, 250, 250, 250);
        colour.ni.OutImage.Gray.ColorFilter = c.filter;
        lftest::TestPage gray(8, 40, 30, c.level);
        gray.Fill(LFRect{0, 0, 40, 1}, 20);
        gray.Fill(LFRect{0, 1, 40, 2}, 250);
        EXPECT_EQ(ToneMap(colour), ToneMap(gray));
    }
}

TEST(GrayDocument, InPlaceEqualsSeparateBlocks)
{
    for (const uint8_t bits : {8, 24}) {
        SCOPED_TRACE(int{bits});
        lftest::TestPage page = WorkedPage(bits);
        page.Fill(LFRect{30, 40, 60, 70}, 120);
        const Bytes separate = ToneMap(page);
        ASSERT_EQ(GrayDocument(page.data(), page.data(), &page.ni, 100, 100, 100, 100),
                  ERR_SUCCESS);
        EXPECT_EQ(Bytes(page.data(), page.data() + separate.size()), separate);
    }
}

TEST(GrayDocument, EmptyGrayPageWritesNothing)
{
    lftest::TestPage page(8, 100, 0);
    page.ni.OutImage.ImageHeight = 77;
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_EQ(GrayDocument(page.data(), out, &page.ni, 100, 100, 100, 100), ERR_SUCCESS);
    EXPECT_EQ(+page.ni.OutImage.ImageHeight, 0u);
    EXPECT_EQ(+page.ni.OutImage.ImageWidth, 100u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));
}

using GrayDocumentMemory = FailingAllocator;

TEST_F(GrayDocumentMemory, ColourWorkCopyFailureLeavesTheOutputAlone)
{
    lftest::TestPage page = WorkedPage(24);
    page.ni.OutImage.ImageWidth = 11;
    page.ni.OutImage.ImageHeight = 22;
    Bytes out(10000, 0xA5);
    const size_t live = LiveBlocks();
    FailAllocation(1);
    EXPECT_EQ(GrayDocument(page.data(), out.data(), &page.ni, 100, 100, 100, 100), ERR_LOWMEMORY);
    EXPECT_EQ(out, Bytes(10000, 0xA5));
    EXPECT_EQ(+page.ni.OutImage.ImageWidth, 11u);
    EXPECT_EQ(+page.ni.OutImage.ImageHeight, 22u);
    // The next call gets its copy and gives it back.
    EXPECT_EQ(GrayDocument(page.data(), out.data(), &page.ni, 100, 100, 100, 100), ERR_SUCCESS);
    EXPECT_EQ(LiveBlocks(), live);
}

class GrayDocumentLog : public DebugFolderTest {};

TEST_F(GrayDocumentLog, LinesOfAStretchAndOfAFill)
{
    nDebugLevel = 1;
    const lftest::TestPage page = WorkedPage(8);
    ToneMap(page, 0);
    const std::string text = Text("DebugLog.Log");
    EXPECT_NE(text.find("] GrayDocument in\n"), std::string::npos);
    EXPECT_NE(text.find("] Brightness=100, Contrast=100, gamma=100, percent=0\n"),
              std::string::npos);
    EXPECT_NE(text.find("] Brightness=100, Contrast=100, Highlight=230, Shadow=50, gamma=100\n"),
              std::string::npos);
    EXPECT_NE(text.find(" : [GrayDocument:"), std::string::npos);
    EXPECT_NE(text.find("] GrayDocument out\n"), std::string::npos);

    // A whole-page fill ends without the tone line and the exit line.
    lftest::TestPage dark(8, 100, 100, 50);
    dark.Fill(LFRect{0, 0, 100, 1}, 60);
    ToneMap(dark);
    const std::string more = Text("DebugLog.Log").substr(text.size());
    EXPECT_NE(more.find("] GrayDocument in\n"), std::string::npos);
    EXPECT_EQ(more.find("Highlight="), std::string::npos);
    EXPECT_EQ(more.find("GrayDocument out"), std::string::npos);
}

}  // namespace
