// Colour keep and drop-out: the integer colour measure and hue band, the
// four converters' decisions through the two entries (expected bytes
// worked by hand from the decision rules), the dynamic road's channel,
// and the caller's record after every road, also after a failed work
// image.
#include "colour/Colour.h"
#include "colour/keepdrop/AdvColorMeasure.h"
#include "frame/PublicDefaults.h"

#include "AllocatorHooks.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t r, g, b;
};

constexpr uint8_t kSentinel = 0xEE;

// The product defaults as start-up leaves them (dynamic threshold 20).
void ResetDefaults()
{
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
}
constexpr uint8_t kRemoved = 77;  // Gray.BackgroundColor of the cases

// Each case gives a pixel and its expected hue in degrees, with saturation and value as whole
// percentages; for (200, 100, 50) the maximum is 200 and the minimum 50, so S = 150 / 200 = 75, V
// = 200 / 255 ≈ 78 and H = 60 x (100 - 50) / 150 = 20.
TEST(AdvColorMeasure, HueSaturationValueOfTriples)
{
    // Greys have no hue, so black, mid grey and white expect H 0 and S 0; mid grey 128 gives V 128
    // / 255 ≈ 50.
    const struct {
        Rgb px;
        int h, s, v;
    } cases[] = {
        {{255, 0, 0}, 0, 100, 100},    {{0, 255, 0}, 120, 100, 100},  {{0, 0, 255}, 240, 100, 100},
        {{255, 0, 1}, 360, 100, 100},  // wraps to 360, not 359
        {{255, 255, 0}, 60, 100, 100}, {{200, 100, 50}, 20, 75, 78},  {{100, 50, 200}, 260, 75, 78},
        {{200, 50, 100}, 340, 75, 78}, {{50, 200, 100}, 140, 75, 78}, {{100, 200, 50}, 100, 75, 78},
        {{50, 100, 200}, 220, 75, 78}, {{255, 0, 43}, 350, 100, 100}, {{255, 94, 0}, 22, 100, 100},
        {{255, 22, 0}, 5, 100, 100},   {{0, 0, 0}, 0, 0, 0},          {{128, 128, 128}, 0, 0, 50},
        {{255, 255, 255}, 0, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.px.r) + "," + std::to_string(c.px.g) + "," +
                     std::to_string(c.px.b));
        const AdvColorHsv m = AdvColorMeasure(c.px.r, c.px.g, c.px.b);
        EXPECT_EQ(m.h, c.h);
        EXPECT_EQ(m.s, c.s);
        EXPECT_EQ(m.v, c.v);
    }
}

// A band built from a centre hue and a tolerance spans centre ± tolerance; when it reaches past
// 360, a tested hue below the tolerance is raised by 360 before comparing, which is how 0 and 19
// land inside red's band while 20 stays 20 and misses it.
TEST(AdvColorMeasure, HueBandShiftsOnlyHuesBelowTheTolerance)
{
    const AdvColorHueBand red(0, 20);  // [340, 380]
    EXPECT_TRUE(red.Contains(350));
    EXPECT_TRUE(red.Contains(0));
    EXPECT_TRUE(red.Contains(19));
    EXPECT_FALSE(red.Contains(20));  // not shifted: 20 lies below 340
    EXPECT_FALSE(red.Contains(339));
    // 19 is raised to 379 and lands inside; 22 and 25 are not below 20, so they stay as they are
    // and lie under 345.
    const AdvColorHueBand nearRed(5, 20);  // [345, 385]
    EXPECT_FALSE(nearRed.Contains(22));
    EXPECT_FALSE(nearRed.Contains(25));
    EXPECT_TRUE(nearRed.Contains(19));
    EXPECT_TRUE(nearRed.Contains(345));
    const AdvColorHueBand green(120, 20);
    EXPECT_TRUE(green.Contains(100));
    EXPECT_TRUE(green.Contains(140));
    EXPECT_FALSE(green.Contains(141));
    // Tolerance 0 leaves a band of a single hue.
    const AdvColorHueBand exact(60, 0);
    EXPECT_TRUE(exact.Contains(60));
    EXPECT_FALSE(exact.Contains(59));
}

// A colour page of the given rows of pixels, row stride `stride` bytes
// (3 x width when 0); padding bytes hold 0x55.
lftest::TestPage PageOf(const std::vector<std::vector<Rgb>>& rows, uint32_t width,
                        uint32_t stride = 0)
{
    // Every byte of the page starts as 0x55, so any byte the loop below does not write stays
    // padding.
    lftest::TestPage page(
        lftest::MakePageRecord(24, width, static_cast<uint32_t>(rows.size()), 200, stride), 0x55);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            // Rows are placed by the record's BytesPerLine, not by 3 x width, so a row given more
            // pixels than the width writes them into its stride's tail, as the 99 greys of the
            // stride case do.
            uint8_t* p = page.data() + y * page.ni.InImage.BytesPerLine + 3 * x;
            p[0] = rows[y][x].r;
            p[1] = rows[y][x].g;
            p[2] = rows[y][x].b;
        }
    return page;
}

// Puts filter 4 into the grey block with the reference colour and tolerance that the cases keep or
// drop.
void SetReference(NIDATA_GRAY& g, Rgb c, uint8_t tolerance)
{
    g.ColorFilter = 4;
    g.RDropValue = c.r;
    g.GDropValue = c.g;
    g.BDropValue = c.b;
    g.DropTolerance = tolerance;
}

// The same settings for the black-and-white block, which holds its own copies of these fields.
void SetReference(NIDATA_BW& b, Rgb c, uint8_t tolerance)
{
    b.ColorFilter = 4;
    b.RDropValue = c.r;
    b.GDropValue = c.g;
    b.BDropValue = c.b;
    b.DropTolerance = tolerance;
}

using Entry = LF_MSG (*)(const void*, void*, NIDATA*, LF_STATUS*);

// One decision-table row: the entry to call, the source rows with their width and stride, a
// settings function applied to the page's record, and the exact bytes the whole output block must
// hold afterwards.
struct ConverterCase {
    const char* name;
    Entry entry;
    std::vector<std::vector<Rgb>> rows;
    uint32_t width;
    uint32_t stride;
    std::function<void(NIDATA&)> settings;
    Bytes expected;  // the whole output block
};

// Grey output: the plain level table unless a case says otherwise; the
// drop-out's tone step is switched off (Gray.Mode 2) so the converter's
// bytes show.
void Grey(NIDATA& ni)
{
    ni.OutImage.OutMode = 2;
    ni.OutImage.Gray.AdvDrop = 1;
    ni.OutImage.Gray.Mode = 2;
    ni.OutImage.Gray.BackgroundLevel = 255;
    // Pixels the converter removes are written as this level, 77, so they can be told apart from
    // kept greys.
    ni.OutImage.Gray.BackgroundColor = kRemoved;
}

// Black and white at a fixed threshold, one output byte a row.
void BlackAndWhite(NIDATA& ni)
{
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 0;
    // One byte a row holds eight pixels, most significant bit first, 0 black and 1 white; every
    // expected black-and-white byte below is read this way, and a wider row keeps only its first
    // eight pixels.
    ni.OutImage.BW.BytesPerLine = 1;
    ni.OutImage.BW.BWThreshold = 128;  // T4 = 50
    ni.OutImage.BW.BackgroundColor = 255;
}

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255};

TEST(AdvColorConverters, DecisionTable)
{
    // OutMode 0, and OutMode 4 with neither the grey bit 2 nor the black-and-white bit 1, must
    // leave the block at the sentinel and still report success.
    const ConverterCase cases[] = {
        {"OutMode 0",
         DoAdvColorKeep,
         {{kRed, kBlue}},
         2,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             ni.OutImage.OutMode = 0;
         },
         Bytes(2, kSentinel)},
        {"OutMode with neither bit",
         DoAdvColorDrop,
         {{kRed, kBlue}},
         2,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             ni.OutImage.OutMode = 4;
         },
         Bytes(2, kSentinel)},
        {"BackgroundLevel 0 whitens all but the removed",
         DoAdvColorKeep,
         {{kBlack, {90, 90, 90}, kRed, kBlue}},
         4,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // Black, the grey and red all measure hue 0, lie in red's band and come out 255; only
             // blue is written as kRemoved.
             ni.OutImage.Gray.BackgroundLevel = 0;
             SetReference(ni.OutImage.Gray, kRed, 20);
         },
         {255, 255, 255, kRemoved}},
        {"BackgroundLevel 0 keeps the shortcut's raw channel",
         DoAdvColorKeep,
         {{{10, 20, 30}, {200, 0, 0}}},
         2,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // Tolerance 0 with a red reference writes each pixel's red byte, 10 and 200, and
             // BackgroundLevel 0 does not whiten them.
             ni.OutImage.Gray.BackgroundLevel = 0;
             SetReference(ni.OutImage.Gray, kRed, 0);
         },
         {10, 200}},
        {"level table stretches BackgroundLevel 200 to white",
         DoAdvColorKeep,
         {{{100, 100, 100}, {210, 210, 210}}},
         2,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // 100 x 255 / 200 = 127.5 comes out 127; 210 lies above the level 200 and comes out
             // 255.
             ni.OutImage.Gray.BackgroundLevel = 200;
             ni.OutImage.Gray.ColorFilter = 0;
         },
         {127, 255}},
        {"stride 3 x Pixel + 3 skips the extra pixel",
         DoAdvColorKeep,
         {{{10, 10, 10}, {20, 20, 20}, {99, 99, 99}}, {{30, 30, 30}, {40, 40, 40}, {99, 99, 99}}},
         2,
         9,
         Grey,
         {10, 20, 30, 40}},
        {"each row starts at its stride, whatever the remainder",
         DoAdvColorKeep,
         {{{10, 10, 10}, {20, 20, 20}}, {{30, 30, 30}, {40, 40, 40}}},
         2,
         7,
         Grey,
         {10, 20, 30, 40}},
        {"a shorter stride pads with 255",
         DoAdvColorKeep,
         {{{10, 10, 10}, {20, 20, 20}}, {{30, 30, 30}, {40, 40, 40}}},
         3,
         6,
         Grey,
         {10, 20, 255, 30, 40, 255}},
        {"channel dominance over the margin gives white",
         DoAdvColorKeep,
         {{{200, 150, 150}, {200, 151, 100}, {120, 60, 60}}},
         3,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // Red leads green and blue by 50 in the first pixel and by 60 in the third, both over
             // the margin 49, so both go white; in the second green trails red by only 49 and the
             // pixel keeps a grey.
             ni.OutImage.Gray.ColorFilter = 1;
             ni.OutImage.Gray.DropThreshold = 49;
         },
         {255, 160, 255}},
        {"grey drop-out of red takes black text and white paper too",
         DoAdvColorDrop,
         {{kBlack, kRed, kWhite, kBlue}},
         4,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // Black, red and white all measure hue 0 and fall in red's band, so all three are
             // written as kRemoved; only blue keeps a grey.
             SetReference(ni.OutImage.Gray, kRed, 20);
         },
         {kRemoved, kRemoved, kRemoved, 25}},
        {"black-and-white drop-out of red keeps black text",
         DoAdvColorDrop,
         {{kBlack, kRed, kWhite, kBlue}},
         4,
         0,
         [](NIDATA& ni) {
             BlackAndWhite(ni);
             // 0x7F is 0111 1111: black alone is 0; red is dropped to white, white and blue stay
             // white, and the four unused bits are 1.
             SetReference(ni.OutImage.BW, kRed, 20);
         },
         {0x7F}},
        // Both pixels hue 0, V 39 (not above T4 50): saturation 20 is not
        // enough to drop the pixel, 21 is.
        {"black-and-white drop-out needs saturation above 20",
         DoAdvColorDrop,
         {{{100, 80, 80}, {100, 79, 79}}},
         2,
         0,
         [](NIDATA& ni) {
             BlackAndWhite(ni);
             SetReference(ni.OutImage.BW, kRed, 20);
         },
         {0x7F}},
        {"keep red: hue 350 in the band, blue removed",
         DoAdvColorKeep,
         {{{255, 0, 43}, kBlue}},
         2,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // (255, 0, 43) measures hue 350, inside red's [340, 380], and keeps a grey; blue at
             // hue 240 is removed.
             SetReference(ni.OutImage.Gray, kRed, 20);
         },
         {80, kRemoved}},
        {"keep hue 5: hue 22 lies outside",
         DoAdvColorKeep,
         {{{255, 94, 0}, {255, 22, 0}}},
         2,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // The reference (255, 22, 0) measures hue 5 and gives the band [345, 385]; (255, 94,
             // 0) at hue 22 is removed while the reference pixel itself keeps a grey.
             SetReference(ni.OutImage.Gray, {255, 22, 0}, 20);
         },
         {kRemoved, 89}},
        {"keep leaves dark and dim pale pixels",
         DoAdvColorKeep,
         {{{40, 0, 50}, {90, 70, 80}, {102, 0, 0}}},
         3,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // Blue with tolerance 10 gives the band [230, 250]; (40, 0, 50) at hue 288 is dark (V
             // 20) and (90, 70, 80) at hue 330 is dim and pale (S 22, V 35), so both keep a grey,
             // the 77 being that pixel's own value; red is removed.
             SetReference(ni.OutImage.Gray, kBlue, 10);
         },
         {17, 77, kRemoved}},
        {"grey drop-out of a grey reference takes only bright band pixels",
         DoAdvColorDrop,
         {{kBlack, {160, 160, 160}, {150, 150, 150}, kRed}},
         4,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // A grey reference measures hue 0 and S 0; black stays 0 and 150 keeps its own grey,
             // while 160 and red are removed.
             SetReference(ni.OutImage.Gray, {128, 128, 128}, 10);
         },
         {0, kRemoved, 150, kRemoved}},
        {"red tolerance 0 writes the raw red channel",
         DoAdvColorKeep,
         {{{10, 20, 30}, {200, 0, 0}, {60, 255, 255}}},
         3,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // Tolerance 0 with a red reference writes each pixel's red byte as it stands,
             // whatever the other two channels hold.
             SetReference(ni.OutImage.Gray, kRed, 0);
         },
         {10, 200, 60}},
        {"red tolerance 0 packs the red channel against T4",
         DoAdvColorKeep,
         {{{10, 20, 30}, {200, 0, 0}, {60, 0, 0}, {40, 255, 255}}},
         4,
         0,
         [](NIDATA& ni) {
             BlackAndWhite(ni);
             // The red bytes 10, 200, 60 and 40 against T4 50: 10 and 40 go black, 200 and 60
             // white, and the four unused bits are 1, so 0110 1111 = 0x6F.
             SetReference(ni.OutImage.BW, kRed, 0);
         },
         {0x6F}},
        {"yellow tolerance 0 judges by the band [60, 60]",
         DoAdvColorKeep,
         {{{255, 255, 0}, {255, 0, 0}}},
         2,
         0,
         [](NIDATA& ni) {
             Grey(ni);
             // Yellow's band [60, 60] keeps (255, 255, 0) at hue 60 with a grey and removes red at
             // hue 0.
             SetReference(ni.OutImage.Gray, {255, 255, 0}, 0);
         },
         {229, kRemoved}},
        {"keep on black and white: the band and the dark go black",
         DoAdvColorKeep,
         {{kRed, kBlack, {90, 70, 80}, kBlue, kWhite}},
         5,
         0,
         [](NIDATA& ni) {
             BlackAndWhite(ni);
             // 0x17 is 0001 0111: of the five pixels only blue (bit 4) is white; red and black lie
             // in the band, the dim (90, 70, 80) goes black with them, and white, which measures
             // hue 0, lies in red's band as well.
             SetReference(ni.OutImage.BW, kRed, 20);
         },
         {0x17}},
        {"black and white by luminance",
         DoAdvColorDrop,
         {{{127, 128, 130}, {128, 128, 128}, kBlue}},
         3,
         0,
         [](NIDATA& ni) {
             BlackAndWhite(ni);
             // Judged by luminance against 128: (127, 128, 130) comes out under 128 and blue far
             // under, both 0, while (128, 128, 128) is 1, giving 0101 1111 = 0x5F.
             ni.OutImage.BW.ColorFilter = 0;
         },
         {0x5F}},
        {"black and white by channel: dominant or bright enough",
         DoAdvColorKeep,
         {{{0, 100, 40}, {0, 128, 128}, {0, 127, 127}, {0, 127, 200}}},
         4,
         0,
         [](NIDATA& ni) {
             BlackAndWhite(ni);
             ni.OutImage.BW.ColorFilter = 2;
             // Green channel with margin 50: (0, 100, 40) is white as green leads by 60, (0, 128,
             // 128) is white as green reaches 128, and (0, 127, 127) and (0, 127, 200) are neither
             // and go black, so 1100 1111 = 0xCF.
             ni.OutImage.BW.DropThreshold = 50;
         },
         {0xCF}},
        {"a work row shorter than the source row takes its first pixels",
         DoAdvColorDrop,
         {{kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kBlack}},
         10,
         0,
         [](NIDATA& ni) {
             BlackAndWhite(ni);
             // BytesPerLine 1 holds only the first eight of the ten pixels: black and white
             // alternating give 0101 0101 = 0x55, and the last two blacks are not written.
             ni.OutImage.BW.ColorFilter = 0;
         },
         {0x55}},
    };
    for (const ConverterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // PageOf lays the rows out by the case's stride: stride 9 for width 2 leaves a 99 grey in
        // each row's tail that must not show, stride 7 starts row two at byte 7, and width 3 with
        // stride 6 has room for only two pixels, so the third output of each row is 255.
        lftest::TestPage page = PageOf(c.rows, c.width, c.stride);
        c.settings(page.ni);
        Bytes out(c.expected.size(), kSentinel);
        // An odd preset, so the status check sees the entry write SS_SUCCESS.
        LF_STATUS status = 12345;
        EXPECT_EQ(c.entry(page.data(), out.data(), &page.ni, &status), ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(AdvColorConverters, MissingOutputBlock)
{
    // A null output block is answered with ERR_LOWMEMORY, both as the return and in the status, by
    // each entry.
    for (const Entry entry : {DoAdvColorKeep, DoAdvColorDrop}) {
        lftest::TestPage page = PageOf({{kRed}}, 1);
        Grey(page.ni);
        LF_STATUS status = 0;
        EXPECT_EQ(entry(page.data(), nullptr, &page.ni, &status), ERR_LOWMEMORY);
        EXPECT_EQ(status, ERR_LOWMEMORY);
    }
}

// A page with red text on light grey paper (235): the text's rows 8 to
// 11, columns 8 to 31; 48 x 20 pixels at 200 dpi. Its red channel equals
// the paper's, its green channel is dark.
lftest::TestPage RedTextPage()
{
    // 24 bits, 48 x 20 pixels of grey 235 at 200 dpi; the text box is then painted (235, 20, 20).
    lftest::TestPage page(24, 48, 20, 235, 200);
    page.FillColour(LFRect{8, 8, 32, 12}, 235, 20, 20);
    return page;
}

// Black pixels (bit 0) of a packed page inside and outside the text box.
struct BlackCount {
    int inside = 0;
    int outside = 0;
};

BlackCount CountBlack(const uint8_t* bits, uint32_t bytesPerLine, uint32_t width, uint32_t lines)
{
    BlackCount n;
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Bits run most significant first within each byte; the box test matches RedTextPage's
            // columns 8 to 31 and rows 8 to 11.
            const bool black = (bits[y * bytesPerLine + x / 8] & (0x80 >> (x % 8))) == 0;
            const bool text = x >= 8 && x < 32 && y >= 8 && y < 12;
            (text ? n.inside : n.outside) += black ? 1 : 0;
        }
    return n;
}

TEST(AdvColorDynamicRoad, PlainConversionReadsTheBWChannel)
{
    // BW.AdvDrop 0: Color2Gray with BW.ColorFilter's channel. Red text
    // vanishes in the red channel and is black in the green one.
    const struct {
        uint8_t filter;
        bool textBlack;
    } cases[] = {{1, false}, {2, true}};
    ResetDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.filter});
        lftest::TestPage page = RedTextPage();
        NIDATA& ni = page.ni;
        ni.OutImage.OutMode = 1;
        ni.OutImage.BW.Mode = 1;
        ni.OutImage.BW.AdvDrop = 0;
        ni.OutImage.BW.ColorFilter = c.filter;
        // Gray's filter is set to 3 only so that the check further down can show the call hands it
        // back unchanged.
        ni.OutImage.Gray.ColorFilter = 3;  // lent over for the call, then back
        const uint32_t bytesPerLine = 48 / 8;
        // An exact block: a grey byte written into it would overrun.
        lftest::LibraryBlock out(
            static_cast<uint8_t*>(AllocateMemory(nullptr, bytesPerLine * 20, 0)));
        LF_STATUS status = 12345;
        EXPECT_EQ(DoAdvColorDrop(page.data(), out.get(), &ni, &status), ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        // The road writes BW.BytesPerLine as 48 / 8 = 6 for the packed output.
        EXPECT_EQ(+ni.OutImage.BW.BytesPerLine, bytesPerLine);
        EXPECT_EQ(+ni.OutImage.Gray.ColorFilter, 3);
        const BlackCount n = CountBlack(out.get(), bytesPerLine, 48, 20);
        EXPECT_EQ(n.outside, 0);
        if (c.textBlack) {
            // 90% of the 24 x 4 = 96 text pixels, at least 86, must be black in the green channel.
            EXPECT_GE(n.inside, 24 * 4 * 9 / 10);
        } else {
            EXPECT_EQ(n.inside, 0);
        }
    }
}

TEST(AdvColorDynamicRoad, DropOutRemovesTheReferenceColour)
{
    ResetDefaults();
    lftest::TestPage page = RedTextPage();
    page.FillColour(LFRect{8, 14, 32, 17}, 20, 20, 20);  // black text below the red
    NIDATA& ni = page.ni;
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.AdvDrop = 1;
    SetReference(ni.OutImage.BW, kRed, 20);
    // Six bytes a row (48 / 8) for 20 rows.
    Bytes out(6 * 20, kSentinel);
    LF_STATUS status = 12345;
    EXPECT_EQ(DoAdvColorDrop(page.data(), out.data(), &ni, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    // The grey judgement runs on this road: red goes, and black with it
    // (hue 0, in red's band), so the whole page is white.
    const BlackCount n = CountBlack(out.data(), 6, 48, 20);
    EXPECT_EQ(n.inside, 0);
    EXPECT_EQ(n.outside, 0);
}

// The record after a road equals the record before with only the lasting
// results changed.
class AdvColorRecord : public FailingAllocator {};

// One road of the record test: the ImageWidth and ImageHeight it must leave, and whether it
// binarises with BW.BytesPerLine and DyThreshold written back.
struct RoadCase {
    const char* name;
    Entry entry;
    std::function<void(NIDATA&)> settings;
    uint32_t width, height;  // ImageWidth and ImageHeight afterwards
    bool binarised;          // BW.BytesPerLine and DyThreshold defaulted
};

TEST_F(AdvColorRecord, OnlyTheLastingResultsChange)
{
    ResetDefaults();
    const RoadCase roads[] = {
        {"grey keep", DoAdvColorKeep, Grey, 48, 20, false},
        {"grey drop, document tone", DoAdvColorDrop,
         [](NIDATA& ni) {
             Grey(ni);
             ni.OutImage.Gray.Mode = 0;
         },
         48, 20, false},
        {"grey drop, photo tone", DoAdvColorDrop,
         [](NIDATA& ni) {
             Grey(ni);
             ni.OutImage.Gray.Mode = 1;
         },
         48, 20, false},
        {"fixed black and white", DoAdvColorKeep,
         [](NIDATA& ni) {
             BlackAndWhite(ni);
             // BytesPerLine 5 gives 40 pixels a row, hence the expected width 40.
             ni.OutImage.BW.BytesPerLine = 5;
         },
         40, 20, false},
        {"dynamic black and white", DoAdvColorDrop,
         [](NIDATA& ni) {
             ni.OutImage.OutMode = 1;
             ni.OutImage.BW.Mode = 1;
             ni.OutImage.BW.AdvDrop = 1;
             SetReference(ni.OutImage.BW, kBlue, 30);
             ni.OutImage.Gray.Mode = 1;
             SetReference(ni.OutImage.Gray, kRed, 10);
             ni.OutImage.Gray.BackgroundLevel = 200;
             ni.OutImage.Gray.BackgroundColor = 9;
         },
         48, 20, true},
    };
    for (const RoadCase& road : roads) {
        for (const bool failWork : {false, true}) {
            SCOPED_TRACE(std::string(road.name) + (failWork ? ", work image failed" : ""));
            lftest::TestPage page = RedTextPage();
            page.ni.InImage.ScanMode = 0x84;  // JPEG mark kept
            page.ni.InImage.BytesPerLine = 3 * 48;
            road.settings(page.ni);
            // The whole record is copied before the call and compared byte for byte with memcmp
            // afterwards, so any field the road changes beyond those set below fails the test.
            const NIDATA before = page.ni;
            Bytes out(48 * 20, kSentinel);
            // Only the roads counted here as using a work image, the dynamic one and the one with
            // 40-pixel rows, are run a second time with a failing allocation.
            const bool hasWorkImage = road.binarised || road.width == 40;
            if (failWork && !hasWorkImage)
                continue;
            const size_t live = LiveBlocks();
            FailAllocation(failWork ? 1 : 0);
            LF_STATUS status = 12345;
            const LF_MSG msg = road.entry(page.data(), out.data(), &page.ni, &status);
            FailAllocation(0);
            EXPECT_EQ(msg, failWork ? ERR_LOWMEMORY : ERR_SUCCESS);
            EXPECT_EQ(status, failWork ? LF_STATUS{ERR_LOWMEMORY} : LF_STATUS{SS_SUCCESS});
            // A failed work image must leave every output byte at the sentinel.
            if (failWork) {
                EXPECT_EQ(out, Bytes(48 * 20, kSentinel));
            }

            NIDATA expected = before;
            expected.OutImage.ImageWidth = road.width;
            expected.OutImage.ImageHeight = road.height;
            if (road.binarised && !failWork) {
                expected.OutImage.BW.BytesPerLine = 48 / 8;
                // 20 is the dynamic threshold the reset defaults hold.
                expected.OutImage.BW.DyThreshold = 20;
            }
            if (failWork && road.binarised) {
                // The dynamic road fails before it writes anything.
                expected.OutImage.ImageWidth = before.OutImage.ImageWidth;
                expected.OutImage.ImageHeight = before.OutImage.ImageHeight;
            }
            EXPECT_EQ(std::memcmp(&expected, &page.ni, sizeof expected), 0);
            // The count of live blocks after the call equals the count before, whether the work
            // image was granted or refused.
            EXPECT_EQ(LiveBlocks(), live);
        }
    }
}

}  // namespace
