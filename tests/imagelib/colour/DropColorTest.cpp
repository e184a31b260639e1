// The drop engine: list checks and compaction, the plane geometry on red
// and yellow drop colours (expected greys worked by hand from the normals,
// the cap and the histogram cuts), the valley at the 60 % mark, the mask
// rule, the strict black-and-white rule, the darkening and the merge of two
// results.
#include "colour/dropout/DropColor.h"

#include "frame/PublicDefaults.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr uint8_t kSentinel = 0xEE;
// 1000 pixels: the top share (0.1 %) is 1 pixel, the bottom share 600.
constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 25;
constexpr int32_t kPixels = kWidth * kHeight;

// A white page whose first `black` pixels are black, then `others` set
// pixel by pixel from index `black` on.
Bytes Page(int black, const std::vector<Rgb>& others = {})
{
    Bytes page(3 * kPixels, 255);
    for (int i = 0; i < black; ++i)
        page[3 * i] = page[3 * i + 1] = page[3 * i + 2] = 0;
    for (size_t i = 0; i < others.size(); ++i) {
        uint8_t* p = &page[3 * (black + i)];
        p[0] = others[i].r;
        p[1] = others[i].g;
        p[2] = others[i].b;
    }
    return page;
}

ACDColor Colour(Rgb c)
{
    return ACDColor{c.r, c.g, c.b, 0, 0, 0, 0};
}

NIDATA GrayRecord(uint8_t dropThreshold = 10)
{
    NIDATA ni{};
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    ni.OutImage.OutMode = 2;
    ni.OutImage.Gray.DropThreshold = dropThreshold;
    return ni;
}

struct Drop {
    std::vector<ACDColor> colours;
    Rgb paper = kWhite;
    Rgb keep = kBlack;
    int32_t mode = 1;
    const uint8_t* mask = nullptr;
    int32_t maskValue = 0;
    int32_t sensitivity = 0;
};

int32_t DropRun(const Drop& d, const Bytes& page, Bytes& out, NIDATA& ni)
{
    std::vector<ACDColor> colours = d.colours;
    uint8_t* block = out.data();
    uint32_t w = 0, h = 0;
    LF_STATUS status = 0;
    return DoDropColor(page.data(), kWidth, kHeight, 300, d.mode, d.mask, d.maskValue,
                       colours.data(), static_cast<int32_t>(colours.size()), d.paper.r, d.paper.g,
                       d.paper.b, d.keep.r, d.keep.g, d.keep.b, d.sensitivity, &block, &w, &h, &ni,
                       &status);
}

Bytes Grey(const Drop& d, const Bytes& page, uint8_t dropThreshold = 10)
{
    Bytes out(kPixels, kSentinel);
    NIDATA ni = GrayRecord(dropThreshold);
    EXPECT_EQ(DropRun(d, page, out, ni), 0);
    EXPECT_EQ(ni.OutImage.Gray.Mode, 2);
    return out;
}

class DropColorAllocation : public FailingAllocator {};

TEST_F(DropColorAllocation, ColourCountOutsideOneToSixIsRefusedBeforeAnyAllocation)
{
    const Bytes page = Page(0);
    for (int count : {0, 7}) {
        SCOPED_TRACE(count);
        Drop d;
        d.colours.assign(count, Colour({255, 0, 0}));
        Bytes out(kPixels, kSentinel);
        NIDATA ni = GrayRecord();
        EXPECT_EQ(DropRun(d, page, out, ni), ERR_NOTSUPPORT);
        EXPECT_EQ(Allocations(), 0);
        EXPECT_EQ(out, Bytes(kPixels, kSentinel));
    }
}

TEST_F(DropColorAllocation, OnlyTheBackgroundColourReturnsOneAndWritesNothing)
{
    Drop d;
    d.colours = {Colour(kWhite)};
    Bytes out(kPixels, kSentinel);
    NIDATA ni = GrayRecord();
    EXPECT_EQ(DropRun(d, Page(10), out, ni), 1);
    EXPECT_EQ(out, Bytes(kPixels, kSentinel));
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(DropColorAllocation, FailedMapAllocationReportsLowMemory)
{
    Drop d;
    d.colours = {Colour({255, 0, 0})};
    Bytes out(kPixels, kSentinel);
    NIDATA ni = GrayRecord();
    FailAllocation(1);
    EXPECT_EQ(DropRun(d, Page(10), out, ni), ERR_LOWMEMORY);
    EXPECT_EQ(out, Bytes(kPixels, kSentinel));
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST(DropColor, BackgroundEntriesAreCompactedAwayBeforeTheRealColour)
{
    std::vector<ACDColor> colours = {Colour(kWhite), Colour(kWhite), Colour({255, 0, 0})};
    const Bytes page = Page(100, {{128, 30, 200}});
    Bytes out(kPixels, kSentinel);
    NIDATA ni = GrayRecord();
    uint8_t* block = out.data();
    LF_STATUS status = 0;
    ASSERT_EQ(DoDropColor(page.data(), kWidth, kHeight, 300, 1, nullptr, 0, colours.data(), 3, 255,
                          255, 255, 0, 0, 0, 0, &block, nullptr, nullptr, &ni, &status),
              0);
    EXPECT_EQ(colours[0].byR, 255);
    EXPECT_EQ(colours[0].byG, 0);
    EXPECT_EQ(colours[0].byB, 0);

    Drop red;
    red.colours = {Colour({255, 0, 0})};
    EXPECT_EQ(out, Grey(red, page));
}

// Red on white with black kept: normal (-1024, 0, 0), so the distance is
// 255 - R; the cap is 255, 100 black pixels put hiCut at 255 - 4 = 251 and
// lowCut stays 0; slope trunc(255 / 251 x 1024) = 1040.
TEST(DropColor, RedOnWhiteDropsRedAndItsTintsAndKeepsBlack)
{
    Drop d;
    d.colours = {Colour({255, 0, 0})};
    const Bytes page = Page(100, {{255, 0, 0}, {255, 128, 64}, {128, 30, 200}, {0, 255, 255}});
    const Bytes out = Grey(d, page);
    EXPECT_EQ(out[0], 0);  // black at the cap
    EXPECT_EQ(out[99], 0);
    EXPECT_EQ(out[100], 255);  // the drop colour
    EXPECT_EQ(out[101], 255);  // a tint of it toward the paper
    // d = 127: 255 - ((127 x 1040) >> 10) = 255 - 128.
    EXPECT_EQ(out[102], 127);
    EXPECT_EQ(out[103], 0);            // cyan lies at the cap too
    EXPECT_EQ(out[kPixels - 1], 255);  // paper
}

// Yellow on white: normal trunc(-1024 / sqrt 2) = -724 in R and G, offset
// -369240, cap |-369240 >> 10| = 361, so the scan runs over 361 bins;
// black sits at 360 = hiCut. Grey 128: d = 179, slope trunc(255 / 360 x
// 1024) = 725, 255 - ((179 x 725) >> 10) = 129.
TEST(DropColor, YellowOnWhiteScansPastTheByteRange)
{
    Drop d;
    d.colours = {Colour({255, 255, 0})};
    const Bytes page = Page(100, {{255, 255, 0}, {255, 255, 128}, {128, 128, 128}, {0, 0, 255}});
    const Bytes out = Grey(d, page);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[100], 255);
    EXPECT_EQ(out[101], 255);
    EXPECT_EQ(out[102], 129);
    EXPECT_EQ(out[103], 0);
    EXPECT_EQ(out[kPixels - 1], 255);
}

// Red on white (distance 255 - R), 1000 pixels: bins 0 to 4 fall into a
// valley at 3, the rest lie at 200 (hiCut 200). The valley is taken as
// lowCut only when the 60 % mark (more than 600 pixels, bin 3 counted) is
// passed and bin 4 is not below bin 3; bins 3 to 6 do not fall on, so
// otherwise no valley is found and lowCut is 0. Greys of distances 3 and
// 4: with lowCut 3, slope trunc(255 / 197 x 1024) = 1325, 255 and
// 255 - (1325 >> 10) = 254; with lowCut 0, slope trunc(255 / 200 x 1024)
// = 1305, 255 - (3915 >> 10) = 252 and 255 - (5220 >> 10) = 250.
TEST(DropColor, ValleyPastTheSixtyPercentMarkIsTheLowCut)
{
    const struct {
        const char* what;
        int bins[5];  // pixels at distances 0 to 4
        uint8_t grey3, grey4;
    } cases[] = {
        {"mark passed before the valley", {400, 200, 100, 50, 50}, 255, 254},
        {"mark passed at the valley", {400, 130, 60, 20, 20}, 255, 254},
        {"mark not passed", {250, 150, 75, 40, 40}, 252, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Rgb> tints;
        size_t first[5] = {};  // of each distance's pixels
        for (int d = 1; d <= 4; ++d) {
            first[d] = tints.size();
            tints.insert(tints.end(), c.bins[d], Rgb{static_cast<uint8_t>(255 - d), 255, 255});
        }
        int counted = 0;
        for (const int n : c.bins)
            counted += n;
        tints.insert(tints.end(), kPixels - counted, Rgb{55, 255, 255});
        ASSERT_EQ(kPixels - static_cast<int>(tints.size()), c.bins[0]);
        Drop d;
        d.colours = {Colour({255, 0, 0})};
        const Bytes out = Grey(d, Page(0, tints));
        EXPECT_EQ(out[first[3]], c.grey3);
        EXPECT_EQ(out[first[4]], c.grey4);
        EXPECT_EQ(out[kPixels - 1], 255);  // paper
    }
}

TEST(DropColor, PixelsWithTheMaskLabelKeepTheirOwnGreen)
{
    Drop d;
    d.colours = {Colour({255, 0, 0})};
    const Bytes page = Page(100, {{0, 77, 0}, {0, 77, 0}});
    Bytes mask(kPixels, 0);
    mask[100] = 5;
    mask[101] = 6;
    d.mask = mask.data();
    d.maskValue = 5;
    const Bytes out = Grey(d, page);
    EXPECT_EQ(out[100], 77);
    EXPECT_EQ(out[101], 0);  // another label is judged
}

// Red on white: pixels (255 - d, d, d) have distance d and common grey
// 255 - ((d x 1040) >> 10) from 255 down to 0.
Bytes Ramp()
{
    std::vector<Rgb> ramp;
    for (int d = 0; d <= 250; ++d)
        ramp.push_back(
            {static_cast<uint8_t>(255 - d), static_cast<uint8_t>(d), static_cast<uint8_t>(d)});
    return Page(100, ramp);
}

TEST(DropColor, DarkeningLowersMidGreysOnlyWhenTheThresholdIsNotTen)
{
    Drop d;
    d.colours = {Colour({255, 0, 0})};
    d.sensitivity = 15;
    const Bytes page = Ramp();
    const Bytes plain = Grey(d, page, 10);
    const Bytes dark = Grey(d, page, 20);
    int lowered = 0;
    for (int i = 0; i < kPixels; ++i) {
        const uint8_t v = plain[i];
        const bool lower = v >= 32 && v <= 254;
        EXPECT_EQ(dark[i], lower ? v - 31 : v) << i;
        lowered += lower;
    }
    EXPECT_GT(lowered, 200);
    EXPECT_EQ(plain[100 + 1], 255 - ((1 * 1040) >> 10));
}

// A 160 x 160 white page with a 32 x 32 block of distance `dist` (red on
// white: (255 - dist, 255, 255)) and mask byte `label` in the middle,
// under a black top row that sets hiCut to 251 (slope 1040, so the ramp
// value equals the distance up to 60). Binarised with lMode 5; whether the
// block's middle comes out white.
bool StrictBlockIsWhite(int dist, uint8_t label)
{
    constexpr int side = 160, lo = 64, hi = 96;
    Bytes page(3 * side * side, 255);
    Bytes mask(side * side, 0);
    std::fill(page.begin(), page.begin() + 3 * side, 0);
    for (int y = lo; y < hi; ++y)
        for (int x = lo; x < hi; ++x) {
            page[3 * (y * side + x)] = static_cast<uint8_t>(255 - dist);
            mask[y * side + x] = label;
        }
    // The product defaults (dynamic threshold 20) as start-up leaves them.
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
    std::vector<ACDColor> colours = {Colour({255, 0, 0})};
    NIDATA ni{};
    ni.InImage.Pixel = side;
    ni.InImage.Line = side;
    ni.OutImage.OutMode = 1;
    Bytes out(side / 8 * side, kSentinel);
    uint8_t* block = out.data();
    LF_STATUS status = 0;
    EXPECT_EQ(DoDropColor(page.data(), side, side, 300, 5, mask.data(), 9, colours.data(), 1, 255,
                          255, 255, 0, 0, 0, 0, &block, nullptr, nullptr, &ni, &status),
              0);
    // The work image was described as an 8-bit grey page.
    EXPECT_EQ(ni.InImage.BitsPerPixel, 8);
    EXPECT_EQ(ni.InImage.ScanMode, 2);
    EXPECT_EQ(uint32_t{ni.InImage.BytesPerLine}, uint32_t{side});
    EXPECT_EQ(int{ni.OutImage.BW.BytesPerLine}, side >> 3);  // packed: copied
    const int x = 80, y = 80;
    return (out[y * (side / 8) + x / 8] >> (7 - x % 8) & 1) != 0;
}

TEST(DropColor, StrictRuleTurnsRampValuesAboveFiftyFiveBlack)
{
    const struct {
        int dist;
        uint8_t label;
        bool white;
    } cases[] = {
        {60, 0, false},  // ramp above 55: ink, though below hiCut
        {40, 0, true},   // unlabelled pixel in the ramp: paper
        {40, 3, false},  // labelled by another colour: ink
        {60, 9, false},  // the kept label is black on this road
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dist);
        SCOPED_TRACE(int(c.label));
        EXPECT_EQ(StrictBlockIsWhite(c.dist, c.label), c.white);
    }
}

TEST(DropColor, KeepColourOnTheDropLineFinishesWithTheStep)
{
    // Keep (255, 100, 100) lies on the line white-red: zero normal, every
    // distance 0, cap 0, hiCut -4 below lowCut 11: the step maps all to 0.
    Drop d;
    d.colours = {Colour({255, 0, 0})};
    d.keep = {255, 100, 100};
    EXPECT_EQ(Grey(d, Page(100, {{255, 0, 0}})), Bytes(kPixels, 0));
}

TEST(CompareDropImage, RemovedInEitherIsWhiteElseTheLighterValue)
{
    const struct {
        uint8_t a, b, merged;
    } cases[] = {{200, 245, 255}, {245, 200, 255}, {200, 120, 200}, {120, 200, 200},
                 {244, 10, 244},  {0, 0, 0},       {255, 0, 255}};
    Bytes a, b;
    for (const auto& c : cases) {
        a.push_back(c.a);
        b.push_back(c.b);
    }
    Bytes out(a.size(), kSentinel);
    uint8_t* block = out.data();
    EXPECT_EQ(
        CompareDropImage(a.data(), static_cast<int32_t>(a.size()), 1, b.data(), &block, nullptr),
        0);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(out[i], cases[i].merged) << int(cases[i].a) << "," << int(cases[i].b);
}

}  // namespace
