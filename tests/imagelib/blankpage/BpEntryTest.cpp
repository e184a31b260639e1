// The entry of the blank-page test: thresholds, derived values, and the
// pages it refuses before allocating anything.
#include "blankpage/entry/BpEntry.h"

#include "AllocatorHooks.h"
#include "BlankPageTestPages.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ThresholdCase {
    double thr;
    int32_t level, transition;
    double area;
    int32_t density;
};

// The area share is counted from threshold 1: at 2 it is 7,200,000 x (0.001111111 - 0.00003065134)
// = 7779.31, and at 30 it is 7,200,000 x (0.001111111 - 29 x 0.00003065134) = 1600. From 31 on,
// area and density are zero.
TEST(BpThresholdTable, FollowsTheTableForA2400By3000Page)
{
    // Areas: 2400 x 3000 / 900 = 8000; at thr 2 and 30 the share falls
    // from 0.001111111 by 0.00003065134 a step.
    const ThresholdCase cases[] = {
        {0, 50, 30, 8000.0, 1},  {1, 50, 30, 8000.0, 1}, {2, 49, 30, 7779.31, 1},
        {30, 35, 25, 1600.0, 1}, {31, 34, 24, 0.0, 0},   {60, 20, 10, 0.0, 0},
        {99, 0, 8, 0.0, 0},      {100, 1, 8, 0.0, 0},    {101, 0, 8, 0.0, 0},
        {102, -1, 8, 0.0, 0},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.thr);
        // 2400 x 3000 = 7,200,000 pixels, the page area that AreaTH is a share of.
        const BpThresholds t = bpThresholdTable(c.thr, 2400, 3000);
        EXPECT_EQ(t.LevelTH, c.level);
        EXPECT_EQ(t.TransitionTH, c.transition);
        EXPECT_NEAR(t.AreaTH, c.area, 0.05);
        EXPECT_EQ(t.DensityTH, c.density);
    }
}

// 50000 x 50000 = 2,500,000,000, above the int32 maximum of 2,147,483,647, so a 32-bit product
// would wrap before the division by 900.
TEST(BpThresholdTable, FormsThePageAreaIn64Bits)
{
    // 50000 x 50000 pixels overflow 32 bits; the true area / 900 is
    // 2777777.78.
    EXPECT_NEAR(bpThresholdTable(0, 50000, 50000).AreaTH, 2500000000.0 / 900.0, 0.01);
}

TEST(BpDerivedValues, MillimetresAndTheReduction)
{
    struct Case {
        uint16_t xRes;
        int32_t minWidth, width10mm, width5mm, scale;
    };
    // 300 / 25.4 = 11.81, 200 / 25.4 = 7.87; the reduction by xRes / 50.
    const Case cases[] = {{300, 11, 118, 59, 6}, {200, 7, 78, 39, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xRes);
        const BpDerived d = bpDerivedValues(c.xRes, c.xRes, 1000, 1000);
        EXPECT_EQ(d.MinWidth, c.minWidth);
        EXPECT_EQ(d.Width10mm, c.width10mm);
        EXPECT_EQ(d.Width5mm, c.width5mm);
        EXPECT_EQ(d.scale, c.scale);
    }
    EXPECT_EQ(bpDerivedValues(50, 50, 100, 100).scale, 1);
    // The sixteenths truncate: 413 / 16 = 25.8 gives 25, and 584 / 16 = 36.5 gives 36.
    EXPECT_EQ(bpDerivedValues(99, 99, 100, 100).scale, 1);

    // A4 at 300 dpi: 2480 / 6 = 413, 3508 / 6 = 584, a sixteenth of each.
    const BpDerived a4 = bpDerivedValues(300, 300, 2480, 3508);
    EXPECT_EQ(a4.new_width1, 413);
    EXPECT_EQ(a4.new_height1, 584);
    EXPECT_EQ(a4.W_dif8, 25);
    EXPECT_EQ(a4.H_dif8, 36);
}

// The fixture counts allocation requests and live blocks, and can make the nth request fail, as
// the tests below use it.
class BpEntryRefusal : public FailingAllocator {};

struct RefusalCase {
    const char* what;
    uint8_t bits;
    int32_t width, height, xRes;
    int32_t expected;
};

// At 300 dpi the working page is the source divided by the scale of 6 and must keep at least 41
// columns and 23 rows. A 1-bit width is first cut to whole bytes, so 247 becomes 240, and 240 / 6
// = 40 is refused. Likewise 137 / 6 = 22 is refused, while 138 / 6 = 23 passes.
TEST_F(BpEntryRefusal, RefusesWhatItCannotReadBeforeAllocating)
{
    const RefusalCase cases[] = {
        {"49 dpi", 8, 600, 600, 49, ERR_ILLEGALINPUTBUFFER},
        {"width 0", 8, 0, 600, 300, ERR_ILLEGALINPUTBUFFER},
        {"height 0", 8, 600, 0, 300, ERR_ILLEGALINPUTBUFFER},
        {"negative width", 8, -600, 600, 300, ERR_ILLEGALINPUTBUFFER},
        {"1-bit 247 wide: 240 / 6 = 40 working columns", 1, 247, 600, 300, ERR_ILLEGALINPUTBUFFER},
        {"1-bit 250 wide: 248 / 6 = 41", 1, 250, 600, 300, ERR_SUCCESS},
        {"137 rows: 22 working rows", 8, 600, 137, 300, ERR_ILLEGALINPUTBUFFER},
        {"138 rows: 23", 8, 600, 138, 300, ERR_SUCCESS},
        {"grey 245 wide: 40 working columns", 8, 245, 600, 300, ERR_ILLEGALINPUTBUFFER},
        {"colour 246 wide: 41", 24, 246, 600, 300, ERR_SUCCESS},
        {"16 bits", 16, 600, 600, 300, ERR_ILLEGALINPUTBUFFER},
        {"0 bits", 0, 600, 600, 300, ERR_ILLEGALINPUTBUFFER},
        {"50 dpi", 8, 41, 23, 50, ERR_SUCCESS},
    };
    // The buffer is 3 x 600 x 600 bytes, enough for every case, the 24-bit one included.
    std::vector<uint8_t> bytes(3 * 600 * 600, 200);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The 16-bit case is given an 8-bit record, so only the bits argument carries 16.
        NIDATA ni = lftest::MakePageRecord(c.bits == 16 ? 8 : c.bits, 600, 600,
                                           static_cast<uint16_t>(c.xRes));
        // A 1-bit line rounds the width up to whole bytes; every other depth passes the width.
        const int32_t bytesPerLine = c.bits == 1 ? (c.width + 7) / 8 : c.width;
        const int before = Allocations();
        {
            BpCall call;
            EXPECT_EQ(bpBlankPageEntry(bytes.data(), bytesPerLine, c.width, c.height, c.xRes,
                                       c.bits, 50.0, 1.0, &ni, &call),
                      c.expected);
            if (c.expected == ERR_SUCCESS) {
                // The two tables, zero-filled.
                EXPECT_EQ(Allocations() - before, 2);
                ASSERT_NE(call.BPInfoData, nullptr);
                ASSERT_NE(call.BPInfoClass, nullptr);
                // The last word of the last data record and the first word of the class table
                // being zero checks both ends of the zero fill.
                EXPECT_EQ(call.BPInfoData[kBpInfoRecords - 1].lWord[kBpInfoWords - 1], 0);
                EXPECT_EQ(call.BPInfoClass[0].lWord[0], 0);
            } else {
                EXPECT_EQ(Allocations(), before);
                EXPECT_EQ(call.BPInfoData, nullptr);
            }
        }
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

TEST_F(BpEntryRefusal, RefusesMissingBuffersAndShortBitLines)
{
    std::vector<uint8_t> bytes(600 * 600, 200);
    NIDATA ni = lftest::MakePageRecord(1, 600, 600, 300);
    BpCall call;
    EXPECT_EQ(bpBlankPageEntry(nullptr, 600, 600, 600, 300, 8, 50, 1, &ni, &call),
              ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(bpBlankPageEntry(bytes.data(), 600, 600, 600, 300, 8, 50, 1, nullptr, &call),
              ERR_ILLEGALINPUTBUFFER);
    // 600 pixels need 75 bytes a line.
    EXPECT_EQ(bpBlankPageEntry(bytes.data(), 74, 600, 600, 300, 1, 50, 1, &ni, &call),
              ERR_ILLEGALINPUTBUFFER);
    // None of the three refusals reaches an allocation.
    EXPECT_EQ(Allocations(), 0);
}

TEST_F(BpEntryRefusal, EitherTableFailingReleasesTheOther)
{
    std::vector<uint8_t> bytes(600 * 600, 200);
    NIDATA ni = lftest::MakePageRecord(8, 600, 600, 300);
    // n = 1 fails the first table and n = 2 the second. Either way the entry reports
    // ERR_LOWMEMORY, leaves no block live and leaves both pointers null.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        BpCall call;
        FailAllocation(n);
        EXPECT_EQ(bpBlankPageEntry(bytes.data(), 600, 600, 600, 300, 8, 50, 1, &ni, &call),
                  ERR_LOWMEMORY);
        EXPECT_EQ(LiveBlocks(), 0u);
        EXPECT_EQ(call.BPInfoData, nullptr);
        EXPECT_EQ(call.BPInfoClass, nullptr);
    }
}

TEST(BpEntry, TakesTheRecordsResolutionAndBackingAndTheThresholds)
{
    std::vector<uint8_t> bytes(600 * 600, 200);
    NIDATA ni = lftest::MakePageRecord(8, 600, 600, 200);
    ni.InImage.BackgroundColor = 0x80;
    BpCall call;
    // The resolution argument sets the reduction, the record's the
    // millimetres.
    ASSERT_EQ(bpBlankPageEntry(bytes.data(), 600, 600, 600, 300, 8, 60, 1, &ni, &call), 0);
    EXPECT_EQ(call.derived.scale, 6);
    EXPECT_EQ(call.derived.Width10mm, 78);
    EXPECT_EQ(call.source.BackgroundColor, 0x80);
    EXPECT_TRUE(bpLightBacking(call.source.BackgroundColor));
    EXPECT_EQ(call.thresholds.LevelTH, 20);
    EXPECT_EQ(call.thresholds.TransitionTH, 10);
}

}  // namespace
