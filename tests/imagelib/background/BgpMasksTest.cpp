// The foreground masks: fixed threshold, binarisation, and the page
// threshold found from the histogram.
#include "background/planes/BgpMasks.h"

#include "threshold/Threshold.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kHigh = 255, kLow = 0;

TEST(BgpThreshold, GreyColourAndBits)
{
    const struct {
        const char* what;
        int32_t bits, channels;
        Bytes pixel;
        uint8_t expected;
    } cases[] = {
        {"grey below", 8, 1, {127}, kLow},
        {"grey at", 8, 1, {128}, kHigh},
        {"colour 510 < 512", 8, 3, {128, 127, 128}, kLow},
        {"colour 512", 8, 3, {128, 128, 128}, kHigh},
        {"set bit", 1, 1, {0x80}, kHigh},
        {"clear bit", 1, 1, {0x7F}, kLow},
    };
    for (const auto& c : cases) {
        uint8_t dst = 77;
        ASSERT_EQ(bgpThreshold(c.pixel.data(), &dst, c.bits, c.channels, 1, 1,
                               int32_t(c.pixel.size()), 100, 100, 1, 1, 1, 100, kHigh, kLow, 128),
                  1)
            << c.what;
        EXPECT_EQ(dst, c.expected) << c.what;
    }
}

// 300 dpi to 100 dpi reads source columns and rows 0, 3, 6 (2048 + 12288 i
// shifted by 12 bits); the 1-bit page's columns are taken one to one and
// those past its 8 x stride bits repeat the last.
TEST(BgpThreshold, ReadsThroughThePositionTables)
{
    Bytes grey(9 * 9, 200);
    grey[3 * 9 + 3] = 10;  // (3, 3): sampled as (1, 1)
    grey[4 * 9 + 4] = 10;  // (4, 4): between samples
    Bytes dst(3 * 4, 77);  // rows of 4, the last byte not written
    ASSERT_EQ(bgpThreshold(grey.data(), dst.data(), 8, 1, 9, 9, 9, 300, 300, 3, 3, 4, 100, kHigh,
                           kLow, 128),
              1);
    EXPECT_EQ(dst, (Bytes{255, 255, 255, 77, 255, 0, 255, 77, 255, 255, 255, 77}));

    const Bytes bits = {0b10100000, 0b01000000};  // two rows of one byte
    Bytes wide(2 * 11, 77);
    ASSERT_EQ(bgpThreshold(bits.data(), wide.data(), 1, 1, 11, 2, 1, 100, 100, 11, 2, 11, 100,
                           kHigh, kLow, 0),
              1);
    EXPECT_EQ(wide, (Bytes{255, 0,   255, 0, 0, 0, 0, 0, 0, 0, 0,  //
                           0,   255, 0,   0, 0, 0, 0, 0, 0, 0, 0}));
}

// At the page's own resolution every column is read as it is: a grey row
// of 13 levels around the threshold, two rows into a padded destination.
TEST(BgpThreshold, OwnResolutionReadsEveryColumn)
{
    const Bytes grey = {0,   127, 128, 255, 90, 200, 127, 128, 1,   130, 126, 129, 60,
                        128, 128, 127, 127, 0,  255, 0,   255, 128, 127, 128, 127, 128};
    Bytes dst(2 * 15, 77);
    ASSERT_EQ(bgpThreshold(grey.data(), dst.data(), 8, 1, 13, 2, 13, 200, 200, 13, 2, 15, 200,
                           kHigh, kLow, 128),
              1);
    Bytes expected(dst.size(), 77);
    for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < 13; ++x)
            expected[y * 15 + x] = grey[y * 13 + x] < 128 ? kLow : kHigh;
    EXPECT_EQ(dst, expected);
}

TEST(BgpThreshold, RefusesAndWritesNothing)
{
    const Bytes src(64, 100);
    const struct {
        const char* what;
        int32_t bits, channels, srcWidth, srcStride, srcXRes, dstWidth, dstStride, dstRes;
    } cases[] = {{"16 bits", 16, 1, 4, 4, 100, 4, 4, 100},
                 {"2 channels", 8, 2, 4, 8, 100, 4, 4, 100},
                 {"rows short of 3 x width", 8, 3, 4, 11, 100, 4, 4, 100},
                 {"width 0", 8, 1, 0, 4, 100, 4, 4, 100},
                 {"destination rows short", 8, 1, 4, 4, 100, 4, 3, 100},
                 {"source at 49 dpi", 8, 1, 4, 4, 49, 4, 4, 100},
                 {"destination at 49 dpi", 8, 1, 4, 4, 100, 4, 4, 49}};
    for (const auto& c : cases) {
        Bytes dst(16, 77);
        EXPECT_EQ(bgpThreshold(src.data(), dst.data(), c.bits, c.channels, c.srcWidth, 4,
                               c.srcStride, c.srcXRes, 100, c.dstWidth, 4, c.dstStride, c.dstRes,
                               kHigh, kLow, 128),
                  -2)
            << c.what;
        EXPECT_EQ(dst, Bytes(16, 77)) << c.what;
    }
    Bytes dst(16, 77);
    EXPECT_EQ(
        bgpThreshold(nullptr, dst.data(), 8, 1, 4, 4, 4, 100, 100, 4, 4, 4, 100, kHigh, kLow, 128),
        -2);
}

// Light paper with dark strokes of several sizes, on any page record.
lftest::TestPage StrokedPage(const NIDATA& record)
{
    lftest::TestPage page(record, 225);
    const int32_t w = int32_t(record.InImage.Pixel), h = int32_t(record.InImage.Line);
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t x = (i * 37) % (w - 6), y = (i * 23) % (h - 6);
        page.Fill({x, y, x + 1 + i % 5, y + 2 + i % 4}, uint8_t(20 + 5 * i));
    }
    page.Fill({w - 1, 0, w, h}, 30);  // ink in the last column only
    return page;
}

struct Mask {
    int32_t result;
    Bytes samples;
};

Mask Extract(const lftest::TestPage& page, int32_t dstWidth, int32_t dstStride)
{
    const NIDATA_INIMAGE& in = page.ni.InImage;
    const int32_t height = int32_t(in.Line);
    Mask mask{0, Bytes(size_t(dstStride) * height, 77)};
    mask.result =
        bgpExtractForegroundDT(page.data(), mask.samples.data(), 8, in.BitsPerPixel / 8,
                               int32_t(in.Pixel), height, int32_t(page.View().stride), in.XRes,
                               in.YRes, dstWidth, height, dstStride, in.XRes, kHigh, kLow, 23);
    return mask;
}

// The binarisation's own bits, with the record a caller of it fills.
Bytes ScanEyeBits(const lftest::TestPage& page)
{
    NIDATA ni = lftest::MakePageRecord();
    ni.InImage = page.ni.InImage;
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.BytesPerLine = uint16_t(page.ni.InImage.Pixel / 8);
    ni.OutImage.BW.DyThreshold = 23;
    Bytes bits(size_t(ni.OutImage.BW.BytesPerLine) * ni.InImage.Line);
    LF_STATUS status = 0;
    EXPECT_EQ(DoScanEye(bits.data(), page.data(), &ni, int32_t(ni.InImage.Line), &status), 0);
    return bits;
}

// Paper (a set bit) is highValue and ink lowValue; the columns past the
// binarised bytes (1001 = 125 x 8 + 1) repeat column 999.
TEST(BgpExtractForegroundDT, MaskOfTheBinarisationBits)
{
    for (const uint8_t bits : {8, 24}) {
        const lftest::TestPage page = StrokedPage(lftest::MakePageRecord(bits, 1001, 40, 300));
        const Bytes expected = ScanEyeBits(page);
        const Mask mask = Extract(page, 1001, 1003);
        ASSERT_EQ(mask.result, 1);
        int32_t ink = 0, paperAtTheEnd = 0;
        for (size_t y = 0; y < 40; ++y) {
            const uint8_t* row = mask.samples.data() + y * 1003;
            for (size_t x = 0; x < 1000; ++x) {
                const bool paper = (expected[y * 125 + x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(row[x], paper ? kHigh : kLow)
                    << bits << " bits (" << x << ", " << y << ")";
                ink += paper ? 0 : 1;
            }
            EXPECT_EQ(row[1000], row[999]) << "row " << y;
            EXPECT_EQ(row[1001], 77);
            paperAtTheEnd += row[1000] == kHigh ? 1 : 0;
        }
        EXPECT_GT(ink, 0) << "the strokes show";
        EXPECT_GT(paperAtTheEnd, 0) << "column 1000 is not read from the page";
    }
}

TEST(BgpExtractForegroundDT, PaddedRowsGiveThePackedMask)
{
    const lftest::TestPage packed = StrokedPage(lftest::MakePageRecord(24, 120, 48, 300));
    const lftest::TestPage padded = StrokedPage(lftest::MakePageRecord(24, 120, 48, 300, 365));
    ASSERT_EQ(padded.View().stride, 365u);
    const Mask fromPacked = Extract(packed, 120, 120);
    const Mask fromPadded = Extract(padded, 120, 120);
    ASSERT_EQ(fromPacked.result, 1);
    ASSERT_EQ(fromPadded.result, 1);
    EXPECT_EQ(fromPadded.samples, fromPacked.samples);
}

TEST(BgpExtractForegroundDT, Refusals)
{
    const lftest::TestPage page(8, 64, 16, 225, 300);
    const struct {
        const char* what;
        int32_t bits, channels, width, stride, xRes, yRes, dstWidth, dstStride, dstRes;
        int32_t expected;
    } cases[] = {
        {"X 300, Y 600", 8, 1, 64, 64, 300, 600, 64, 64, 300, -4},
        {"resolution other than the mask's", 8, 1, 64, 64, 300, 300, 64, 64, 200, -4},
        {"1 bit", 1, 1, 64, 64, 300, 300, 64, 64, 300, -2},
        {"2 channels", 8, 2, 32, 64, 300, 300, 64, 64, 300, -2},
        {"narrower than a byte", 8, 1, 7, 64, 300, 300, 64, 64, 300, -2},
        {"rows short of the pixels", 8, 3, 64, 64, 300, 300, 64, 64, 300, -2},
        {"49 dpi", 8, 1, 64, 64, 49, 49, 64, 64, 49, -2},
        {"destination rows short", 8, 1, 64, 64, 300, 300, 64, 63, 300, -2},
    };
    for (const auto& c : cases) {
        Bytes dst(64 * 16, 77);
        EXPECT_EQ(bgpExtractForegroundDT(page.data(), dst.data(), c.bits, c.channels, c.width, 16,
                                         c.stride, c.xRes, c.yRes, c.dstWidth, 16, c.dstStride,
                                         c.dstRes, kHigh, kLow, 23),
                  c.expected)
            << c.what;
        EXPECT_EQ(dst, Bytes(64 * 16, 77)) << c.what;
    }
}

// A page of rows of flat levels: {level, rows} from the top.
lftest::TestPage BandedPage(uint8_t bits, int32_t size,
                            std::initializer_list<std::pair<int, int>> bands)
{
    lftest::TestPage page(lftest::MakePageRecord(bits, uint32_t(size), uint32_t(size), 100), 0);
    int32_t top = 0;
    for (const auto& [level, rows] : bands) {
        page.Fill({0, top, size, top + rows}, uint8_t(level));
        top += rows;
    }
    return page;
}

int32_t DocThreshold(const lftest::TestPage& page, int32_t lowestPeak = 32, int32_t lowestEdge = 16,
                     int32_t* result = nullptr)
{
    const NIDATA_INIMAGE& in = page.ni.InImage;
    int32_t threshold = -1;
    const int32_t r =
        bgpDetectDocThreshold(page.data(), 8, in.BitsPerPixel / 8, int32_t(in.Pixel),
                              int32_t(in.Line), int32_t(page.View().stride), in.XRes, in.YRes, 100,
                              0.2, 250, lowestPeak, lowestEdge, &threshold);
    if (result != nullptr)
        *result = r;
    EXPECT_EQ(r, 1);
    return threshold;
}

// Worked at 100 dpi (peak height 300, least height 50, area 2000) on pages
// of 200 x 200 samples; the Gaussian of row 8 spreads a level v over
// v - 8 .. v + 8.
TEST(BgpDetectDocThreshold, LowestAcceptedLeftEdge)
{
    // A flat page peaks at (2500 x 1634 + 8192) >> 14 = 249, below 300.
    EXPECT_EQ(DocThreshold(BandedPage(8, 50, {{180, 50}})), 250);
    const struct {
        const char* what;
        std::initializer_list<std::pair<int, int>> bands;
        int32_t lowestPeak, lowestEdge, expected;
    } cases[] = {
        // Paper first: its left valley is the empty bin 211 before 212..228,
        // with no tail, and 87 % of the samples are then cleared.
        {"90 % paper, 10 % ink", {{30, 20}, {220, 180}}, 32, 16, 211},
        {"edge below the lowest edge", {{30, 20}, {220, 180}}, 32, 212, 250},
        {"peak below the lowest peak", {{30, 20}, {220, 180}}, 222, 16, 250},
        // Paper clears 43 %, then the grey at 120 (its valley 111 after the
        // dark peak) reaches 72 %: still offered, and lower.
        {"paper, grey, dark", {{40, 50}, {120, 60}, {220, 90}}, 32, 16, 111},
        {"grey peak below the lowest peak", {{40, 50}, {120, 60}, {220, 90}}, 122, 16, 211},
        // Paper clears 53 %; the grey then reaches 97 %, past 89 %.
        {"paper, then grey past 89 %", {{120, 90}, {220, 110}}, 32, 16, 211},
    };
    for (const auto& c : cases)
        for (const uint8_t bits : {8, 24})
            EXPECT_EQ(DocThreshold(BandedPage(bits, 200, c.bands), c.lowestPeak, c.lowestEdge),
                      c.expected)
                << c.what << ", " << int{bits} << " bits";

    // A colour page is sampled by its lightness (R + 2G + B) / 4: paper of
    // 160, 250, 220 lies at 880 / 4 = 220 as in the first case above.
    lftest::TestPage colour = BandedPage(24, 200, {{30, 20}, {220, 180}});
    colour.FillColour({0, 20, 200, 200}, 160, 250, 220);
    EXPECT_EQ(DocThreshold(colour), 211);
}

TEST(BgpDetectDocThreshold, RefusesEachBadArgument)
{
    const lftest::TestPage page(8, 60, 60, 200, 100);
    const struct {
        const char* what;
        bool source, out;
        int32_t bits, channels, width, height, stride, xRes, yRes, detectRes;
        double ratio;
    } cases[] = {
        {"no page", false, true, 8, 1, 60, 60, 60, 100, 100, 100, 0.2},
        {"no result", true, false, 8, 1, 60, 60, 60, 100, 100, 100, 0.2},
        {"1 bit", true, true, 1, 1, 60, 60, 60, 100, 100, 100, 0.2},
        {"2 channels", true, true, 8, 2, 30, 60, 60, 100, 100, 100, 0.2},
        {"width 0", true, true, 8, 1, 0, 60, 60, 100, 100, 100, 0.2},
        {"height 0", true, true, 8, 1, 60, 0, 60, 100, 100, 100, 0.2},
        {"rows short", true, true, 8, 3, 60, 20, 60, 100, 100, 100, 0.2},
        {"X 49 dpi", true, true, 8, 1, 60, 60, 60, 49, 100, 100, 0.2},
        {"Y 49 dpi", true, true, 8, 1, 60, 60, 60, 100, 49, 100, 0.2},
        {"detection at 49 dpi", true, true, 8, 1, 60, 60, 60, 100, 100, 49, 0.2},
        {"no ratio", true, true, 8, 1, 60, 60, 60, 100, 100, 100, std::nan("")},
        {"negative ratio", true, true, 8, 1, 60, 60, 60, 100, 100, 100, -0.2},
        // 60 x 50 / 100 = 30 columns, but 60 x 50 / 6000: no row at all.
        {"less than a sample", true, true, 8, 1, 60, 60, 60, 100, 6000, 50, 0.2},
    };
    for (const auto& c : cases) {
        int32_t threshold = -1;
        EXPECT_EQ(bgpDetectDocThreshold(c.source ? page.data() : nullptr, c.bits, c.channels,
                                        c.width, c.height, c.stride, c.xRes, c.yRes, c.detectRes,
                                        c.ratio, 250, 32, 16, c.out ? &threshold : nullptr),
                  -2)
            << c.what;
        EXPECT_EQ(threshold, -1) << c.what;
    }
}

class BgpMasksMemory : public FailingAllocator {};

// Each allocation in turn fails: the binarisation's own comes back as -7,
// every other as -3; the mask stays as it was and nothing is left behind.
TEST_F(BgpMasksMemory, EveryAllocationFailing)
{
    const lftest::TestPage page = StrokedPage(lftest::MakePageRecord(8, 64, 32, 300));
    const size_t pages = LiveBlocks();
    const int before = Allocations();
    ASSERT_EQ(Extract(page, 64, 64).result, 1);
    // The 1-bit page, the binarisation's working block, two position tables.
    ASSERT_EQ(Allocations() - before, 4);
    for (int n = 1; n <= 4; ++n) {
        FailAllocation(n);
        const Mask mask = Extract(page, 64, 64);
        EXPECT_EQ(mask.result, n == 2 ? -7 : -3) << "request " << n;
        EXPECT_EQ(mask.samples, Bytes(64 * 32, 77)) << "request " << n;
        EXPECT_EQ(LiveBlocks(), pages) << "request " << n;
    }

    const lftest::TestPage banded = BandedPage(8, 200, {{30, 20}, {220, 180}});
    FailAllocation(0);
    const int counted = Allocations();
    EXPECT_EQ(DocThreshold(banded), 211);
    const int requests = Allocations() - counted;
    EXPECT_GE(requests, 4) << "two tables, the smoothing's copy, the analysis";
    for (int n = 1; n <= requests; ++n) {
        FailAllocation(n);
        int32_t threshold = -1;
        EXPECT_EQ(bgpDetectDocThreshold(banded.data(), 8, 1, 200, 200, 200, 100, 100, 100, 0.2, 250,
                                        32, 16, &threshold),
                  -3)
            << "request " << n;
        EXPECT_EQ(threshold, -1);
        EXPECT_EQ(LiveBlocks(), pages + 1) << "request " << n;
    }
    FailAllocation(0);
}

// Blocks whose size passes 32 bits fail as no memory, before anything is
// read or written: the 1-bit page of 65535 x 70000 bytes, and a position
// table of 2^31 + 15 entries.
TEST(BgpMasksSizes, PastThirtyTwoBitsIsNoMemory)
{
    Bytes tiny(16, 77);
    EXPECT_EQ(bgpExtractForegroundDT(tiny.data(), tiny.data(), 8, 1, 8 * 65535, 70000, 8 * 65535,
                                     300, 300, 16, 1, 16, 300, kHigh, kLow, 23),
              -3);
    EXPECT_EQ(bgpThreshold(tiny.data(), tiny.data(), 8, 1, 4, 4, 4, 100, 100, INT32_MAX, 1,
                           INT32_MAX, 100, kHigh, kLow, 128),
              -3);
    EXPECT_EQ(tiny, Bytes(16, 77));
}

class BgpMasksLog : public DebugFolderTest {};

// Entry and exit lines, the refusal, the memory and the binarisation's
// failure lines, and the threshold found.
TEST_F(BgpMasksLog, Lines)
{
    const lftest::TestPage page = StrokedPage(lftest::MakePageRecord(8, 64, 32, 300));
    const lftest::TestPage banded = BandedPage(8, 200, {{30, 20}, {220, 180}});
    nDebugLevel = 0x80000004;
    Bytes dst(64 * 32);
    EXPECT_EQ(bgpExtractForegroundDT(page.data(), dst.data(), 8, 1, 64, 32, 64, 300, 600, 64, 32,
                                     64, 300, kHigh, kLow, 23),
              -4);
    EXPECT_EQ(DocThreshold(banded), 211);
    {
        lftest::ScopedAllocatorHooks hooks;
        ASSERT_TRUE(hooks.installed());
        lftest::AllocatorHooks::FailRequest(2);  // the binarisation's block
        EXPECT_EQ(Extract(page, 64, 64).result, -7);
        lftest::AllocatorHooks::FailRequest(1);  // the first position table: 4 + 16 entries
        EXPECT_EQ(bgpThreshold(page.data(), dst.data(), 8, 1, 64, 32, 64, 300, 300, 4, 4, 4, 100,
                               kHigh, kLow, 128),
                  -3);
    }
    nDebugLevel = 0;
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"[BGPInfoSettings:", "] bgpExtractForegroundDT In\n",
          "] bgpExtractForegroundDT Error!! Wrong parameters.\n",
          "] bgpExtractForegroundDT MSGOut: -4\n", "] bgpDetectDocThreshold Threshold: 211\n",
          "] bgpDetectDocThreshold MSGOut: 1\n", "[BGPDetection:", "] bgpGetCOIInfo MSGOut: 1\n",
          "] bgpGaussianBlur In\n", "[BGPCommon:", "] bgpGetPosition MSGOut: 1\n",
          "] bgpAllocateRetry In\n", "] bgpExtractForegroundDT Error!! Unknown.\n",
          "] bgpExtractForegroundDT MSGOut: -7\n",
          "] bgpThreshold Error!! - Memory allocated. AllocatedSize=80\n",
          "] bgpThreshold MSGOut: -3\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

}  // namespace
