// The dominant-colour detection on reduced planes built directly: flat
// colours in bands, at 50 dpi, with the arguments of background
// processing and of colour-of-interest detection.
#include "background/detection/BgpDetection.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<int, 3>;
using Records = std::vector<BGPCOIRecord>;

constexpr int kMargin = 8;

// LCC from its definition: floor((R+G+B)/3), floor((R-B)/2)+128,
// floor((2G-R-B)/4)+128.
Rgb LccOf(const Rgb& p)
{
    const int r = p[0], g = p[1], b = p[2];
    return {int(std::floor((r + g + b) / 3.0)), int(std::floor((r - b) / 2.0)) + 128,
            int(std::floor((2 * g - r - b) / 4.0)) + 128};
}

// Reduced planes as the pipelines allocate them: rows of w + 16 samples,
// h + 16 rows, the image 8 rows down and 8 in, margins 0; the label mask
// 255 (every sample a candidate).
struct DetectionPlanes {
    DetectionPlanes(int32_t w, int32_t h, int32_t channels_)
        : width(w), height(h), stride(w + 2 * kMargin), channels(channels_),
          rgb(3, Bytes(size_t(stride) * size_t(h + 2 * kMargin), 0)), lcc(rgb),
          mask(rgb[0].size(), 0)
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                mask[Index(x, y)] = 255;
    }
    size_t Index(int32_t x, int32_t y) const
    {
        return size_t(y + kMargin) * size_t(stride) + size_t(x + kMargin);
    }
    // Columns [x0, x1) of rows [y0, y1) in one colour; a grey page keeps
    // the grey value in every RGB plane and in L, and 128 in C1 and C2.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour)
    {
        const Rgb lccColour = LccOf(colour);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) {
                    rgb[size_t(c)][Index(x, y)] =
                        uint8_t(channels == 3 ? colour[size_t(c)] : colour[0]);
                    lcc[size_t(c)][Index(x, y)] = uint8_t(channels == 3 ? lccColour[size_t(c)]
                                                          : c == 0      ? colour[0]
                                                                        : 128);
                }
    }
    uint8_t Label(int32_t x, int32_t y) const { return mask[Index(x, y)]; }
    // How many samples of [x0, x1) x [y0, y1) carry `label`.
    int64_t Count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t label) const
    {
        int64_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                n += Label(x, y) == label ? 1 : 0;
        return n;
    }

    int32_t width, height, stride, channels;
    std::vector<Bytes> rgb, lcc;
    Bytes mask;
};

struct Arguments {
    int32_t resolution, stopAreaPercent;
    double heightRatio, minHeightRatio;
    int32_t minArea, widthScalePercent, groupLimit, colourLimit;
};
// Background processing: 50 dpi, smallest region 1 square inch, background
// sensitivity 0 (width scale trunc(20 x 1.4 + 0.5) + 86).
constexpr Arguments kBackground = {50, 5, 0.05, 0.01, 2200, 100 + 14, 4, 6};
// Colour of interest at 50 dpi with every sample a candidate: smallest
// area trunc(trunc(50 x 50 x 0.05) x 1 + 0.5).
constexpr Arguments kOfInterest = {50, 1, 0.0025, 0.0005, 125, 100, 16, 16};

struct Detection {
    int32_t result = 0;
    int32_t count = -7;
    int64_t unassigned = 0;
    Records records = Records(kBgpRecordArraySize);
};

Detection Detect(DetectionPlanes& planes, const Arguments& args, int64_t candidates)
{
    const size_t first = planes.Index(0, 0);
    const uint8_t* rgb[3] = {planes.rgb[0].data() + first, planes.rgb[1].data() + first,
                             planes.rgb[2].data() + first};
    const uint8_t* lcc[3] = {planes.lcc[0].data() + first, planes.lcc[1].data() + first,
                             planes.lcc[2].data() + first};
    const int32_t lccCaps[3] = {32, 16, 16};
    Detection d;
    d.unassigned = candidates;
    d.result =
        bgpColorDetect(rgb, lcc, planes.mask.data() + first, planes.channels, planes.width,
                       planes.height, planes.stride, planes.stride, args.resolution,
                       args.stopAreaPercent, args.heightRatio, args.minHeightRatio, args.minArea,
                       args.widthScalePercent, args.groupLimit, args.colourLimit, 8, 4, 16, lccCaps,
                       20, 4, 6, 2, &d.count, d.records.data(), &d.unassigned);
    return d;
}

constexpr int32_t kWidth = 425, kHeight = 550;
constexpr int64_t kAll = int64_t{kWidth} * kHeight;  // 233750

// (220, 220, 220) on the top 385 rows (163625 samples, 70 %) and
// (180, 200, 240) on the 165 below (70125, 30 %).
DetectionPlanes SeventyThirty()
{
    DetectionPlanes planes(kWidth, kHeight, 3);
    planes.Fill(0, 0, kWidth, 385, {220, 220, 220});
    planes.Fill(0, 385, kWidth, kHeight, {180, 200, 240});
    return planes;
}

// Each flat colour is found as the peak of its smoothed spike, which a
// symmetric peak reports one bin up: the LCC centres are the drawn
// colour's + 1, (220, 128, 128) -> (221, 129, 129) and (206, 98, 123) ->
// (207, 99, 124). The grey is neutral, the blue chromatic (e(C1) = 23,
// hue ratio 79).
TEST(BgpColorDetect, TwoFlatColoursOfBackgroundProcessing)
{
    DetectionPlanes planes = SeventyThirty();
    const Detection d = Detect(planes, kBackground, kAll);
    ASSERT_EQ(d.result, 1);
    ASSERT_EQ(d.count, 2);
    EXPECT_EQ(d.unassigned, 0);
    const struct {
        int32_t area, type;
        Rgb lcc;
    } expected[] = {{70, 2, {221, 129, 129}}, {30, 1, {207, 99, 124}}};
    for (int k = 1; k <= 2; ++k) {
        const BGPCOIRecord& r = d.records[size_t(k)];
        const auto& e = expected[k - 1];
        EXPECT_EQ(r.lValid, 1) << k;
        EXPECT_EQ(r.lLabel, k);
        EXPECT_EQ(r.lGroup, k);
        EXPECT_EQ(r.lAreaPercent, e.area) << k;
        EXPECT_EQ(r.lType, e.type) << k;
        EXPECT_EQ((Rgb{r.lL, r.lC1, r.lC2}), e.lcc) << k;
        EXPECT_EQ(r.lHueRatio, 100 * e.lcc[1] / e.lcc[2]) << k;
        // Inside its own box.
        EXPECT_LE(r.lLMin, r.lL);
        EXPECT_GT(r.lLMax, r.lL);
    }
    EXPECT_EQ(planes.Count(0, 0, kWidth, 385, 1), 163625);
    EXPECT_EQ(planes.Count(0, 385, kWidth, kHeight, 2), 70125);
    EXPECT_EQ(planes.Label(-1, -1), 0) << "margins untouched";
}

// With colour and group limit 2 the third colour is marked, written at
// position 3 and undone: its L spike stands apart from each earlier
// colour's, so it joins none. Its samples are candidates again.
TEST(BgpColorDetect, ColourPastTheLimitIsUndone)
{
    DetectionPlanes planes(kWidth, kHeight, 3);
    const Rgb colours[3] = {{220, 220, 220}, {180, 200, 240}, {240, 200, 160}};
    const int32_t rows[4] = {0, 183, 366, kHeight};
    for (int i = 0; i < 3; ++i)
        planes.Fill(0, rows[i], kWidth, rows[i + 1], colours[i]);
    Arguments limited = kBackground;
    limited.groupLimit = limited.colourLimit = 2;
    const Detection d = Detect(planes, limited, kAll);
    ASSERT_EQ(d.result, 1);
    EXPECT_EQ(d.count, 2);

    // Two bands carry labels 1 and 2 whole, one is back at 255.
    int undone = -1;
    for (int i = 0; i < 3; ++i) {
        const int64_t band = int64_t{rows[i + 1] - rows[i]} * kWidth;
        const int64_t candidates = planes.Count(0, rows[i], kWidth, rows[i + 1], 255);
        if (candidates == band)
            undone = i;
        else
            EXPECT_TRUE(planes.Count(0, rows[i], kWidth, rows[i + 1], 1) == band ||
                        planes.Count(0, rows[i], kWidth, rows[i + 1], 2) == band)
                << "band " << i;
    }
    ASSERT_GE(undone, 0);
    EXPECT_EQ(d.unassigned, int64_t{rows[undone + 1] - rows[undone]} * kWidth);
    const BGPCOIRecord& third = d.records[3];
    EXPECT_EQ(third.lValid, 1) << "written before it was undone";
    EXPECT_EQ(third.lLabel, 3);
    const Rgb lcc = LccOf(colours[undone]);
    EXPECT_NEAR(third.lL, lcc[0], 1);
    EXPECT_NEAR(third.lC1, lcc[1], 1);
    EXPECT_NEAR(third.lC2, lcc[2], 1);
}

// Seventeen greys 15 levels apart in bands of 25 columns, with the
// colour-of-interest arguments and limit 16 (heights 6 and 1, smallest
// area 125). Worked by hand from the method:
//   - The smoothed spikes are alike, so of equal area; the later peak
//     leads: colour k is the grey 248 - 15 (k - 1), its L centre one up.
//   - The merge test joins two colours' histograms: two bare L spikes,
//     one of them shallow. The boxes of greys 15 apart only touch
//     ([226, 241) and [241, 256)), so o = -1; C1 and C2 are single spikes,
//     X = 0, Y = 0 and t = 1, and with o = -1 no earlier grey becomes a
//     candidate. Every grey keeps a group of its own.
//   - Colour 17 (grey 8) is marked, written at position 17 (the array's
//     last) and undone, as it is past the limit: count 16, its samples
//     candidates again.
//   - Sixteen neutral colours lead their own groups, so the neutral types
//     become unclassified.
TEST(BgpColorDetect, SeventeenGreysFillTheRecordArray)
{
    for (const int32_t channels : {1, 3}) {
        SCOPED_TRACE(channels == 1 ? "grey page" : "colour page");
        DetectionPlanes planes(kWidth, kHeight, channels);
        for (int j = 0; j < 17; ++j)
            planes.Fill(25 * j, 0, 25 * j + 25, kHeight, {8 + 15 * j, 8 + 15 * j, 8 + 15 * j});
        const Detection d = Detect(planes, kOfInterest, kAll);
        ASSERT_EQ(d.result, 1);
        EXPECT_EQ(d.count, 16);
        EXPECT_EQ(d.unassigned, 13750) << "the 17th grey's samples restored";
        for (int k = 1; k <= 17; ++k) {
            const int band = 17 - k, grey = 8 + 15 * band;
            const BGPCOIRecord& r = d.records[size_t(k)];
            EXPECT_EQ(r.lValid, 1) << "colour " << k;
            EXPECT_EQ(r.lLabel, k);
            EXPECT_EQ(r.lL, grey + 1) << "colour " << k;
            if (k <= 2) {
                EXPECT_EQ((std::array<int, 2>{r.lLMin, r.lLMax}),
                          (k == 1 ? std::array<int, 2>{241, 256} : std::array<int, 2>{226, 241}));
            }
            const uint8_t label = k <= 16 ? uint8_t(k) : uint8_t(255);
            EXPECT_EQ(planes.Count(25 * band, 0, 25 * band + 25, kHeight, label), 13750)
                << "colour " << k;
            if (k > 16)
                continue;
            EXPECT_EQ(r.lGroup, k) << "colour " << k;
            // The centre (g + 1, 129, 129) on a colour page gives RGB
            // g + 1 + 1 - 0, g + 1 + 4 / 3, g + 1 - 1 - 0; a grey page's
            // chroma centres are 128.
            const Rgb own =
                channels == 3 ? Rgb{grey + 2, grey + 2, grey} : Rgb{grey + 1, grey + 1, grey + 1};
            EXPECT_EQ((Rgb{r.lR, r.lG, r.lB}), own) << "colour " << k;
            EXPECT_EQ(r.lAreaPercent, 5);
            EXPECT_EQ(r.lType, 0);
        }
    }
}

// How a search ends, on the grey over the blue:
//   - no smallest area: "No detected color!!" at once, count 0;
//   - a smallest area above the blue's 70125 samples: colour 2's channels
//     have no dominant peak, and the grey stands alone;
//   - the blue on 17 rows only (7225 samples, 3 %) is found, but its group
//     is below the stop share of 5 % and leaves the records; its samples
//     keep label 2.
TEST(BgpColorDetect, EndsWithTheColoursFound)
{
    const struct {
        const char* what;
        int32_t blueRows, minArea, count;
        int64_t unassigned;
        uint8_t blueLabel;
        int32_t greyArea;
    } cases[] = {
        {"no smallest area", 165, 0, 0, kAll, 255, 0},
        {"blue below the smallest area", 165, 100000, 1, 70125, 255, 70},
        {"blue group below 5 %", 17, 2200, 1, 0, 2, 96},
    };
    for (const auto& c : cases) {
        DetectionPlanes planes(kWidth, kHeight, 3);
        const int32_t split = kHeight - c.blueRows;
        planes.Fill(0, 0, kWidth, split, {220, 220, 220});
        planes.Fill(0, split, kWidth, kHeight, {180, 200, 240});
        Arguments args = kBackground;
        args.minArea = c.minArea;
        const Detection d = Detect(planes, args, kAll);
        EXPECT_EQ(d.result, 1) << c.what;
        EXPECT_EQ(d.count, c.count) << c.what;
        EXPECT_EQ(d.unassigned, c.unassigned) << c.what;
        EXPECT_EQ(planes.Count(0, split, kWidth, kHeight, c.blueLabel),
                  int64_t{c.blueRows} * kWidth)
            << c.what;
        if (c.count == 1) {
            EXPECT_EQ(d.records[1].lAreaPercent, c.greyArea) << c.what;
            EXPECT_EQ(d.records[1].lL, 221) << c.what;
            EXPECT_EQ(d.records[2].lValid, 0) << c.what << ": no second record";
        }
    }
}

TEST(BgpColorDetect, RefusesBadArgumentsAndWritesNothing)
{
    DetectionPlanes planes = SeventyThirty();
    const Bytes before = planes.mask;
    const size_t first = planes.Index(0, 0);
    const int32_t lccCaps[3] = {32, 16, 16};
    const struct {
        const char* what;
        bool nullPlane;
        int32_t channels, width, colourLimit;
    } cases[] = {{"NULL plane", true, 3, kWidth, 6},
                 {"two channels", false, 2, kWidth, 6},
                 {"width 0", false, 3, 0, 6},
                 {"colour limit 17", false, 3, kWidth, 17},
                 {"colour limit 0", false, 3, kWidth, 0}};
    for (const auto& c : cases) {
        const uint8_t* rgb[3] = {planes.rgb[0].data() + first, planes.rgb[1].data() + first,
                                 planes.rgb[2].data() + first};
        const uint8_t* lcc[3] = {planes.lcc[0].data() + first,
                                 c.nullPlane ? nullptr : planes.lcc[1].data() + first,
                                 planes.lcc[2].data() + first};
        Records records(kBgpRecordArraySize);
        records[1].lLabel = 77;
        int32_t count = -7;
        int64_t candidates = kAll;
        EXPECT_EQ(bgpColorDetect(rgb, lcc, planes.mask.data() + first, c.channels, c.width, kHeight,
                                 planes.stride, planes.stride, 50, 5, 0.05, 0.01, 2200, 114, 4,
                                 c.colourLimit, 8, 4, 16, lccCaps, 20, 4, 6, 2, &count,
                                 records.data(), &candidates),
                  -2)
            << c.what;
        EXPECT_EQ(count, -7) << c.what;
        EXPECT_EQ(candidates, kAll) << c.what;
        EXPECT_EQ(records[1].lLabel, 77) << c.what;
        EXPECT_EQ(planes.mask, before) << c.what;
    }
}

class BgpColorDetectMemory : public FailingAllocator {};

// A smaller page of the same two colours; each request of a detection
// failing in turn answers -3 and leaves no block behind.
TEST_F(BgpColorDetectMemory, EveryAllocationFailing)
{
    DetectionPlanes planes(60, 40, 3);
    planes.Fill(0, 0, 60, 28, {220, 220, 220});
    planes.Fill(0, 28, 60, 40, {180, 200, 240});
    Arguments small = kOfInterest;
    small.minArea = 100;
    const Bytes fresh = planes.mask;
    const int before = Allocations();
    const Detection whole = Detect(planes, small, 2400);
    ASSERT_EQ(whole.result, 1);
    ASSERT_EQ(whole.count, 2);
    const int requests = Allocations() - before;
    EXPECT_GT(requests, 3);
    for (int n = 1; n <= requests; ++n) {
        planes.mask = fresh;
        FailAllocation(n);
        const Detection d = Detect(planes, small, 2400);
        EXPECT_EQ(d.result, -3) << "request " << n;
        EXPECT_EQ(d.count, -7) << "request " << n;
        EXPECT_EQ(LiveBlocks(), 0u) << "request " << n;
    }
    FailAllocation(0);
}

class BgpColorDetectLog : public DebugFolderTest {};

TEST_F(BgpColorDetectLog, Lines)
{
    DetectionPlanes planes = SeventyThirty();
    nDebugLevel = 0x80000005;
    ASSERT_EQ(Detect(planes, kBackground, kAll).count, 2);
    Arguments none = kBackground;
    none.minArea = 0;
    Detect(planes, none, kAll);
    nDebugLevel = 0;
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"[BGPDetection:", "] bgpColorDetect In\n", "] bgpColorDetect C-2.Get COI Info: IsRGB=",
          ", MaxCount=", "] bgpColorDetect C-2.Get COI Info: ", " - SelectChannel=", " - Val=",
          ", RangeL=", ", RangeH=", "] bgpColorDetect C-5.Get COI Info: LCC - ChNo=0, MaxCount=1\n",
          "] bgpColorDetect C-5.Get COI Info: LCC - Value=221, RangeL=",
          "] bgpColorDetect No detected color!!\n", "] bgpColorDetect MSGOut: 1\n",
          "] bgpGetCOIInfo2D In\n", "] bgpMarkTargetColor MSGOut: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

}  // namespace
