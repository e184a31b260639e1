// Automatic colour dropout: refusals and their allocations, the drop
// strength table, the caller's list (limits, groups and their merge), the
// grey-stretch road (expected greys computed here from the stretch rule),
// the roads after the colour detection on hand-made results, and colour
// forms drawn by the fixture kit judged against their element masks.
#include "colour/Colour.h"
#include "colour/dropout/AutoColorDropout.h"
#include "colour/dropout/DropColor.h"

#include "frame/PublicDefaults.h"

#include "AllocatorHooks.h"
#include "ColourPage.h"
#include "DebugFixture.h"
#include "PicturesOnFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace dropout;

namespace {

using Bytes = std::vector<uint8_t>;

// One colour as red, green and blue bytes.
struct Colour3 {
    uint8_t r, g, b;
};

// Scanned white paper: the paper-colour search skips level 255.
constexpr Colour3 kPaper{250, 250, 250};
constexpr Colour3 kInk{0, 0, 0};
constexpr Colour3 kRed{220, 30, 30};
constexpr Colour3 kGreen{30, 150, 40};

// An interleaved 24-bit page of w x h pixels with rows 3 x w bytes long; the At helpers index a
// one-byte-per-pixel grey block of the same size.
struct Page {
    int32_t w, h;
    Bytes rgb;
    // Paints the half-open rectangle x0 ≤ x < x1, y0 ≤ y < y1; nothing is clipped, so callers keep
    // it inside the page.
    void Fill(int x0, int y0, int x1, int y1, Colour3 c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = &rgb[3 * (size_t(y) * w + x)];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
            }
    }
    uint8_t& At(Bytes& grey, int x, int y) const { return grey[size_t(y) * w + x]; }
    int At(const Bytes& grey, int x, int y) const { return grey[size_t(y) * w + x]; }
};

Page Blank(int32_t w, int32_t h, Colour3 paper = kPaper)
{
    // Every pixel starts at the paper colour, so anything not painted later reads as paper.
    Page p{w, h, Bytes(3 * size_t(w) * h)};
    p.Fill(0, 0, w, h, paper);
    return p;
}

// Builds a 24-bit, three-sample input record with BytesPerLine 3 x w, and puts the same filter and
// strength into the grey and the black-and-white blocks, so either output mode sees the same
// settings.
NIDATA Record(const Page& p, uint16_t outMode, uint8_t filter, uint8_t strength = 10,
              uint16_t dpi = 50)
{
    NIDATA ni{};
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = uint32_t(p.w);
    ni.InImage.Line = uint32_t(p.h);
    ni.InImage.BytesPerLine = uint32_t(3 * p.w);
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.OutImage.OutMode = outMode;
    ni.OutImage.Gray.ColorFilter = ni.OutImage.BW.ColorFilter = filter;
    ni.OutImage.Gray.DropThreshold = ni.OutImage.BW.DropThreshold = strength;
    return ni;
}

// What one call left: its code, a copy of the output block, the written sizes, the status and the
// record after the call.
struct Outcome {
    int32_t code = 0;
    Bytes out;
    uint32_t w = 0, h = 0;
    LF_STATUS status = 0;
    NIDATA ni{};
    bool emptied = false;  // *ppDes empty after the call
};

// The defaults give the plain fast call: filter 1, fast 2, no list, no detection results, 50 dpi.
struct Call {
    int32_t filter = 1;  // the argument, range-checked only
    int32_t fast = 2;    // fast without forcing the strength
    const uint8_t* list = nullptr;
    const DetectedColours* detected = nullptr;
    uint16_t dpi = 50;
};

Outcome Dropout(const Page& p, const NIDATA& record, const Call& c)
{
    Outcome o;
    o.ni = record;
    uint8_t* block = nullptr;
    // block starts null; a non-null block afterwards is the entry's own, copied out and released
    // below with FreeMemory.
    o.code = AutoColorDropoutDetected(c.detected, p.rgb.data(), p.w, p.h, c.dpi, c.filter, c.fast,
                                      c.list, &block, &o.w, &o.h, &o.ni, &o.status);
    o.emptied = block == nullptr;
    if (block != nullptr) {
        // A grey block holds w x h bytes and a packed one w >> 3 bytes a row, so a 96-pixel row is
        // 12 bytes and pixels past the last whole byte are not copied.
        const size_t size =
            o.ni.OutImage.OutMode == kOutModeGray ? size_t(p.w) * p.h : size_t(p.w >> 3) * p.h;
        o.out.assign(block, block + size);
        FreeMemory(block);
    }
    return o;
}

bool WhiteBit(const Bytes& bw, int32_t w, int x, int y)
{
    // Reads pixel (x, y) of a packed block with w >> 3 bytes a row, most significant bit first; a
    // 1 bit is white.
    return (bw[size_t(y) * (w >> 3) + x / 8] >> (7 - x % 8) & 1) != 0;
}

class AutoColorDropoutAllocation : public FailingAllocator {};

TEST_F(AutoColorDropoutAllocation, RefusedFilterAndOutputAllocateNothing)
{
    const Page p = Blank(16, 16);
    // Filter 6 and output mode 4 are both refused with ERR_NOTSUPPORT with no allocation made, and
    // the refused call leaves *ppDes null.
    Outcome filter6 = Dropout(p, Record(p, kOutModeGray, 1), Call{6});
    EXPECT_EQ(filter6.code, ERR_NOTSUPPORT);
    NIDATA colourOut = Record(p, 4, 1);
    EXPECT_EQ(Dropout(p, colourOut, Call{}).code, ERR_NOTSUPPORT);
    EXPECT_EQ(Allocations(), 0);
    EXPECT_TRUE(filter6.emptied);
}

TEST_F(AutoColorDropoutAllocation, SizeOfZeroIsRefusedAfterTheSizesAreWritten)
{
    const Page p = Blank(16, 12);
    Call zeroDpi;
    zeroDpi.dpi = 0;
    // Zero dpi is refused with ERR_ILLEGALINPUTBUFFER, yet the output width and height, 16 and 12,
    // are already written.
    const Outcome o = Dropout(p, Record(p, kOutModeGray, 1), zeroDpi);
    EXPECT_EQ(o.code, ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(o.w, 16u);
    EXPECT_EQ(o.h, 12u);
    EXPECT_TRUE(o.emptied);
    // A negative height is refused alike.
    uint8_t* block = nullptr;
    uint32_t w = 0, h = 0;
    LF_STATUS status = 0;
    NIDATA ni = Record(p, kOutModeGray, 1);
    EXPECT_EQ(
        AutoColorDropout(p.rgb.data(), 16, -3, 50, 1, 2, nullptr, &block, &w, &h, &ni, &status),
        ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(Allocations(), 0);
}

// A white page with a grey ramp over its lower half and a red block: the
// drop leaves many mid greys for the darkening to show.
Page RampPage()
{
    Page p = Blank(64, 32);
    for (int x = 0; x < 64; ++x) {
        // Columns 0 to 63 get greys 0 to 252 in steps of 4 across rows 16 to 31.
        const uint8_t v = uint8_t(x * 4);
        p.Fill(x, 16, x + 1, 32, {v, v, v});
    }
    p.Fill(4, 2, 30, 12, kRed);
    return p;
}

TEST(AutoColorDropout, DropStrengthSetsThresholdAndSensitivity)
{
    const struct {
        uint8_t strength;
        int32_t fast;
        int writtenBack, dynamic, sensitivity;
    } cases[] = {
        {25, 2, 20, 1, 15},  {10, 2, 10, 20, 10}, {5, 2, 5, 25, 5},
        {14, 2, 14, 13, 12}, {0, 2, 0, 30, 0},    {3, 1, 10, 20, 10},  // fast mode 1 forces 10
    };
    const Page p = RampPage();
    // The strength-10 run is the reference: strength 10 lowers nothing, so every other strength's
    // output is compared with it pixel by pixel.
    const Outcome undarkened = Dropout(p, Record(p, kOutModeGray, 1, 10), Call{});
    ASSERT_EQ(undarkened.code, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.strength});
        Call call;
        call.fast = c.fast;
        const Outcome o = Dropout(p, Record(p, kOutModeGray, 1, c.strength), call);
        ASSERT_EQ(o.code, 0);
        // Strength 25 is written back as 20 and fast mode 1 replaces strength 3 by 10; the others
        // come back as given, and the black-and-white threshold stays 128 throughout.
        EXPECT_EQ(int{o.ni.OutImage.Gray.DropThreshold}, c.writtenBack);
        EXPECT_EQ(int{o.ni.OutImage.BW.DyThreshold}, c.dynamic);
        EXPECT_EQ(int{o.ni.OutImage.BW.BWThreshold}, 128);
        // The engine lowers every grey but white above 2s + 1 by 2s + 1,
        // except at strength 10.
        const int step = c.writtenBack == 10 ? 0 : 2 * c.sensitivity + 1;
        int lowered = 0;
        for (size_t i = 0; i < o.out.size(); ++i) {
            const int ref = undarkened.out[i];
            const int expected = ref != 255 && ref > step ? ref - step : ref;
            ASSERT_EQ(int{o.out[i]}, expected) << "pixel " << i;
            lowered += expected != ref;
        }
        // A nonzero step must have lowered at least one pixel, and the step 0 of strength 10 none.
        EXPECT_EQ(lowered > 0, step > 0);
    }
}

// 64 x 64 at 50 dpi (the paper-colour copy is the page itself): 1050
// pixels of grey 201, 900 of 200 (150 fewer: the stretch point 200, next
// to the peak at 201), the rest a ramp of darker greys.
Page StretchPage()
{
    Page p = Blank(64, 64);
    int i = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x, ++i) {
            const uint8_t v = i < 1050 ? 201 : i < 1950 ? 200 : uint8_t((i - 1950) % 150);
            p.Fill(x, y, x + 1, y + 1, {v, v, v});
        }
    return p;
}

// The stretch rule worked independently: k = trunc(255 / 200 x 1024).
uint8_t Stretched(uint8_t g)
{
    // 255 / 200 x 1024 = 1305.6, so k is 1305; grey 100 gives 255 - (130500 >> 10) = 255 - 127 =
    // 128, and any grey above 200 gives 255.
    const int point = 200, k = 1305;
    return g > point ? 255 : uint8_t(255 - ((k * (point - g)) >> 10));
}

// A triple 255, 255, 255 ends each colour list, so this list holds no colour.
const uint8_t kEmptyList[] = {255, 255, 255};

TEST(AutoColorDropout, EmptyListStretchesTheGreyPage)
{
    const Page p = StretchPage();
    Call call;
    call.filter = 4;
    call.list = kEmptyList;
    const Outcome o = Dropout(p, Record(p, kOutModeGray, 4), call);
    ASSERT_EQ(o.code, 0);
    ASSERT_EQ(o.out.size(), size_t(64 * 64));
    for (size_t i = 0; i < o.out.size(); ++i)
        ASSERT_EQ(o.out[i], Stretched(p.rgb[3 * i])) << "pixel " << i;
    // The stretch road leaves Gray.ColorFilter at 0 and the record's Pixel and ImageHeight at the
    // page's 64.
    EXPECT_EQ(o.ni.OutImage.Gray.ColorFilter, 0);
    EXPECT_EQ(uint32_t{o.ni.InImage.Pixel}, 64u);
    EXPECT_EQ(uint32_t{o.ni.OutImage.ImageHeight}, 64u);

    // Black and white: the stretched page binarised.
    const Outcome bw = Dropout(p, Record(p, kOutModeBlackAndWhite, 4), call);
    ASSERT_EQ(bw.code, 0);
    // The black-and-white run writes back an 8-bit input record; grey 201 lies above the stretch
    // point and comes out white.
    EXPECT_EQ(bw.ni.InImage.BitsPerPixel, 8);
    EXPECT_TRUE(WhiteBit(bw.out, 64, 10, 0));  // grey 201: white
}

TEST(AutoColorDropout, StretchWithoutAPeakTurnsThePageWhite)
{
    // 400 pixels: no bin reaches 1001, no step is found (point 255, 255
    // from the missing peak) and the point becomes -20.
    Page p = Blank(20, 20);
    p.Fill(0, 0, 20, 10, {120, 120, 120});
    p.Fill(0, 10, 20, 20, kInk);
    Call call;
    call.filter = 4;
    call.list = kEmptyList;
    const Outcome o = Dropout(p, Record(p, kOutModeGray, 4), call);
    ASSERT_EQ(o.code, 0);
    // With the point at -20 every grey lies above it, so all 400 outputs are 255.
    EXPECT_EQ(o.out, Bytes(400, 255));
}

TEST_F(AutoColorDropoutAllocation, MoreThanFiveListedColoursAreRefused)
{
    const Page p = Blank(16, 16);
    // Six colours followed by the ending triple, one more than the five the entry takes.
    const uint8_t six[] = {200, 0, 0,   0,   200, 0, 0,   0,   200, 200, 200,
                           0,   0, 200, 200, 200, 0, 200, 255, 255, 255};
    Call call;
    call.filter = 4;
    call.list = six;
    const Outcome own = Dropout(p, Record(p, kOutModeGray, 4), call);
    EXPECT_EQ(own.code, ERR_BADVALUE);
    // With the entry's own block the refused call leaves *ppDes null and no library block alive.
    EXPECT_TRUE(own.emptied);
    EXPECT_EQ(LiveBlocks(), 0u);

    // A caller's block stays with the caller.
    Bytes mine(16 * 16, 7);
    uint8_t* block = mine.data();
    uint32_t w = 0, h = 0;
    LF_STATUS status = 0;
    NIDATA ni = Record(p, kOutModeGray, 4);
    EXPECT_EQ(AutoColorDropout(p.rgb.data(), 16, 16, 50, 4, 2, six, &block, &w, &h, &ni, &status),
              ERR_BADVALUE);
    // A caller's block pointer is handed back unchanged; the vector still owns that memory.
    EXPECT_EQ(block, mine.data());
    EXPECT_EQ(LiveBlocks(), 0u);
}

// White paper, a red and a green block, black ink.
Page TwoColourPage()
{
    Page p = Blank(96, 48);
    p.Fill(4, 4, 40, 20, kRed);
    p.Fill(50, 4, 90, 20, kGreen);
    p.Fill(4, 30, 90, 36, kInk);
    return p;
}

TEST(AutoColorDropout, ListedRedAndGreenAreDroppedInGroupsAndMerged)
{
    const Page p = TwoColourPage();
    // Red and green, then the ending triple.
    const uint8_t list[] = {220, 30, 30, 30, 150, 40, 255, 255, 255};
    Call call;
    call.filter = 4;
    call.list = list;
    Outcome o = Dropout(p, Record(p, kOutModeGray, 4), call);
    ASSERT_EQ(o.code, 0);
    // Each block is white though each group's drop alone leaves the other
    // colour dark.
    EXPECT_EQ(p.At(o.out, 20, 12), 255);
    EXPECT_EQ(p.At(o.out, 70, 12), 255);
    EXPECT_EQ(p.At(o.out, 2, 2), 255);
    EXPECT_LE(p.At(o.out, 40, 33), 80);

    const uint8_t redOnly[] = {220, 30, 30, 255, 255, 255};
    call.list = redOnly;
    o = Dropout(p, Record(p, kOutModeGray, 4), call);
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(p.At(o.out, 20, 12), 255);
    // With red alone listed the green block stays at 244 or below, not dropped.
    EXPECT_LE(p.At(o.out, 70, 12), 244);
}

// The detection roads (filter 1 in quality mode, filter 5) with each
// allocation failing in turn: ERR_LOWMEMORY (ERR_UNKNOWN from inside the
// binarisation of the detection's foreground), the output released and
// nothing left behind.
TEST_F(AutoColorDropoutAllocation, DetectionRoadsReleaseEverythingOnFailure)
{
    // 120 x 110 at 100 dpi: a red block and an ink bar for the detection roads to find.
    Page p = Blank(120, 110);
    p.Fill(10, 10, 110, 40, kRed);
    p.Fill(10, 60, 110, 66, kInk);
    Call quality;
    quality.fast = 0;
    quality.dpi = 100;
    Call dominant;
    dominant.filter = 5;
    dominant.dpi = 100;
    for (const auto& [filter, call] : {std::pair<uint8_t, Call>{1, quality}, {5, dominant}}) {
        SCOPED_TRACE(int{filter});
        int failures = 0;
        // FailAllocation takes 1, 2, 3 and so on until a run succeeds; each failing run must leave
        // *ppDes null and no live block, and the bound of 500 stops a road that never succeeds.
        for (int n = 1;; ++n) {
            FailAllocation(n);
            const Outcome o = Dropout(p, Record(p, kOutModeGray, filter, 10, 100), call);
            FailAllocation(0);
            EXPECT_EQ(LiveBlocks(), 0u) << "failure " << n;
            if (o.code == 0)
                break;
            ++failures;
            // The 50-dpi copy answers with its own low-memory code.
            EXPECT_TRUE(o.code == ERR_LOWMEMORY || o.code == ERR_UNKNOWN || o.code == SS_LOWMEMORY)
                << o.code;
            EXPECT_TRUE(o.emptied) << "failure " << n;
            ASSERT_LT(n, 500);
        }
        // More than five failing runs show that each road makes several allocations, all of them
        // released.
        EXPECT_GT(failures, 5);
    }
}

// A detected colour as the detection reports it (chroma from its
// definitions, bounds +- 20).
BGPColorOfInterest Found(Colour3 c, int32_t area, int32_t kind, int32_t label)
{
    BGPColorOfInterest f{};
    f.lLabel = f.lGroup = label;
    f.lType = kind;
    f.lAreaPercent = area;
    f.byR = c.r;
    f.byG = c.g;
    f.byB = c.b;
    // For kRed (220, 30, 30): L = 93, C1 = 95 + 128 = 223, C2 = -190 / 4 + 128 = -47 + 128 = 81,
    // hue ratio 100 x 223 / 81 = 275, and C1's bounds 203 to 244.
    f.lL = (c.r + c.g + c.b) / 3;
    f.lC1 = (c.r - c.b) / 2 + 128;
    f.lC2 = (2 * c.g - c.r - c.b) / 4 + 128;
    // C2 is at least 1, since 2g - r - b ≥ -510 divides to -127, so the ratio never divides by
    // zero.
    f.lHueRatio = 100 * f.lC1 / f.lC2;
    f.lC1Min = f.lC1 - 20;
    f.lC1Max = f.lC1 + 21;
    f.lC2Min = f.lC2 - 20;
    f.lC2Max = f.lC2 + 21;
    return f;
}

TEST(AutoColorDropout, QualityWithoutTheHueFallsBackToOnePaletteDrop)
{
    const Page p = TwoColourPage();
    // An all-zero mask, one byte per pixel, as in the other hand-made detection results.
    const Bytes mask(size_t(p.w) * p.h, 0);
    const BGPColorOfInterest blue = Found({30, 60, 200}, 30, 1, 1);
    const DetectedColours detected{&blue, 1, mask.data()};
    Call quality;
    quality.fast = 0;
    quality.detected = &detected;
    const Outcome o = Dropout(p, Record(p, kOutModeGray, 1), quality);
    ASSERT_EQ(o.code, 0);
    const Outcome fast = Dropout(p, Record(p, kOutModeGray, 1), Call{});
    ASSERT_EQ(fast.code, 0);
    // Blue is found but absent from the page, and the output must equal the fast palette output
    // exactly.
    EXPECT_EQ(o.out, fast.out);
}

TEST(AutoColorDropout, QualityDropsFoundColoursThenThePaletteMerged)
{
    // A purple-red far from every palette shade's plane, a palette red and ink.
    const Colour3 purple{200, 60, 140};
    Page p = Blank(96, 48);
    p.Fill(4, 4, 40, 20, purple);
    // (255, 29, 19) is a red the palette drops in pass 2, while the purple needs the found-colour
    // pass.
    p.Fill(50, 4, 90, 20, {255, 29, 19});
    p.Fill(4, 30, 90, 36, kInk);
    const Bytes mask(size_t(p.w) * p.h, 0);
    const BGPColorOfInterest found[] = {Found(purple, 30, 1, 1), Found(kInk, 20, 2, 2)};
    const DetectedColours detected{found, 2, mask.data()};
    Call quality;
    quality.fast = 0;
    quality.detected = &detected;
    const Outcome o = Dropout(p, Record(p, kOutModeGray, 1), quality);
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(p.At(o.out, 20, 12), 255);  // pass 1
    EXPECT_EQ(p.At(o.out, 70, 12), 255);  // pass 2
    EXPECT_LE(p.At(o.out, 40, 33), 80);
    // The palette alone keeps the purple.
    const Outcome fast = Dropout(p, Record(p, kOutModeGray, 1), Call{});
    // Without the found purple the fast road leaves it at 244 or below.
    EXPECT_LE(p.At(fast.out, 20, 12), 244);

    // Black and white: merged, then binarised.
    const Outcome bw = Dropout(p, Record(p, kOutModeBlackAndWhite, 1), quality);
    ASSERT_EQ(bw.code, 0);
    // Both blocks come out white and the ink black after the merge and the binarisation.
    EXPECT_TRUE(WhiteBit(bw.out, p.w, 20, 12));
    EXPECT_TRUE(WhiteBit(bw.out, p.w, 70, 12));
    EXPECT_FALSE(WhiteBit(bw.out, p.w, 40, 33));
}

TEST(AutoColorDropout, DominantOtherColourIsDroppedAlone)
{
    const Colour3 tan{200, 170, 120};  // class 6: in no hue box
    Page p = Blank(96, 48);
    p.Fill(4, 4, 90, 20, tan);
    p.Fill(4, 30, 90, 36, kInk);
    const Bytes mask(size_t(p.w) * p.h, 0);
    const BGPColorOfInterest found = Found(tan, 40, 1, 1);
    const DetectedColours detected{&found, 1, mask.data()};
    for (int32_t fast : {0, 2}) {
        SCOPED_TRACE(fast);
        Call call;
        call.filter = 5;
        call.fast = fast;
        call.detected = &detected;
        const Outcome o = Dropout(p, Record(p, kOutModeGray, 5), call);
        ASSERT_EQ(o.code, 0);
        // Dropped: above the merge's level (the two passes' merge makes it
        // 255); the ink stays dark.
        EXPECT_GT(p.At(o.out, 40, 12), kDroppedLevel);
        // Only the quality run (fast 0) is held to exactly 255; the fast run need only exceed
        // kDroppedLevel.
        if (fast == 0) {
            EXPECT_EQ(p.At(o.out, 40, 12), 255);
        }
        EXPECT_LE(p.At(o.out, 40, 33), 80);
    }
}

TEST(AutoColorDropout, DominantFilterWithoutAHueStretchesTheGreyPage)
{
    const Page p = StretchPage();
    const Bytes mask(size_t(p.w) * p.h, 0);
    // A neutral grey found with kind 2, like the other neutrals here, gives the dominant filter no
    // hue, so the output must match the stretch rule pixel for pixel.
    const BGPColorOfInterest grey = Found({201, 201, 201}, 50, 2, 1);
    const DetectedColours detected{&grey, 1, mask.data()};
    Call call;
    call.filter = 5;
    call.detected = &detected;
    const Outcome o = Dropout(p, Record(p, kOutModeGray, 5), call);
    ASSERT_EQ(o.code, 0);
    for (size_t i = 0; i < o.out.size(); ++i)
        ASSERT_EQ(o.out[i], Stretched(p.rgb[3 * i])) << "pixel " << i;
}

class AutoColorDropoutLog : public DebugFolderTest {
protected:
    // Timing lines of n intervals: "\t<ms>" n times, then "\t".
    int TimingLines(size_t n) const
    {
        // Counts lines of DebugLog.Log framed by tabs that hold exactly n fields, each a possibly
        // negative whole number; for "\t5\t12\t" the loop reads 5 and 12 and counts the line for n
        // = 2.
        const std::string log = Text("DebugLog.Log");
        int lines = 0;
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos)
                end = log.size();
            const std::string line = log.substr(start, end - start);
            start = end + 1;
            // Lines shorter than two characters or not framed by tabs cannot be timing lines and
            // are skipped.
            if (line.size() < 2 || line.front() != '\t' || line.back() != '\t')
                continue;
            size_t fields = 0;
            bool numbers = true;
            for (size_t p = 1; p < line.size(); ++fields) {
                const size_t tab = line.find('\t', p);
                const std::string field = line.substr(p, tab - p);
                numbers = numbers && !field.empty() &&
                          field.find_first_not_of("-0123456789") == std::string::npos;
                // The line ends with a tab, so find never returns npos here and p stays within the
                // line.
                p = tab + 1;
            }
            lines += numbers && fields == n;
        }
        return lines;
    }
};

TEST_F(AutoColorDropoutLog, RoadsEndWithTheirTimingLines)
{
    // The log checked below is written while nDebugLevel is 1; it is set back to 0 before the log
    // is read.
    nDebugLevel = 1;
    const Page p = StretchPage();
    const Bytes mask(size_t(p.w) * p.h, 0);
    const BGPColorOfInterest grey = Found({201, 201, 201}, 50, 2, 1);
    const DetectedColours detected{&grey, 1, mask.data()};
    Call dominant;
    dominant.filter = 5;
    dominant.detected = &detected;
    ASSERT_EQ(Dropout(p, Record(p, kOutModeGray, 5), dominant).code, 0);
    // The dominant road with a neutral found colour logs one three-interval line and no
    // six-interval line.
    EXPECT_EQ(TimingLines(3), 1);
    EXPECT_EQ(TimingLines(6), 0);

    Call list;
    list.filter = 4;
    list.list = kEmptyList;
    ASSERT_EQ(Dropout(p, Record(p, kOutModeGray, 4), list).code, 0);
    ASSERT_EQ(Dropout(p, Record(p, kOutModeGray, 1), Call{}).code, 0);
    nDebugLevel = 0;
    // The empty-list stretch and the fast palette road add one six-interval line each.
    EXPECT_EQ(TimingLines(6), 2);
    const std::string log = Text("DebugLog.Log");
    // The log also holds the entry's name, the page and 50-dpi sizes, the stretch point 200 and
    // the 1050 pixels of grey 201 from StretchPage.
    for (const char* line :
         {"] AutoColorDropout in: \n", "] iH=64 iW=64 in: \n", "] i50dpiH=64 i50dpiW=64 in: \n",
          "] 1 in: \n", "] 3 in: \n", "] 4 in: \n", "] THPoint=200 in: \n",
          "] GrayLevelHistogram[201]=1050 in: \n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// A page whose only colour is near-black text: the detection finds no
// colour (near-black is not a colour of interest), so the dominant-colour
// filter has no class and takes the grey-stretch road with its
// three-interval timing line.
TEST_F(AutoColorDropoutLog, NearBlackTextOnlyTakesTheGreyStretchRoad)
{
    Page p = Blank(200, 150, {255, 255, 255});
    for (int y = 15; y < 140; y += 15) {
        // Near-black bars and small blocks on pure white paper, one set every 15 rows.
        p.Fill(15, y, 185, y + 3, {12, 8, 0});
        p.Fill(30, y + 5, 34, y + 11, {3, 15, 10});
    }
    BGPColorOfInterest colours[16] = {};
    int32_t count = -1;
    LF_STATUS status = -1;
    Bytes mask(size_t(p.w) * p.h, 0);
    // The detection is run on its own first, to show it reports no colour and status 0 for this
    // page.
    ASSERT_EQ(bgpColorDetection(&count, 6, colours, p.rgb.data(), 24, p.w, p.h, 3 * p.w, 100, 100,
                                100, 5, 1, 0, 128, 15, 20, 0, mask.data(), p.w, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 0);

    nDebugLevel = 1;
    Call dominant;
    dominant.filter = 5;
    dominant.dpi = 100;
    for (const int32_t fast : {0, 2}) {
        dominant.fast = fast;
        ASSERT_EQ(Dropout(p, Record(p, kOutModeGray, 5, 10, 100), dominant).code, 0);
    }
    nDebugLevel = 0;
    // Each of the two dominant runs, quality and fast, adds one three-interval line.
    EXPECT_EQ(TimingLines(3), 2);
    EXPECT_EQ(TimingLines(6), 0);
}

TEST(AutoColorDropout, LightNeutralPixelsKeepTheirOwnGreen)
{
    Page p = TwoColourPage();
    p.Fill(50, 4, 90, 20, {200, 200, 200});
    Bytes mask(size_t(p.w) * p.h, 0);
    for (int y = 4; y < 20; ++y)
        for (int x = 50; x < 90; ++x)
            p.At(mask, x, y) = 7;
    const BGPColorOfInterest found[] = {Found(kRed, 40, 1, 1), Found({200, 200, 200}, 30, 2, 7)};
    const DetectedColours detected{found, 2, mask.data()};
    Call quality;
    quality.fast = 0;
    quality.detected = &detected;
    const Outcome o = Dropout(p, Record(p, kOutModeGray, 1), quality);
    ASSERT_EQ(o.code, 0);
    // The labelled grey keeps its value 200 while the red block is dropped to 255.
    EXPECT_EQ(p.At(o.out, 70, 12), 200);
    EXPECT_EQ(p.At(o.out, 20, 12), 255);
}

// Colour forms: white and cream paper after a JPEG round trip. A dropped
// colour maps to 255 and black at the cap to 0; the margins allow for the
// JPEG's ringing at the edges.
double MeanInside(const Bytes& grey, const std::vector<uint8_t>& mask)
{
    double sum = 0;
    int64_t n = 0;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i] != 0) {
            sum += grey[i];
            ++n;
        }
    // Mean output grey over the pixels the element's mask marks; -1 when it marks none.
    return n > 0 ? sum / double(n) : -1;
}

struct FormRun {
    qtxtest::ColourPage form;
    Page page;
};

FormRun Form(bool cream)
{
    qtxtest::ColourFormSpec spec;
    spec.cream = cream;
    spec.jpegRoundTrip = true;
    spec.dpi = 100;
    FormRun f{qtxtest::MakeColourForm(spec), {}};
    // The page takes the form image's size and pixels.
    f.page = {f.form.image.width, f.form.image.height, f.form.image.pixels};
    return f;
}

bool SameColour(const qtxtest::Rgb& a, const qtxtest::Rgb& b)
{
    // Exact byte match: a form line counts as the hue's only when its colour equals a palette
    // entry.
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(AutoColorDropout, ColourFormsDropTheirHueAndKeepTheText)
{
    const qtxtest::DropHue hues[] = {qtxtest::DropHue::Red, qtxtest::DropHue::Green,
                                     qtxtest::DropHue::Blue};
    for (bool cream : {false, true}) {
        const FormRun f = Form(cream);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(f.form.description + ", filter " + std::to_string(k + 1));
            const uint8_t filter = uint8_t(k + 1);
            lftest::PicturesOnFailure pictures;
            pictures.Add("form", f.form.image);
            const Outcome o = Dropout(f.page, Record(f.page, kOutModeGray, filter, 10, 100),
                                      Call{filter, 2, nullptr, nullptr, 100});
            ASSERT_EQ(o.code, 0);
            pictures.Add("output", qtxtest::RawImage{f.page.w, f.page.h, 1, o.out});
            for (const qtxtest::ColourElement& e : f.form.elements) {
                if (e.kind == qtxtest::ElementKind::Text) {
                    // Text must average 80 or darker whatever the filter.
                    EXPECT_LE(MeanInside(o.out, e.mask), 80);
                }
                const auto& palette = qtxtest::FixedPalette(hues[k]);
                // Only form lines drawn in one of the hue's fixed palette shades must average 230
                // or lighter; lines of other colours are not judged.
                const bool dropped =
                    e.kind == qtxtest::ElementKind::FormLine &&
                    std::any_of(palette.begin(), palette.end(),
                                [&e](const qtxtest::Rgb& s) { return SameColour(s, e.colour); });
                if (dropped) {
                    EXPECT_GE(MeanInside(o.out, e.mask), 230);
                }
            }
        }
    }
}

TEST(AutoColorDropout, ColourFormsDropListedBoxColours)
{
    // Red, green and blue box colours, then the ending triple.
    const uint8_t list[] = {220, 30, 30, 30, 150, 40, 30, 60, 200, 255, 255, 255};
    for (bool cream : {false, true}) {
        const FormRun f = Form(cream);
        SCOPED_TRACE(f.form.description);
        Call call{4, 2, list, nullptr, 100};
        lftest::PicturesOnFailure pictures;
        pictures.Add("form", f.form.image);
        const Outcome o = Dropout(f.page, Record(f.page, kOutModeGray, 4, 10, 100), call);
        ASSERT_EQ(o.code, 0);
        pictures.Add("output", qtxtest::RawImage{f.page.w, f.page.h, 1, o.out});
        for (const qtxtest::ColourElement& e : f.form.elements) {
            if (e.kind == qtxtest::ElementKind::Text) {
                EXPECT_LE(MeanInside(o.out, e.mask), 80);
            }
            if (e.kind == qtxtest::ElementKind::Box) {
                EXPECT_GE(MeanInside(o.out, e.mask), 230);
            }
        }

        // Black and white keeps the text black.
        GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
        const Outcome bw = Dropout(f.page, Record(f.page, kOutModeBlackAndWhite, 4, 10, 100), call);
        ASSERT_EQ(bw.code, 0);
        int64_t text = 0, black = 0;
        for (const qtxtest::ColourElement& e : f.form.elements) {
            if (e.kind != qtxtest::ElementKind::Text)
                continue;
            // Only the first w & ~7 columns are counted, matching the w >> 3 bytes of each packed
            // row.
            for (int y = 0; y < f.page.h; ++y)
                for (int x = 0; x < (f.page.w & ~7); ++x)
                    if (e.mask[size_t(y) * f.page.w + x] != 0) {
                        ++text;
                        black += !WhiteBit(bw.out, f.page.w, x, y);
                    }
        }
        ASSERT_GT(text, 0);
        // At least 90% of the text pixels must be black.
        EXPECT_GE(double(black) / double(text), 0.9);
    }
}

// Quality mode (filters 1 to 3) on the colour forms: the hue's palette
// lines are dropped as in fast mode, the text kept, in grey and in black
// and white.
TEST(AutoColorDropout, ColourFormsInQualityModeDropTheirHue)
{
    const qtxtest::DropHue hues[] = {qtxtest::DropHue::Red, qtxtest::DropHue::Green,
                                     qtxtest::DropHue::Blue};
    for (bool cream : {false, true}) {
        const FormRun f = Form(cream);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(f.form.description + ", filter " + std::to_string(k + 1));
            const uint8_t filter = uint8_t(k + 1);
            // fast 0 selects quality mode for the same three filters.
            const Call call{filter, 0, nullptr, nullptr, 100};
            lftest::PicturesOnFailure pictures;
            pictures.Add("form", f.form.image);
            const Outcome o = Dropout(f.page, Record(f.page, kOutModeGray, filter, 10, 100), call);
            ASSERT_EQ(o.code, 0);
            pictures.Add("output", qtxtest::RawImage{f.page.w, f.page.h, 1, o.out});
            const auto& palette = qtxtest::FixedPalette(hues[k]);
            for (const qtxtest::ColourElement& e : f.form.elements) {
                if (e.kind == qtxtest::ElementKind::Text) {
                    EXPECT_LE(MeanInside(o.out, e.mask), 80);
                }
                const bool dropped =
                    e.kind == qtxtest::ElementKind::FormLine &&
                    std::any_of(palette.begin(), palette.end(),
                                [&e](const qtxtest::Rgb& s) { return SameColour(s, e.colour); });
                if (dropped) {
                    EXPECT_GE(MeanInside(o.out, e.mask), 230);
                }
            }

            // Restores the start-up defaults before each black-and-white run.
            GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
            const Outcome bw =
                Dropout(f.page, Record(f.page, kOutModeBlackAndWhite, filter, 10, 100), call);
            ASSERT_EQ(bw.code, 0);
            int64_t text = 0, black = 0;
            for (const qtxtest::ColourElement& e : f.form.elements) {
                if (e.kind != qtxtest::ElementKind::Text)
                    continue;
                for (int y = 0; y < f.page.h; ++y)
                    for (int x = 0; x < (f.page.w & ~7); ++x)
                        if (e.mask[size_t(y) * f.page.w + x] != 0) {
                            ++text;
                            black += !WhiteBit(bw.out, f.page.w, x, y);
                        }
            }
            ASSERT_GT(text, 0);
            EXPECT_GE(double(black) / double(text), 0.9);
        }
    }
}

// The dominant-colour filter on forms printed in one colour, in quality
// and fast mode: the text is kept. How light the colour's lines and boxes
// come out is a measured figure (recorded as a test property),
// not a bound: the detection may leave shades of the colour undropped.
TEST(AutoColorDropout, OneColourFormsKeepTheTextUnderTheDominantColourFilter)
{
    for (const qtxtest::DropHue hue :
         {qtxtest::DropHue::Red, qtxtest::DropHue::Green, qtxtest::DropHue::Blue})
        for (bool cream : {false, true}) {
            qtxtest::ColourFormSpec spec;
            spec.cream = cream;
            spec.jpegRoundTrip = true;
            spec.dpi = 100;
            spec.oneColour = true;
            spec.printedHue = hue;
            const qtxtest::ColourPage form = qtxtest::MakeColourForm(spec);
            const Page page{form.image.width, form.image.height, form.image.pixels};
            for (const int32_t fast : {0, 2}) {
                const std::string name = form.description + (fast != 0 ? ", fast" : ", quality");
                SCOPED_TRACE(name);
                const Outcome o = Dropout(page, Record(page, kOutModeGray, 5, 10, 100),
                                          Call{5, fast, nullptr, nullptr, 100});
                ASSERT_EQ(o.code, 0);
                // lowest starts at 255 and takes the darkest mean over the colour's lines and
                // boxes, which is recorded, not asserted.
                double lowest = 255;
                for (const qtxtest::ColourElement& e : form.elements) {
                    if (e.kind == qtxtest::ElementKind::Text) {
                        EXPECT_LE(MeanInside(o.out, e.mask), 80);
                    }
                    if (e.kind == qtxtest::ElementKind::FormLine ||
                        e.kind == qtxtest::ElementKind::Box)
                        lowest = std::min(lowest, MeanInside(o.out, e.mask));
                }
                // RecordProperty stores the figure under the case's name in the test report.
                testing::Test::RecordProperty(name, std::to_string(lowest));
            }
        }
}

}  // namespace
