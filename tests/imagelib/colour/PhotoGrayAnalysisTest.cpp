// The photo grey analysis helpers on hand-made histograms and work
// images: auto_level, highlight_up, MarkOnIt, CheckEdge, CheckWord and the
// corner measurements.
#include "colour/photogray/PhotoGray.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using namespace photogray;

struct Histogram {
    uint32_t nr[kLevels] = {};
    void Fill(int from, int to, uint32_t count)
    {
        for (int i = from; i <= to; ++i)
            nr[i] = count;
    }
};

struct Table {
    uint8_t t[kLevels];
    Table()
    {
        for (int i = 0; i < kLevels; ++i)
            t[i] = static_cast<uint8_t>(i);
    }
};

TEST(PhotoGrayAutoLevel, TopOfTenChangesNothingAndElevenStretches)
{
    // 1000 pixels on each level 20..230: size 211000, so half a percent is
    // 1055 pixels: lo = 21, hi = 229 (the occupied range ends at 232).
    Histogram h;
    h.Fill(20, 230, 1000);
    const uint32_t size = 211 * 1000;

    Table tenTable;
    Histogram ten = h;
    auto_level(size, tenTable.t, ten.nr, 10, 10, 10, 200, 0, 0);
    EXPECT_EQ(std::memcmp(tenTable.t, Table().t, sizeof tenTable.t), 0);
    EXPECT_EQ(std::memcmp(ten.nr, h.nr, sizeof h.nr), 0);

    Table table;
    Histogram eleven = h;
    auto_level(size, table.t, eleven.nr, 11, 11, 11, 200, 0, 0);
    EXPECT_EQ(table.t[21], 0);
    EXPECT_EQ(table.t[22], (22 - 21) * 255 / 208);
    EXPECT_EQ(table.t[125], (125 - 21) * 255 / 208);
    EXPECT_EQ(table.t[228], (228 - 21) * 255 / 208);
    EXPECT_EQ(table.t[229], 255);
    EXPECT_EQ(table.t[255], 255);
    // The histogram follows: 20 and 21 gather at 0, 229 and 230 at 255.
    EXPECT_EQ(eleven.nr[0], 2000u);
    EXPECT_EQ(eleven.nr[255], 2000u);
    EXPECT_EQ(eleven.nr[table.t[125]], 1000u);
}

TEST(PhotoGrayAutoLevel, NarrowRangeWithOptionZeroChangesNothing)
{
    // Levels 100..180 occupied: End - Beg = 182 - 100 = 82, below 100.
    Histogram h;
    h.Fill(100, 180, 1000);
    Table table;
    Histogram copy = h;
    auto_level(81 * 1000, table.t, copy.nr, 140, 140, 140, 140, 0, 0);
    EXPECT_EQ(std::memcmp(table.t, Table().t, sizeof table.t), 0);
    EXPECT_EQ(std::memcmp(copy.nr, h.nr, sizeof h.nr), 0);
}

TEST(PhotoGrayHighlight, LiftingTwoHundredToWhite)
{
    Histogram h;
    for (int i = 0; i < kLevels; ++i)
        h.nr[i] = static_cast<uint32_t>(i + 1);
    Table table;
    Histogram moved = h;
    highlight_up(table.t, moved.nr, 200, 0);
    uint32_t gathered = 0;
    for (int i = 0; i < kLevels; ++i) {
        EXPECT_EQ(table.t[i], i <= 200 ? i + 55 : 255) << i;
        if (i >= 200)
            gathered += h.nr[i];
    }
    for (int i = 0; i < 55; ++i)
        EXPECT_EQ(moved.nr[i], 0u) << i;
    for (int i = 55; i < 255; ++i)
        EXPECT_EQ(moved.nr[i], h.nr[i - 55]) << i;
    EXPECT_EQ(moved.nr[255], gathered);
}

// A peak at 240 rising from 230 (after a taller level at 229) and falling
// over `fall` levels; top and top_highlight at 200.
Histogram PeakAt240(int fall)
{
    Histogram h;
    h.Fill(195, 205, 5000);
    h.nr[200] = 10000;
    h.nr[229] = 3000;
    for (int i = 0; i <= 10; ++i)
        h.nr[230 + i] = 1000 + 100 * i;
    for (int i = 1; i <= fall; ++i)
        h.nr[240 + i] = 2000 - 100 * i;
    return h;
}

// A valley at 239 between three falling levels (from a peak at 236) and
// `rise` rising ones; top 60, top_highlight 200.
Histogram ValleyAt239(int rise)
{
    Histogram h;
    h.nr[60] = 10000;
    h.nr[200] = 5000;
    h.nr[236] = 1600;
    h.nr[237] = 1500;
    h.nr[238] = 1400;
    h.nr[239] = 1000;
    for (int i = 1; i <= rise + 1; ++i)
        h.nr[239 + i] = static_cast<uint32_t>(1000 + 100 * i);
    return h;
}

TEST(PhotoGrayMarkOnIt, PeaksAndValleysByTheirSpans)
{
    struct Row {
        const char* what;
        Histogram h;
        uint8_t top;
        int32_t mark;
        int32_t low;
        int32_t markTop;
    };
    const Row rows[] = {
        {"peak, spans 10 + 10", PeakAt240(10), 200, 240, 0, 1},
        {"peak, spans 10 + 9", PeakAt240(9), 200, 0, 0, 0},
        {"valley, spans 3 + 5", ValleyAt239(5), 60, 239, 1, 0},
        {"valley, spans 3 + 4", ValleyAt239(4), 60, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int32_t low = -1;
        int32_t top = -1;
        int32_t white = 0;
        EXPECT_EQ(MarkOnIt(row.h.nr, &low, &top, &white, 200, row.top), row.mark);
        EXPECT_EQ(low, row.low);
        EXPECT_EQ(top, row.markTop);
    }
}

// A w x h work image of `value`.
std::vector<uint8_t> Flat(uint32_t w, uint32_t h, uint8_t value)
{
    return std::vector<uint8_t>(uint64_t{w} * h, value);
}

TEST(PhotoGrayCheckEdge, BlackTopBandAndTheCropFlag)
{
    // 40 x 40 of 250 with six black rows on top. The first three profile
    // positions are 0, so every side steps at 3 (mark 0, main 250) except
    // the top, which steps where the black ends (6).
    const uint32_t w = 40;
    const uint32_t h = 40;
    std::vector<uint8_t> work = Flat(w, h, 250);
    std::memset(work.data(), 0, 6 * w);
    auto expectBands = [](const EdgeBands& b, std::array<int32_t, 4> counts) {
        EXPECT_EQ((std::array<int32_t, 4>{b.top, b.down, b.left, b.right}), counts);
        EXPECT_EQ(b.MainColor, 250);
        EXPECT_EQ(b.MarkedColor, 0);
    };
    EdgeBands bands;
    ASSERT_TRUE(CheckEdge(work.data(), h, w, &bands));
    expectBands(bands, {6, 3, 3, 3});

    SetCrop(1);
    EdgeBands cropped;
    const bool measured = CheckEdge(work.data(), h, w, &cropped);
    SetCrop(0);
    ASSERT_TRUE(measured);
    expectBands(cropped, {0, 0, 0, 0});
}

TEST(PhotoGrayCheckWord, UniformIsNoTextAndDenseStripesAre)
{
    const std::vector<uint8_t> uniform = Flat(100, 100, 128);
    EXPECT_EQ(CheckWord(uniform.data(), 100, 100, 0, 200, 0), 0);

    std::vector<uint8_t> stripes = Flat(100, 100, 240);
    for (uint32_t y = 0; y < 100; y += 2)
        std::memset(stripes.data() + y * 100, 20, 100);
    EXPECT_EQ(CheckWord(stripes.data(), 100, 100, 0, 200, 0), 1);
}

TEST(PhotoGrayCorners, WhiteCornersAndABlackOne)
{
    // 20 x 20 white with a black 6-row, 4-column block at the bottom right.
    const uint32_t w = 20;
    const uint32_t h = 20;
    std::vector<uint8_t> image = Flat(w, h, 255);
    for (uint32_t y = 14; y < 20; ++y)
        std::memset(image.data() + y * w + 16, 0, 4);
    uint32_t record[kCornerRecordSize];
    EXPECT_EQ(CutCorner(image.data(), record, h, w), 1 + 2 + 4);
    const uint32_t white[kCornerRecordSize] = {20, 20, 14, 20, 20, 16, 0, 0};
    EXPECT_EQ(std::memcmp(record, white, sizeof record), 0);

    EXPECT_EQ(CutCornerBlack(image.data(), record, h, w), 8);
    const uint32_t black[kCornerRecordSize] = {0, 0, 0, 0, 0, 0, 6, 4};
    EXPECT_EQ(std::memcmp(record, black, sizeof record), 0);
}

}  // namespace
