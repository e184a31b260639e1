// LFScaling: the three resampling types per axis on small hand-worked
// rows, the same rows as columns and as multi-channel pixels, the equal-size
// copies, the rejected arguments and the release of every block on failure.
#include "frame/Scaling.h"

#include "AllocatorHooks.h"
#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Scaled {
    int32_t rc;
    Bytes pixels;  // destination stride x height bytes, empty when none
};

// Scales into a block LFScaling allocates, copies it out and releases it.
Scaled Scale(const Bytes& src, int32_t sw, int32_t sh, int32_t sstride, int32_t dw, int32_t dh,
             int32_t dstride, int32_t bits, int32_t type)
{
    void* des = nullptr;
    Scaled out{LFScaling(src.data(), sw, sh, sstride, &des, dw, dh, dstride, bits, type), {}};
    if (des != nullptr) {
        const auto* p = static_cast<const uint8_t*>(des);
        out.pixels.assign(p, p + size_t(dstride) * dh);
        FreeMemory(des);
    }
    return out;
}

// One row (or, transposed, one column) of 8-bit values and its result.
struct AxisCase {
    const char* name;
    int32_t type;
    Bytes source;
    Bytes expected;
};

void PrintTo(const AxisCase& c, std::ostream* os)
{
    *os << c.name;
}

const AxisCase kAxisCases[] = {
    {"TruncateShrink", LF_SCALE_TRUNCATE, {10, 20, 30, 40}, {10, 30}},
    {"TruncateEnlarge", LF_SCALE_TRUNCATE, {10, 20}, {10, 10, 20, 20}},
    {"RoundEnlarge", LF_SCALE_ROUND, {10, 20}, {10, 20, 20, 20}},
    {"RoundShrink", LF_SCALE_ROUND, {10, 20, 30}, {10, 30}},
    // half 3, K 3: indexes 1..3 rounded, the rest the last pixel.
    {"RoundEnlargeTail", LF_SCALE_ROUND, {0, 1, 2, 3}, {0, 1, 2, 2, 3}},
    {"BilinearEnlarge", LF_SCALE_BILINEAR, {0, 100}, {0, 50, 100, 100}},
    {"BilinearShrink", LF_SCALE_BILINEAR, {0, 100, 200, 255}, {0, 200}},
};

class AxisRule : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxisRule, RowOfGrayPixels)
{
    const AxisCase& c = GetParam();
    const auto sw = int32_t(c.source.size()), dw = int32_t(c.expected.size());
    const Scaled s = Scale(c.source, sw, 1, sw, dw, 1, dw, 8, c.type);
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(s.pixels, c.expected);
}

TEST_P(AxisRule, ColumnGivesTheSameValues)
{
    const AxisCase& c = GetParam();
    const auto sh = int32_t(c.source.size()), dh = int32_t(c.expected.size());
    const Scaled s = Scale(c.source, 1, sh, 1, 1, dh, 1, 8, c.type);
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(s.pixels, c.expected);
}

// The channels carry different functions of the value; the worked results
// are all exact positions or exact halves, so each channel's result is the
// same function of the gray result.
uint8_t Channel(int c, uint8_t v)
{
    switch (c) {
    case 0:
        return v;
    case 1:
        return uint8_t(255 - v);
    case 2:
        return uint8_t(v / 2);
    default:
        return 7;
    }
}

Bytes Interleave(const Bytes& values, int channels)
{
    Bytes out;
    for (uint8_t v : values)
        for (int c = 0; c < channels; ++c)
            out.push_back(Channel(c, v));
    return out;
}

TEST_P(AxisRule, ChannelsStayApartInRowsAndColumns)
{
    const AxisCase& c = GetParam();
    for (int bits : {24, 32}) {
        const int n = bits / 8;
        const Bytes src = Interleave(c.source, n);
        const Bytes expected = Interleave(c.expected, n);
        const auto s = int32_t(c.source.size()), d = int32_t(c.expected.size());
        const Scaled row = Scale(src, s, 1, s * n, d, 1, d * n, bits, c.type);
        ASSERT_EQ(row.rc, 0);
        EXPECT_EQ(row.pixels, expected) << bits << "-bit row";
        const Scaled column = Scale(src, 1, s, n, 1, d, n, bits, c.type);
        ASSERT_EQ(column.rc, 0);
        EXPECT_EQ(column.pixels, expected) << bits << "-bit column";
    }
}

INSTANTIATE_TEST_SUITE_P(Scaling, AxisRule, ::testing::ValuesIn(kAxisCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rounded rows enlarging 4 -> 5: rows 1..K (K = 3) with equal widths, only
// rows 1..K-1 when the columns are resampled too.
TEST(Scaling, RoundedRowsDependOnWhetherTheWidthsDiffer)
{
    const Bytes src{0, 0, 10, 10, 20, 20, 30, 30};  // 2 x 4, each row one value
    const Scaled sameWidth = Scale(src, 2, 4, 2, 2, 5, 2, 8, LF_SCALE_ROUND);
    ASSERT_EQ(sameWidth.rc, 0);
    EXPECT_EQ(sameWidth.pixels, (Bytes{0, 0, 10, 10, 20, 20, 20, 20, 30, 30}));
    const Scaled wider = Scale(src, 2, 4, 2, 3, 5, 3, 8, LF_SCALE_ROUND);
    ASSERT_EQ(wider.rc, 0);
    EXPECT_EQ(wider.pixels, (Bytes{0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30, 30, 30, 30}));
}

TEST(Scaling, OneRowShrinkTakesOnlyTheFirstSourceRow)
{
    const Bytes src{10, 20, 30, 40, 250, 250, 250, 250, 250, 250, 250, 250};  // 4 x 3
    for (int32_t type : {LF_SCALE_TRUNCATE, LF_SCALE_ROUND, LF_SCALE_BILINEAR}) {
        const Scaled s = Scale(src, 4, 3, 4, 2, 1, 2, 8, type);
        ASSERT_EQ(s.rc, 0);
        EXPECT_EQ(s.pixels, (Bytes{10, 30})) << "type " << type;
    }
}

// 2 x 2 colour to 4 x 4: K = 2 on both axes. Row 1 mixes four pixels at
// half weights; rows 2 and 3 come from the last source row alone, each
// channel mixed with the same channel of the next pixel.
TEST(Scaling, BilinearColourEnlargeMixesChannelWithChannel)
{
    const Bytes src{200, 0,   100, 40,  80,  120,  // row 0
                    0,   100, 200, 100, 200, 40};  // row 1
    const Scaled s = Scale(src, 2, 2, 6, 4, 4, 12, 24, LF_SCALE_BILINEAR);
    ASSERT_EQ(s.rc, 0);
    const Bytes lastRow{0, 100, 200, 50, 150, 120, 100, 200, 40, 100, 200, 40};
    EXPECT_EQ(Bytes(s.pixels.begin() + 24, s.pixels.begin() + 36), lastRow);
    EXPECT_EQ(Bytes(s.pixels.begin() + 36, s.pixels.end()), lastRow);
    // (200 + 0 + 40 + 100) / 4, (0 + 100 + 80 + 200) / 4, (100 + 200 + 120 + 40) / 4
    EXPECT_EQ(Bytes(s.pixels.begin() + 15, s.pixels.begin() + 18), (Bytes{85, 95, 115}));
}

// A one-pixel-wide source: every column is that pixel, rows still mix
// (3 rows to 5: K = 3, m = 3 x 2048 / 5 and 1 x 2048 / 5). The source
// vector is exactly the image, so a read beside it shows under ASan.
TEST(Scaling, OnePixelWideSourceEnlarged)
{
    const Bytes src{0, 100, 200};
    const Scaled s = Scale(src, 1, 3, 1, 5, 5, 5, 8, LF_SCALE_BILINEAR);
    ASSERT_EQ(s.rc, 0);
    // (100 x 1228) >> 11 = 59; (100 x 1639 + 200 x 409) >> 11 = 119
    const Bytes expected{0,   0,   0,   0,   0,   59,  59,  59,  59,  59,  119, 119, 119,
                         119, 119, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
    EXPECT_EQ(s.pixels, expected);
    const Bytes colour{9, 8, 7};
    const Scaled row = Scale(colour, 1, 1, 3, 5, 1, 15, 24, LF_SCALE_BILINEAR);
    ASSERT_EQ(row.rc, 0);
    EXPECT_EQ(row.pixels, (Bytes{9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}));
}

TEST(Scaling, EqualSizeCopies)
{
    // 3 x 2 gray in rows of 5 bytes: the padding travels with equal strides.
    const Bytes src{1, 2, 3, 91, 92, 4, 5, 6, 93, 94};
    const Scaled whole = Scale(src, 3, 2, 5, 3, 2, 5, 8, LF_SCALE_BILINEAR);
    ASSERT_EQ(whole.rc, 0);
    EXPECT_EQ(whole.pixels, src);

    // A wider destination row: only its 3 pixels are written.
    Bytes des(14, 0xEE);
    void* p = des.data();
    ASSERT_EQ(LFScaling(src.data(), 3, 2, 5, &p, 3, 2, 7, 8, LF_SCALE_TRUNCATE), 0);
    EXPECT_EQ(p, des.data());
    EXPECT_EQ(des, (Bytes{1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(Scaling, OtherTypesWriteNoPixel)
{
    const Bytes src{10, 20, 30, 40};
    for (int32_t type : {0, 4, -1}) {
        const Scaled allocated = Scale(src, 2, 2, 2, 4, 4, 4, 8, type);
        EXPECT_EQ(allocated.rc, 0);
        EXPECT_EQ(allocated.pixels, Bytes(16, 0)) << "type " << type;
        Bytes des(4, 0xEE);  // equal size: not even the copy
        void* p = des.data();
        EXPECT_EQ(LFScaling(src.data(), 2, 2, 2, &p, 2, 2, 2, 8, type), 0);
        EXPECT_EQ(des, Bytes(4, 0xEE)) << "type " << type;
    }
}

struct RejectCase {
    const char* name;
    int32_t sw, sh, sstride, dw, dh, dstride, bits;
    int32_t rc;
};

void PrintTo(const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

const RejectCase kRejectCases[] = {
    {"Bits16", 2, 2, 4, 4, 4, 8, 16, SS_BADSCANMODE},
    {"Bits1", 2, 2, 2, 4, 4, 4, 1, SS_BADSCANMODE},
    {"SourceWidth0", 0, 2, 2, 4, 4, 4, 8, SS_ILLEGALDATA},
    {"SourceHeightNegative", 2, -1, 2, 4, 4, 4, 8, SS_ILLEGALDATA},
    {"DestinationWidth0", 2, 2, 2, 0, 4, 4, 8, SS_ILLEGALDATA},
    {"DestinationHeight0", 2, 2, 2, 4, 0, 4, 8, SS_ILLEGALDATA},
    {"SourceStrideShort", 2, 2, 5, 4, 4, 12, 24, SS_ILLEGALDATA},
    {"DestinationStrideShort", 2, 2, 8, 4, 4, 15, 32, SS_ILLEGALDATA},
};

class ScalingReject : public FailingAllocator, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(ScalingReject, BeforeAnythingIsAllocated)
{
    const RejectCase& c = GetParam();
    const Bytes src(64, 1);
    void* des = nullptr;
    EXPECT_EQ(LFScaling(src.data(), c.sw, c.sh, c.sstride, &des, c.dw, c.dh, c.dstride, c.bits,
                        LF_SCALE_BILINEAR),
              c.rc);
    EXPECT_EQ(des, nullptr);
    EXPECT_EQ(Allocations(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scaling, ScalingReject, ::testing::ValuesIn(kRejectCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ScalingMemory = FailingAllocator;

TEST_F(ScalingMemory, MissingPointersRejected)
{
    const Bytes src(4, 1);
    void* des = nullptr;
    EXPECT_EQ(LFScaling(nullptr, 2, 2, 2, &des, 4, 4, 4, 8, LF_SCALE_ROUND), SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(LFScaling(src.data(), 2, 2, 2, nullptr, 4, 4, 4, 8, LF_SCALE_ROUND),
              SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(des, nullptr);
    EXPECT_EQ(Allocations(), 0);
}

TEST_F(ScalingMemory, FailedColumnTableReleasesTheDestinationItAllocated)
{
    const Bytes src{0, 100, 200, 255};
    for (int32_t type : {LF_SCALE_TRUNCATE, LF_SCALE_ROUND, LF_SCALE_BILINEAR}) {
        void* des = nullptr;
        FailAllocation(2);  // the destination first, then the column table
        EXPECT_EQ(LFScaling(src.data(), 4, 1, 4, &des, 3, 2, 3, 8, type), SS_LOWMEMORY);
        EXPECT_EQ(des, nullptr);
        EXPECT_EQ(LiveBlocks(), 0u) << "type " << type;
    }
}

TEST_F(ScalingMemory, FailedColumnTableLeavesTheCallersBlockUnwritten)
{
    const Bytes src{0, 100, 200, 255};
    Bytes des(6, 0xEE);
    void* p = des.data();
    FailAllocation(1);
    EXPECT_EQ(LFScaling(src.data(), 4, 1, 4, &p, 3, 2, 3, 8, LF_SCALE_BILINEAR), SS_LOWMEMORY);
    EXPECT_EQ(p, des.data());
    EXPECT_EQ(des, Bytes(6, 0xEE));
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ScalingMemory, FailedDestinationAndOversizedDestination)
{
    const Bytes src{0, 100, 200, 255};
    void* des = nullptr;
    FailAllocation(1);
    EXPECT_EQ(LFScaling(src.data(), 4, 1, 4, &des, 3, 2, 3, 8, LF_SCALE_BILINEAR), SS_LOWMEMORY);
    EXPECT_EQ(des, nullptr);
    // More than the allocator's 32-bit size: refused like a failed allocation.
    const int before = Allocations();
    EXPECT_EQ(LFScaling(src.data(), 4, 1, 4, &des, 3, 0x10000, 0x10000, 8, LF_SCALE_BILINEAR),
              SS_LOWMEMORY);
    EXPECT_EQ(des, nullptr);
    EXPECT_EQ(Allocations(), before);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ScalingMemory, ColumnTableReleasedOnSuccess)
{
    const Bytes src{0, 100, 200, 255};
    for (int32_t type : {LF_SCALE_TRUNCATE, LF_SCALE_ROUND, LF_SCALE_BILINEAR}) {
        void* des = nullptr;
        ASSERT_EQ(LFScaling(src.data(), 4, 1, 4, &des, 3, 2, 3, 8, type), 0);
        EXPECT_EQ(LiveBlocks(), 1u) << "only the destination is left";
        FreeMemory(des);
    }
}

}  // namespace
