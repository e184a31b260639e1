// The photo and text analysis toolbox on small images built here; the
// expected values are worked out by hand from each helper's rule.
#include "blankpage/analysis/BpArAnalysis.h"

#include "frame/ZTresources.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Image = std::vector<uint8_t>;

// Allocations of a test are recorded under this key and released with it.
const void* const kKey = reinterpret_cast<const void*>(&kKey);

// Every output the AR helpers allocate here is registered under kKey, so TearDown frees them all
// at once and the tests never free outputs themselves.
class BpAr : public ::testing::Test {
protected:
    void TearDown() override { ZTFreeMemoryAllocatedInASpecifiedFunction(kKey); }
};

// A zeroed 256-bin histogram, one bin per 8-bit level, in the form the histogram helpers take.
std::vector<int32_t> Histogram()
{
    return std::vector<int32_t>(256, 0);
}

TEST_F(BpAr, SubtractionAndInversionPerPixel)
{
    Image a = {100, 250}, b = {200, 0};
    // The expected values fit a rule where a drops from 255 by the amount b exceeds it: 200
    // exceeds 100 by 100, giving 155, and 0 does not exceed 250, giving 255. Meanwhile b is
    // inverted (255 - 200 = 55, 255 - 0 = 255). The call returns 2 for this 2 x 1 pair.
    EXPECT_EQ(ARSubOneImageFromTheOther(a.data(), b.data(), 2, 1), 2);
    EXPECT_EQ(a, (Image{155, 255}));
    EXPECT_EQ(b, (Image{55, 255}));
}

TEST_F(BpAr, StripTuneAndDifference)
{
    const Image image = {255, 7, 200, 9};
    uint8_t* out = nullptr;
    // Stripping 3 low bits rounds each level down to a multiple of 8: 255 gives 248, 7 gives 0, 9
    // gives 8, and 200 stays. The result is a new block under kKey.
    ASSERT_EQ(ARStripLowBitsGrayLevel(image.data(), 2, 2, &out, 3, kKey), 0);
    EXPECT_EQ(Image(out, out + 4), (Image{248, 0, 200, 8}));

    Image tuned = {5, 6, 5};
    // A height of 2 asks for 6 pixels from a 3-pixel buffer, so the call refuses and leaves every
    // pixel as it was. With height 1, each 5 becomes 9 and the 6 is untouched.
    EXPECT_EQ(ARTuneGrayLevel(tuned.data(), 3, 2, 5, 9), kBpArBadArgument);
    EXPECT_EQ(tuned, (Image{5, 6, 5}));
    EXPECT_EQ(ARTuneGrayLevel(tuned.data(), 3, 1, 5, 9), 0);
    EXPECT_EQ(tuned, (Image{9, 6, 9}));

    // Differences above 10 are counted, the rest painted white.
    Image scaled = {100, 100, 50};
    const Image other = {111, 90, 50};
    std::vector<int32_t> h = Histogram();
    // Against other, the differences are 11, 10 and 0. Only 11 is above 10, so the first pixel
    // keeps its 100 and adds one to h[100].
    EXPECT_EQ(ARGrayDiffAfterScaleDownUp(scaled.data(), 3, 1, other.data(), 10, h.data()), 0);
    EXPECT_EQ(scaled, (Image{100, 255, 255}));
    EXPECT_EQ(h[100], 1);
}

TEST_F(BpAr, LostThresholdClimbsUntilTheShareIsReached)
{
    // Bins {0, 3, 1, 3, 0}: total 7, target 7 at percent 0; j 0 adds 5,
    // j 1 adds 3 -> bins holding at least 1.
    const int32_t bins[5] = {0, 3, 1, 3, 0};
    int32_t total = 0, first = 0, last = 0;
    // A total of 0 makes the call sum the bins itself, and 7 comes back.
    ARGetLostThreshold(&total, bins, 5, &first, &last, 0);
    EXPECT_EQ(total, 7);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    // Targets that cannot be reached stop at the largest bin count.
    const int32_t three[3] = {1, 5, 2};
    total = 0;
    ARGetLostThreshold(&total, three, 3, &first, &last, -500);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    // A non-zero total is used as given and left unchanged, so a target of 1000 is out of reach of
    // bins holding 8.
    total = 1000;
    ARGetLostThreshold(&total, three, 3, &first, &last, 0);
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
}

TEST_F(BpAr, ExpandThresholdWidensToTheShare)
{
    const std::vector<int32_t> tens(10, 10);
    int32_t total = 0, first = -9, last = -9;
    // Range 4..5 holds 20; 50 % of 100 is reached at 2..7.
    EXPECT_EQ(ARExpandThreshold(&total, tens.data(), 10, 4, 5, &first, &last, 50), 0);
    EXPECT_EQ(total, 100);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 7);
    // An end held at bin 0 adds its bin once: 90 is reached at 0..8.
    EXPECT_EQ(ARExpandThreshold(&total, tens.data(), 10, 0, 0, &first, &last, 10), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 8);
    // e x 100 = 3000 > 20 x 100.
    first = last = -9;
    EXPECT_EQ(ARExpandThreshold(&total, tens.data(), 10, 3, 5, &first, &last, 20), kBpArBadType);
    // A refused call writes neither end.
    EXPECT_EQ(first, -9);
    // A total larger than the bins hold: the range stops at every bin.
    const int32_t three[3] = {1, 5, 2};
    total = 1000;
    // The total of 1000 is kept. Its 10 percent is 100, more than the 8 the bins hold, so both
    // ends run out to the edges.
    EXPECT_EQ(ARExpandThreshold(&total, three, 3, 1, 1, &first, &last, 10), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
}

TEST_F(BpAr, GreyLevelNearTheBackground)
{
    // Total 1000: the bar is 251.
    struct Case {
        int32_t c64, c96, c160;
        int32_t found, level1, level2;
    } cases[] = {
        {300, 400, 0, 1, 64, 96},   {400, 300, 0, 1, 96, 64}, {300, 300, 0, 1, 64, 96},
        {300, 400, 260, 0, -1, -1}, {300, 0, 0, 0, -1, -1},
    };
    // Each case also has 900 at level 65. The expected found is 1 only when both 64 and 96 are
    // above the bar and 160 is not. level1 takes the level with the larger count, and 64 on a tie.
    for (const Case& c : cases) {
        std::vector<int32_t> h = Histogram();
        h[64] = c.c64;
        h[96] = c.c96;
        h[160] = c.c160;
        h[65] = 900;  // not one of the levels looked at
        int32_t level1 = -1, level2 = -1, found = -1;
        ARGetTheGrayLevelNearBgToBeRemoved(h.data(), 1000, 0, &level1, &level2, 0, 0, &found);
        EXPECT_EQ(found, c.found) << c.c64 << " " << c.c96 << " " << c.c160;
        EXPECT_EQ(level1, c.level1);
        EXPECT_EQ(level2, c.level2);
    }
}

TEST_F(BpAr, SampledHistogramCountsAndPeaks)
{
    std::vector<int32_t> h = Histogram();
    h[0] = 5000;
    h[8] = 60;
    h[16] = 20;
    h[24] = 5;
    h[4] = 9999;  // not sampled
    int32_t count = 1, n = 1;
    // Bar max(50, 10, 100) = 100.
    ARAnalysisGrayLevelHistogramOfMostValuedLevel(h.data(), 100000, &count, &n);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(n, 5);

    struct Case {
        int32_t c184, c224, c40;
        int32_t flag, peak2;
    } cases[] = {
        // 184 is only 16 below 200: not a candidate; 224 is 24 above.
        {900, 60, 0, 2, 224},
        {900, 40, 0, 1, -1},
        {900, 0, 100, 2, 40},
    };
    // The 1000 at level 200 is always the first peak. Flag 2 means a second peak was found and 1
    // means only the first: 60 at 224 is enough, 40 is not, and 100 at 40 is.
    for (const Case& c : cases) {
        std::vector<int32_t> p = Histogram();
        p[200] = 1000;
        p[184] = c.c184;
        p[224] = c.c224;
        p[40] = c.c40;
        int32_t flag = -1, peak1 = -1, peak2 = -1;
        ARHistogram_GetTwoPeak(p.data(), &flag, &peak1, &peak2);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(peak1, 200);
        EXPECT_EQ(peak2, c.peak2);
    }
    int32_t flag = -1, peak1 = -1, peak2 = -1;
    // An empty histogram has no peak and gives flag 0.
    ARHistogram_GetTwoPeak(Histogram().data(), &flag, &peak1, &peak2);
    EXPECT_EQ(flag, 0);
}

TEST_F(BpAr, AtMostThreeNarrowGroups)
{
    auto groups = [](std::vector<int32_t> levels) {
        std::vector<int32_t> h = Histogram();
        for (int32_t level : levels)
            h[level] = 3;
        return ARHistogram_AreLessThanThreeGroup(h.data());
    };
    // 0-16 (one empty level inside), 64-96, 200-240.
    EXPECT_EQ(groups({0, 16, 64, 72, 80, 88, 96, 200, 208, 216, 224, 232, 240}), 1);
    // Seven occupied levels 8 apart, from 0 to 48, are refused although they form one run. The
    // four levels 40 apart on the next line make four groups.
    EXPECT_EQ(groups({0, 8, 16, 24, 32, 40, 48}), 0);
    EXPECT_EQ(groups({0, 40, 80, 120}), 0);
    // Counts of 2 do not occupy a level.
    std::vector<int32_t> h = Histogram();
    h[0] = h[40] = h[80] = 3;
    h[120] = 2;
    // With the count at 120 only 2, just three levels are occupied, which passes.
    EXPECT_EQ(ARHistogram_AreLessThanThreeGroup(h.data()), 1);
}

// A 6 x 6 block with count pixels at each level given, the rest 255.
Image Block(std::vector<std::pair<uint8_t, int>> levels)
{
    Image block;
    for (auto [level, count] : levels)
        block.insert(block.end(), size_t(count), level);
    // resize pads the block to 36 pixels of 255; counts adding up to more than 36 would be cut
    // off.
    block.resize(36, 255);
    return block;
}

TEST_F(BpAr, PhotoTestsOnSixBySixBlocks)
{
    // Six bins of 3 and one of 5: j 6, k 1.
    const Image photo = Block({{0, 3}, {16, 3}, {32, 3}, {48, 3}, {64, 3}, {80, 3}, {120, 5}});
    EXPECT_EQ(ARIsThereAPhotoViaHistogramExclude255(photo.data(), 6, 6), 1);
    EXPECT_EQ(ARIsThereAPhotoViaHistogram(photo.data(), 6, 6), 1);
    // A block of a single level is no photo.
    const Image flat(36, 200);
    EXPECT_EQ(ARIsThereAPhotoViaHistogramExclude255(flat.data(), 6, 6), 0);
    // Four full bins in two tight pairs (2, 3 and 20, 21) lie apart: no
    // photo. With the lower pair spread (2, 8) it is one.
    const Image tight = Block({{16, 5}, {24, 5}, {160, 5}, {168, 5}});
    EXPECT_EQ(ARIsThereAPhotoViaHistogramExclude255(tight.data(), 6, 6), 0);
    const Image spread = Block({{16, 5}, {64, 5}, {160, 5}, {168, 5}});
    EXPECT_EQ(ARIsThereAPhotoViaHistogramExclude255(spread.data(), 6, 6), 1);
    // The partial blocks right and below are not looked at.
    Image wide(11 * 11, 200);
    // Only the last column and row vary. With 11 / 6 = 1 whole block each way, they lie in the
    // partial blocks, and the result is 0.
    for (int32_t i = 0; i < 11; ++i)
        wide[size_t(i * 11 + 10)] = uint8_t(i * 24), wide[size_t(10 * 11 + i)] = uint8_t(i * 24);
    EXPECT_EQ(ARIsThereAPhotoViaHistogram(wide.data(), 11, 11), 0);
}

TEST_F(BpAr, UniformBlocksAreRemovedAndCounted)
{
    // h starts at 7 in every bin to show the call clears it: h[7] and h[133] come back 0.
    std::vector<int32_t> h(256, 7);
    Image image(16 * 8, 100);
    for (int32_t y = 0; y < 8; ++y)
        image[size_t(y * 16 + 9)] = 133;  // right block spans 33 levels
    image[0] = 132;                       // left block spans 32
    // A histogram size of 255 is refused; 256 is accepted.
    EXPECT_EQ(ARRemoveUniformAreaAndRecordRemovedHistogram(image.data(), 16, 8, h.data(), 255),
              kBpArBadArgument);
    EXPECT_EQ(ARRemoveUniformAreaAndRecordRemovedHistogram(image.data(), 16, 8, h.data(), 256), 0);
    // The left 8 x 8 block spans 100 to 132, 32 levels, so it is painted 255 and its 63 pixels of
    // 100 and one of 132 are counted. The right block spans 33 levels and is left as it was.
    EXPECT_EQ(h[100], 63);
    EXPECT_EQ(h[132], 1);
    EXPECT_EQ(h[133], 0);
    EXPECT_EQ(h[7], 0);
    EXPECT_EQ(image[0], 255);
    EXPECT_EQ(image[7 * 16 + 7], 255);
    EXPECT_EQ(image[9], 133);
    EXPECT_EQ(image[8], 100);
}

TEST_F(BpAr, EdgeAndFlatAreaImages)
{
    Image image(25, 200);
    image[12] = 100;
    std::vector<int32_t> h = Histogram();
    uint8_t* edges = nullptr;
    // Only the inner 3 x 3, inside the one-pixel frame, is copied and counted: eight 200s and the
    // 100. The frame becomes 255 and is not counted.
    ASSERT_EQ(ARGetEdgeHistogramAndImg(image.data(), 5, 5, &edges, h.data(), kKey), 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const bool inner = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            EXPECT_EQ(edges[y * 5 + x], inner ? image[size_t(y * 5 + x)] : 255) << x << "," << y;
        }
    EXPECT_EQ(h[100], 1);
    EXPECT_EQ(h[200], 8);
    EXPECT_EQ(h[255], 0);

    // A 6 x 5 image of 200 with one 201 at (4, 2): the flat pixels off the
    // frame are (1..2, 1..3).
    Image mass(30, 200);
    mass[2 * 6 + 4] = 201;
    std::vector<int32_t> m = Histogram();
    uint8_t* flat = nullptr;
    ASSERT_EQ(ARGetMassHistogramAndImg(mass.data(), 6, 5, &flat, m.data(), kKey), 0);
    // Of the 12 inner pixels, those at x 3 and 4 are the 201 or touch it. That leaves the six at x
    // 1..2 counted in m[200], while (3, 1) comes out 255.
    EXPECT_EQ(m[200], 6);
    EXPECT_EQ(m[201], 0);
    EXPECT_EQ(flat[1 * 6 + 1], 200);
    EXPECT_EQ(flat[1 * 6 + 3], 255);
    // Below 3 x 3 nothing lies off the frame.
    uint8_t* tiny = nullptr;
    // A 2 x 2 image has no inner pixel, so every output pixel is 255.
    ASSERT_EQ(ARGetEdgeHistogramAndImg(image.data(), 2, 2, &tiny, h.data(), kKey), 0);
    EXPECT_EQ(Image(tiny, tiny + 4), Image(4, 255));
}

TEST_F(BpAr, ReductionKeepsTheMostPopulatedBin)
{
    auto reduce = [](std::vector<std::pair<uint8_t, int>> levels) {
        Image block;
        for (auto [level, count] : levels)
            block.insert(block.end(), size_t(count), level);
        uint8_t* out = nullptr;
        int32_t w = 0, h = 0;
        // Each 8 x 8 block reduces to a single pixel, so w and h must both be 1.
        EXPECT_EQ(ARScaledDownViaKeepingMostValuedLevel(block.data(), 8, 8, &out, &w, &h, kKey), 0);
        EXPECT_EQ(w, 1);
        EXPECT_EQ(h, 1);
        return out[0];
    };
    EXPECT_EQ(reduce({{100, 40}, {200, 24}}), 96);
    EXPECT_EQ(reduce({{100, 32}, {200, 32}}), 200);
    EXPECT_EQ(reduce({{3, 32}, {12, 32}}), 0);
    EXPECT_EQ(reduce({{3, 20}, {12, 20}, {40, 20}, {41, 4}}), 40);
    // 17 x 9 reduces to 2 x 1.
    const Image page(17 * 9, 77);
    uint8_t* out = nullptr;
    int32_t w = 0, h = 0;
    // 17 / 8 = 2 and 9 / 8 = 1, so the leftover column and row are dropped. A flat 77 comes out
    // 72.
    ASSERT_EQ(ARScaledDownViaKeepingMostValuedLevel(page.data(), 17, 9, &out, &w, &h, kKey), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(out[1], 72);
}

TEST_F(BpAr, MaskAndCombination)
{
    const Image image = {10, 20, 30, 40}, mask = {255, 0, 254, 255};
    uint8_t* masked = nullptr;
    // Only pixels under a mask of exactly 255 keep their level; both 0 and 254 turn them white.
    ASSERT_EQ(ARGetNewImageByMask100dpiImgWithEdge(image.data(), mask.data(), &masked, 2, 2, kKey),
              0);
    EXPECT_EQ(Image(masked, masked + 4), (Image{10, 255, 255, 40}));

    const Image a = {0, 1, 0, 0}, b = {0, 0, 0, 0}, c = {0, 0, 9, 0};
    uint8_t* fresh = nullptr;
    // Pixels where any of a, b or c is non-zero become 255 in a fresh output, and the rest are 0.
    ASSERT_EQ(ARCombineHorVerDia(a.data(), b.data(), c.data(), &fresh, 2, 2, kKey), 0);
    EXPECT_EQ(Image(fresh, fresh + 4), (Image{0, 255, 255, 0}));
    Image mine = {7, 7, 7, 7};
    uint8_t* given = mine.data();
    // Given an existing buffer, the call writes into it and changes only those pixels; the 7s
    // stay.
    ASSERT_EQ(ARCombineHorVerDia(a.data(), b.data(), c.data(), &given, 2, 2, kKey), 0);
    EXPECT_EQ(mine, (Image{7, 255, 255, 7}));
}

TEST_F(BpAr, SmoothingPullsNearLevelsToTheirNeighbours)
{
    uint8_t* out = nullptr;
    const Image any(25, 0);
    // Type 0 is refused, and out stays null.
    EXPECT_EQ(ARSmoothStrippedImg(any.data(), 5, 5, &out, 0, 100, 200, kKey), kBpArBadType);
    EXPECT_EQ(out, nullptr);
    // 7 x 5: a 100 seed at (1, 1) spreads over the 110s off the frame; 120
    // (20 away) and the frame stay. Type 2 pulls 190 to the 200 at (5, 3).
    Image image(35, 110);
    image[1 * 7 + 1] = 100;
    image[2 * 7 + 3] = 120;
    image[3 * 7 + 4] = 190;
    image[3 * 7 + 5] = 200;
    Image expected(35, 110);
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 1; x <= 5; ++x)
            expected[size_t(y * 7 + x)] = 100;
    expected[2 * 7 + 3] = 120;
    expected[3 * 7 + 4] = 190;
    expected[3 * 7 + 5] = 200;
    ASSERT_EQ(ARSmoothStrippedImg(image.data(), 7, 5, &out, 1, 100, 200, kKey), 0);
    EXPECT_EQ(Image(out, out + 35), expected);
    expected[3 * 7 + 4] = 200;
    out = nullptr;
    ASSERT_EQ(ARSmoothStrippedImg(image.data(), 7, 5, &out, 2, 100, 200, kKey), 0);
    EXPECT_EQ(Image(out, out + 35), expected);
}

TEST_F(BpAr, TextLayoutCountsAndShears)
{
    uint16_t* columns = nullptr;
    uint16_t* rows = nullptr;
    uint8_t* work = nullptr;
    const Image none(16, 0);
    // A column buffer of 7, less than 2 x width, is refused, and so are a row buffer of 7 and a
    // null column pointer. No columns block is handed back.
    EXPECT_EQ(ARDoesTextLayout(none.data(), 4, 4, 0, 0, 4, 4, &columns, 7, &rows, 8, &work, kKey),
              kBpArBadArgument);
    EXPECT_EQ(ARDoesTextLayout(none.data(), 4, 4, 0, 0, 4, 4, &columns, 8, &rows, 7, &work, kKey),
              kBpArBadArgument);
    EXPECT_EQ(ARDoesTextLayout(none.data(), 4, 4, 0, 0, 4, 4, nullptr, 8, &rows, 8, &work, kKey),
              kBpArBadArgument);
    EXPECT_EQ(columns, nullptr);

    // Rectangles 40 x 60 and 60 x 40 at (3, 2) of a 70-wide image: the
    // counts of the 255 pixels, and the last shear (16) left in the work
    // buffer, row r starting r / 16 bytes right of r x 2 x width.
    for (auto [w, h] : {std::pair{40, 60}, {60, 40}}) {
        const int32_t stride = 70, x0 = 3, y0 = 2;
        Image image(size_t(stride * (y0 + h)), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                image[size_t((y0 + y) * stride + x0 + x)] = (x + 2 * y) % 5 == 0 ? 255 : 1;
        columns = rows = nullptr;
        work = nullptr;
        // Buffer sizes of 2 x w and 2 x h are passed. The work buffer read back is 4 x w x h
        // bytes, twice w wide and twice h high.
        ASSERT_EQ(ARDoesTextLayout(image.data(), stride, 0, x0, y0, w, h, &columns, 2 * w, &rows,
                                   2 * h, &work, kKey),
                  0);
        for (int32_t x = 0; x < w; ++x) {
            int32_t n = 0;
            for (int32_t y = 0; y < h; ++y)
                n += (x + 2 * y) % 5 == 0;
            // Each column count is the number of rows where (x + 2y) % 5 == 0, the pixels set to
            // 255.
            EXPECT_EQ(columns[x], n);
        }
        for (int32_t y = 0; y < h; ++y) {
            int32_t n = 0;
            for (int32_t x = 0; x < w; ++x)
                n += (x + 2 * y) % 5 == 0;
            EXPECT_EQ(rows[y], n);
        }
        Image expected(size_t(4 * w * h), 0);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t x = 0; x < w; ++x)
                expected[size_t(r * 2 * w + r / 16 + x)] =
                    image[size_t((y0 + r) * stride + x0 + x)];
        EXPECT_EQ(Image(work, work + 4 * w * h), expected);
    }
}

TEST_F(BpAr, ObjectAndSpreadPhotoTests)
{
    int32_t verdict = -1;
    // No pixel below 255: nothing to examine.
    const Image white(100, 255);
    EXPECT_EQ(ARAnalysisDilationImg(white.data(), 10, 10, &verdict), 0);
    EXPECT_EQ(verdict, 0);
    // One object of a single level, and one holding every sampled level 0..248
    // four or five times.
    Image flat(20 * 20, 255), ramp(20 * 20, 255);
    for (int32_t y = 4; y < 16; ++y)
        for (int32_t x = 4; x < 16; ++x) {
            flat[size_t(y * 20 + x)] = 120;
            ramp[size_t(y * 20 + x)] = uint8_t(((y - 4) * 12 + (x - 4)) % 32 * 8);
        }
    EXPECT_EQ(ARAnalysisDilationImg(flat.data(), 20, 20, &verdict), 0);
    EXPECT_EQ(verdict, 0);
    EXPECT_EQ(ARAnalysisDilationImg(ramp.data(), 20, 20, &verdict), 0);
    EXPECT_EQ(verdict, 1);

    auto sampled = [](const Image& image) {
        std::vector<int32_t> h = Histogram();
        for (uint8_t v : image)
            ++h[v];
        return h;
    };
    // A flat page: its level is dilated to white and nothing is left.
    const Image page(36 * 36, 200);
    EXPECT_EQ(ARIsThereAPhotoViaSpreadBgAndHistogram(page.data(), 36, 36, sampled(page).data()), 0);
    EXPECT_EQ(ARIsThereAPhotoViaSpreadBgAndHistogram(ramp.data(), 20, 20, sampled(ramp).data()), 1);
    EXPECT_EQ(ARIsThereAPhotoViaSpreadBgAndHistogram(flat.data(), 20, 20, sampled(flat).data()), 0);
}

// The fixture supplies the folder and the siCount counter that numbers the dump files.
class BpArDump : public DebugFolderTest {};

TEST_F(BpArDump, NumberedFilesGoIntoTheIndexFolderOnly)
{
    // The fixture's folder path has no final "/".
    ASSERT_NE(folder.path().back(), '/');
    const Image grey(6 * 4, 90);
    const int32_t n = siCount.load();
    // Without a folder named 3, the call still returns 0 and uses up a number but writes no file,
    // as the check on file n below shows.
    EXPECT_EQ(ARClassifyOutputImgD(grey.data(), 6, 4, 3, 8), 0);  // no folder "3" yet
    EXPECT_EQ(siCount.load(), n + 1);
    ASSERT_EQ(mkdir(folder.file("3").c_str(), 0700), 0);
    EXPECT_EQ(ARClassifyOutputImgD(grey.data(), 6, 4, 3, 8), 0);
    const Image colour(6 * 4 * 3, 90);
    EXPECT_EQ(ARClassifyOutputImgD(colour.data(), 6, 4, 3, 24), 0);
    EXPECT_FALSE(Exists("3/" + std::to_string(n) + ".tif"));
    const std::string first = Text("3/" + std::to_string(n + 1) + ".tif");
    const std::string second = Text("3/" + std::to_string(n + 2) + ".tif");
    // 168 bytes of header plus 6 x 4 = 24 pixel bytes, with three bytes per pixel for colour.
    EXPECT_EQ(first.size(), 168u + 24u);       // header and grey pixels
    EXPECT_EQ(second.size(), 168u + 3 * 24u);  // colour
    // Nothing beside the folder under a name built with backslashes.
    struct stat st;
    EXPECT_NE(stat((folder.path() + "\\3\\" + std::to_string(n + 1) + ".tif").c_str(), &st), 0);
    // A folder others may write to is not used.
    ASSERT_EQ(chmod(folder.file("3").c_str(), 0777), 0);
    // The call still returns 0, but no file n + 3 appears.
    EXPECT_EQ(ARClassifyOutputImgD(grey.data(), 6, 4, 3, 8), 0);
    EXPECT_FALSE(Exists("3/" + std::to_string(n + 3) + ".tif"));
}

class BpArMemory : public FailingAllocator {
protected:
    void TearDown() override
    {
        // The key's blocks are freed before the base TearDown runs.
        ZTFreeMemoryAllocatedInASpecifiedFunction(kKey);
        FailingAllocator::TearDown();
    }
};

TEST_F(BpArMemory, FailedOutputsLeaveNothingUnderTheKey)
{
    const Image image(16 * 16, 120);
    int32_t h[256] = {};
    int32_t w = 0, hh = 0;
    using Call = int32_t (*)(const Image&, int32_t*, uint8_t**, int32_t*, int32_t*);
    const Call calls[] = {
        [](const Image& i, int32_t* hist, uint8_t** o, int32_t*, int32_t*) {
            return ARGetEdgeHistogramAndImg(i.data(), 16, 16, o, hist, kKey);
        },
        [](const Image& i, int32_t* hist, uint8_t** o, int32_t*, int32_t*) {
            return ARGetMassHistogramAndImg(i.data(), 16, 16, o, hist, kKey);
        },
        [](const Image& i, int32_t*, uint8_t** o, int32_t* ow, int32_t* oh) {
            return ARScaledDownViaKeepingMostValuedLevel(i.data(), 16, 16, o, ow, oh, kKey);
        },
        [](const Image& i, int32_t*, uint8_t** o, int32_t*, int32_t*) {
            return ARStripLowBitsGrayLevel(i.data(), 16, 16, o, 2, kKey);
        },
        [](const Image& i, int32_t*, uint8_t** o, int32_t*, int32_t*) {
            return ARGetNewImageByMask100dpiImgWithEdge(i.data(), i.data(), o, 16, 16, kKey);
        },
        [](const Image& i, int32_t*, uint8_t** o, int32_t*, int32_t*) {
            return ARCombineHorVerDia(i.data(), i.data(), i.data(), o, 16, 16, kKey);
        },
        [](const Image& i, int32_t*, uint8_t** o, int32_t*, int32_t*) {
            return ARSmoothStrippedImg(i.data(), 16, 16, o, 1, 100, 200, kKey);
        },
    };
    for (size_t k = 0; k < std::size(calls); ++k) {
        const size_t live = LiveBlocks();
        uint8_t* out = nullptr;
        // With an allocation failing, each call must return kBpArNoMemory, set no output and leave
        // the live block count unchanged.
        FailAllocation(1);
        EXPECT_EQ(calls[k](image, h, &out, &w, &hh), kBpArNoMemory) << k;
        EXPECT_EQ(out, nullptr) << k;
        EXPECT_EQ(LiveBlocks(), live) << k;
        // A null output pointer is refused with kBpArBadArgument.
        EXPECT_EQ(calls[k](image, h, nullptr, &w, &hh), kBpArBadArgument) << k;
    }
    // The text layout's three blocks, each failing in turn.
    for (int fail = 1; fail <= 3; ++fail) {
        const size_t live = LiveBlocks();
        uint16_t* columns = nullptr;
        uint16_t* rows = nullptr;
        uint8_t* work = nullptr;
        // fail picks which of the three allocations fails. Whichever it is, all three pointers
        // must stay null and no block may be left live.
        FailAllocation(fail);
        EXPECT_EQ(ARDoesTextLayout(image.data(), 16, 16, 0, 0, 16, 16, &columns, 32, &rows, 32,
                                   &work, kKey),
                  kBpArNoMemory)
            << fail;
        EXPECT_EQ(columns, nullptr);
        EXPECT_EQ(rows, nullptr);
        EXPECT_EQ(work, nullptr);
        EXPECT_EQ(LiveBlocks(), live) << fail;
    }
    // The spread test's copy.
    const size_t live = LiveBlocks();
    FailAllocation(1);
    // The spread test's failing copy is reported as kBpArNoMemory and leaves no block behind.
    EXPECT_EQ(ARIsThereAPhotoViaSpreadBgAndHistogram(image.data(), 16, 16, h), kBpArNoMemory);
    EXPECT_EQ(LiveBlocks(), live);
    FailAllocation(0);
}

}  // namespace
