// The resolution-reduction helpers: ARNarrowMask's ratio table and exact
// sixtieths, ARBilinearTable's products, ARGrayScalingToBW's copy,
// binarisation and resampling, and their allocation failures.
#include "AllocatorHooks.h"
#include "lumenforge.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Ints = std::vector<int32_t>;

// Everything one ARNarrowMask call hands back: its return code, the two values it writes through p
// and q, and copies of its four tables, whose blocks Take has already released.
struct Mask {
    int32_t rc = 0;
    int32_t p = -7, q = -7;  // -7: not written
    Ints xFraction, yFraction, xInteger, yInteger;
};

// Copies the first entries values of a table, releases the block through FreeMemory and nulls the
// caller's pointer, so a Mask owns only vector copies. A null table gives an empty vector.
Ints Take(int32_t*& table, int32_t entries)
{
    Ints out;
    if (table != nullptr)
        out.assign(table, table + entries);
    FreeMemory(table);
    table = nullptr;
    return out;
}

Mask NarrowMask(int32_t a, int32_t b)
{
    Mask m;
    int32_t *xf = nullptr, *yf = nullptr, *xi = nullptr, *yi = nullptr;
    m.rc = ARNarrowMask(a, b, &xf, &yf, &xi, &yi, &m.p, &m.q);
    // Each table holds q x q entries, one per position in the repeating pattern. A q left at 0 or
    // at the -7 marker means there is nothing to copy.
    const int32_t entries = m.q > 0 ? m.q * m.q : 0;
    m.xFraction = Take(xf, entries);
    m.yFraction = Take(yf, entries);
    m.xInteger = Take(xi, entries);
    m.yInteger = Take(yi, entries);
    return m;
}

// Row 0 of a pattern (the column positions) and column 0 (the row positions).
Ints FirstRow(const Ints& t, int32_t q)
{
    return Ints(t.begin(), t.begin() + q);
}
// Entry (i, j) is stored at i * q + j, so column 0 is every q-th entry.
Ints FirstColumn(const Ints& t, int32_t q)
{
    Ints out;
    for (int32_t i = 0; i < q; ++i)
        out.push_back(t[size_t(i * q)]);
    return out;
}

struct MaskCase {
    const char* name;
    int32_t a, b;
    int32_t p, q;
    Ints integers, fractions;  // column positions j = 0 .. q - 1
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.name;
}

// Output column j sits at j * a / b of a source pixel, split into a whole part and a fraction in
// sixtieths. For 2/5, j = 3 gives 1.2, that is integer 1 and fraction 12; j = 4 gives 1.6, integer
// 1 and fraction 36.
const MaskCase kMaskCases[] = {
    {"TwoThirds", 200, 300, 2, 3, {0, 0, 1}, {0, 40, 20}},
    {"One", 300, 300, 1, 1, {0}, {0}},
    // Exact: 5/6 of j lands on whole sixtieths.
    {"FiveSixths", 500, 600, 5, 6, {0, 0, 1, 2, 3, 4}, {0, 50, 40, 30, 20, 10}},
    {"OneSixth", 100, 600, 1, 6, {0, 0, 0, 0, 0, 0}, {0, 10, 20, 30, 40, 50}},
    {"TwoFifths", 400, 1000, 2, 5, {0, 0, 0, 1, 1}, {0, 24, 48, 12, 36}},
};

class NarrowMaskRatio : public ::testing::TestWithParam<MaskCase> {};

TEST_P(NarrowMaskRatio, PatternOfPositions)
{
    const MaskCase& c = GetParam();
    const Mask m = NarrowMask(c.a, c.b);
    ASSERT_EQ(m.rc, 0);
    EXPECT_EQ(m.p, c.p);
    ASSERT_EQ(m.q, c.q);
    EXPECT_EQ(FirstRow(m.xInteger, c.q), c.integers);
    EXPECT_EQ(FirstRow(m.xFraction, c.q), c.fractions);
    // Rows follow the same positions down the pattern.
    EXPECT_EQ(FirstColumn(m.yInteger, c.q), c.integers);
    EXPECT_EQ(FirstColumn(m.yFraction, c.q), c.fractions);
    // x depends on the column only, y on the row only.
    for (int32_t i = 0; i < c.q; ++i)
        for (int32_t j = 0; j < c.q; ++j) {
            const size_t e = size_t(i * c.q + j);
            EXPECT_EQ(m.xInteger[e], c.integers[j]);
            EXPECT_EQ(m.xFraction[e], c.fractions[j]);
            EXPECT_EQ(m.yInteger[e], c.integers[i]);
            EXPECT_EQ(m.yFraction[e], c.fractions[i]);
        }
}

INSTANTIATE_TEST_SUITE_P(ReductionTables, NarrowMaskRatio, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReductionTables, NarrowMaskUnknownRatioAndBadResolutions)
{
    // These return 0 yet write neither p nor q nor any table: a ratio with no pattern (1/7), a
    // zero or negative resolution, and a first resolution above the second.
    for (auto [a, b] : {std::pair{100, 700}, {300, 0}, {600, 300}, {0, 300}, {-200, 300}}) {
        const Mask m = NarrowMask(a, b);
        EXPECT_EQ(m.rc, 0) << a << "/" << b;
        EXPECT_EQ(m.q, 0) << a << "/" << b;
        EXPECT_EQ(m.p, -7) << "p written for " << a << "/" << b;
        EXPECT_TRUE(m.xFraction.empty());
    }
    // These are refused with ERR_NOTSUPPORT and leave q unwritten. 250/300 is refused although it
    // reduces to the 5/6 that 500/600 accepts, so the resolutions themselves decide, not only
    // their ratio.
    for (auto [a, b] : {std::pair{250, 300}, {300, 250}, {300, 1}}) {
        const Mask m = NarrowMask(a, b);
        EXPECT_EQ(m.rc, ERR_NOTSUPPORT) << a << "/" << b;
        EXPECT_EQ(m.q, -7);
    }
}

TEST(ReductionTables, NarrowMaskFillsATableTheCallerHolds)
{
    // Only xf is supplied. The call must fill the caller's nine entries in place, keep that
    // pointer and allocate the other three tables, which the test then releases.
    Ints held(9, -1);
    int32_t* xf = held.data();
    int32_t *yf = nullptr, *xi = nullptr, *yi = nullptr;
    int32_t p = 0, q = 0;
    ASSERT_EQ(ARNarrowMask(200, 300, &xf, &yf, &xi, &yi, &p, &q), 0);
    EXPECT_EQ(xf, held.data());
    EXPECT_EQ(held, (Ints{0, 40, 20, 0, 40, 20, 0, 40, 20}));
    FreeMemory(yf);
    FreeMemory(xi);
    FreeMemory(yi);
}

using ReductionMemory = FailingAllocator;

TEST_F(ReductionMemory, NarrowMaskReleasesWhatItAllocatedOnFailure)
{
    // The fixture's FailAllocation is given 1 to 4 in turn. Each time the call must return
    // ERR_LOWMEMORY, leave no block alive, hand back four nulls and leave q unwritten.
    for (int failing = 1; failing <= 4; ++failing) {
        int32_t *xf = nullptr, *yf = nullptr, *xi = nullptr, *yi = nullptr;
        int32_t p = -7, q = -7;
        FailAllocation(failing);
        EXPECT_EQ(ARNarrowMask(200, 300, &xf, &yf, &xi, &yi, &p, &q), ERR_LOWMEMORY);
        EXPECT_EQ(LiveBlocks(), 0u) << "allocation " << failing;
        EXPECT_TRUE(xf == nullptr && yf == nullptr && xi == nullptr && yi == nullptr);
        EXPECT_EQ(q, -7);
    }
}

TEST(ReductionTables, BilinearTableProducts)
{
    const int32_t xf[] = {30}, yf[] = {20};
    int32_t(*x)[256] = nullptr;
    int32_t(*y)[256] = nullptr;
    int32_t(*xy)[256] = nullptr;
    ASSERT_EQ(ARBilinearTable(xf, yf, 1, &x, &y, &xy), 0);
    // For pattern entry e and gray value v, x holds xf * 60 * v, y holds yf * 60 * v and xy holds
    // xf * yf * v. At v 255: 30 * 60 * 255 = 459000, 20 * 60 * 255 = 306000 and 30 * 20 * 255 =
    // 153000; at v 1, x is 1800.
    EXPECT_EQ(x[0][255], 459000);
    EXPECT_EQ(y[0][255], 306000);
    EXPECT_EQ(xy[0][255], 153000);
    EXPECT_EQ(x[0][1], 1800);
    EXPECT_EQ(xy[0][0], 0);
    FreeMemory(x);
    FreeMemory(y);
    FreeMemory(xy);
}

TEST(ReductionTables, BilinearTableOverAWholePattern)
{
    // The 2/3 pattern: entry e has x fraction (0, 40, 20)[e % 3] and
    // y fraction (0, 40, 20)[e / 3].
    int32_t *xf = nullptr, *yf = nullptr, *xi = nullptr, *yi = nullptr;
    int32_t p = 0, q = 0;
    ASSERT_EQ(ARNarrowMask(200, 300, &xf, &yf, &xi, &yi, &p, &q), 0);
    int32_t(*x)[256] = nullptr;
    int32_t(*y)[256] = nullptr;
    int32_t(*xy)[256] = nullptr;
    ASSERT_EQ(ARBilinearTable(xf, yf, q, &x, &y, &xy), 0);
    const int32_t f[] = {0, 40, 20};
    // At v 100 the same products are f * 6000 and fx * fy * 100. Entry 4 has fractions 40 and 40,
    // giving 240000, 240000 and 160000.
    for (int e = 0; e < 9; ++e) {
        EXPECT_EQ(x[e][100], f[e % 3] * 6000) << e;
        EXPECT_EQ(y[e][100], f[e / 3] * 6000) << e;
        EXPECT_EQ(xy[e][100], f[e % 3] * f[e / 3] * 100) << e;
    }
    for (void* block : {static_cast<void*>(xf), static_cast<void*>(yf), static_cast<void*>(xi),
                        static_cast<void*>(yi), static_cast<void*>(x), static_cast<void*>(y),
                        static_cast<void*>(xy)})
        FreeMemory(block);
}

TEST_F(ReductionMemory, BilinearTableFailureLeavesNothing)
{
    const int32_t xf[] = {30}, yf[] = {20};
    // A non-null block the three outputs start at, so the test can see that a failed call writes
    // none of the pointers.
    int32_t sentinel[1][256] = {};
    for (int failing = 1; failing <= 3; ++failing) {
        int32_t(*x)[256] = sentinel;
        int32_t(*y)[256] = sentinel;
        int32_t(*xy)[256] = sentinel;
        FailAllocation(failing);
        EXPECT_EQ(ARBilinearTable(xf, yf, 1, &x, &y, &xy), ERR_LOWMEMORY);
        EXPECT_EQ(LiveBlocks(), 0u) << "allocation " << failing;
        EXPECT_TRUE(x == sentinel && y == sentinel && xy == sentinel);
    }
}

// A 13 x 3 gray picture with values on both sides of 128.
Bytes Picture13x3()
{
    // The values step by 53, so neighbouring pixels fall on both sides of 128.
    Bytes p(39);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>((i * 53 + 17) % 256);
    return p;
}

TEST(ReductionTables, GrayScalingEqualSizeBinarisesLikeGray2BW)
{
    const Bytes src = Picture13x3();
    // Thirteen pixels need two packed bytes a row. Gray2BW at threshold 128 with background 255
    // gives the reference that the binarising modes must match at equal size.
    Bytes expected(6, 0);
    ASSERT_EQ(Gray2BW(expected.data(), src.data(), 3, 13, 2, 128, 255), 0);
    // Modes 0, 2 and -1 all binarise; mode 1 instead copies, as the next test shows.
    for (int32_t mode : {0, 2, -1}) {
        Bytes des(6, 0xA5);
        void* p = des.data();
        EXPECT_EQ(ARGrayScalingToBW(src.data(), 13, 3, &p, 13, 3, mode), 0);
        EXPECT_EQ(des, expected) << "mode " << mode;
    }
    // Bits by hand for the first byte: 17, 70, 123, 176, 229, 26, 79, 132.
    EXPECT_EQ(expected[0], 0x19);
}

TEST(ReductionTables, GrayScalingModeOneCopiesAtEqualSize)
{
    const Bytes src = Picture13x3();
    Bytes des(39, 0);
    void* p = des.data();
    // Mode 1 at equal size writes the 39 gray bytes unchanged, not packed bits.
    EXPECT_EQ(ARGrayScalingToBW(src.data(), 13, 3, &p, 13, 3, 1), 0);
    EXPECT_EQ(des, src);
}

TEST(ReductionTables, GrayScalingOtherModesWriteNothingAtAnotherSize)
{
    const Bytes src = Picture13x3();
    for (int32_t mode : {0, 2}) {
        Bytes des(64, 0xA5);
        void* p = des.data();
        // At 8 x 8, modes 0 and 2 still return 0 but leave all 64 guard bytes as they were.
        EXPECT_EQ(ARGrayScalingToBW(src.data(), 13, 3, &p, 8, 8, mode), 0);
        EXPECT_EQ(des, Bytes(64, 0xA5));
    }
}

// 4 x 4 to 8 x 8: positions 0, 0.5, 1, 1.5, 2, 2.5 and then the last pixel
// twice on each axis. A plane 16 x + 32 y is reproduced exactly at those
// positions.
TEST(ReductionTables, GrayScalingModeOneResamplesAPlane)
{
    Bytes src(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src[size_t(y * 4 + x)] = static_cast<uint8_t>(16 * x + 32 * y);
    Bytes des(64, 0xA5);
    void* p = des.data();
    // Worked: output (1, 1) lies at source (0.5, 0.5), where the plane gives 16 * 0.5 + 32 * 0.5 =
    // 24, which equals 8 * 1 + 16 * 1.
    ASSERT_EQ(ARGrayScalingToBW(src.data(), 4, 4, &p, 8, 8, 1), 0);
    const int halves[] = {0, 1, 2, 3, 4, 5, 6, 6};  // positions in half pixels
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(des[size_t(y * 8 + x)], 8 * halves[x] + 16 * halves[y])
                << "at " << x << "," << y;
}

TEST(ReductionTables, GrayScalingModeOneLastPixelInTheCorner)
{
    Bytes src(16, 0);
    // Only the corner source pixel (3, 3) is non-zero, so each output is 250 times that pixel's
    // bilinear weight. 62.5 at (2.5, 2.5) is kept as 62, and output (4, 4) at source (2, 2) gets
    // no weight.
    src[15] = 250;
    Bytes des(64, 0xA5);
    void* p = des.data();
    ASSERT_EQ(ARGrayScalingToBW(src.data(), 4, 4, &p, 8, 8, 1), 0);
    for (int y = 6; y < 8; ++y)
        for (int x = 6; x < 8; ++x)
            EXPECT_EQ(des[size_t(y * 8 + x)], 250);
    EXPECT_EQ(des[5 * 8 + 5], 62);   // a quarter of 250 at (2.5, 2.5)
    EXPECT_EQ(des[5 * 8 + 6], 125);  // half, mixed down the column only
    EXPECT_EQ(des[4 * 8 + 4], 0);
}

// Shrinking 7 x 1 to 4 x 1: positions 0 and 3, then the last pixel twice.
TEST(ReductionTables, GrayScalingModeOneShrinksARow)
{
    const Bytes src{0, 10, 20, 30, 40, 50, 60};
    Bytes des(4, 0xA5);
    void* p = des.data();
    ASSERT_EQ(ARGrayScalingToBW(src.data(), 7, 1, &p, 4, 1, 1), 0);
    EXPECT_EQ(des, (Bytes{0, 30, 60, 60}));
}

TEST(ReductionTables, GrayScalingRejectsMissingBlocksAndEmptySizes)
{
    const Bytes src(16, 1);
    Bytes des(16, 0xA5);
    void* p = des.data();
    void* empty = nullptr;
    // A null source, a null pointer to the target, or a target pointer holding null each give
    // ERR_ILLEGALINPUTBUFFER. A zero width or a negative height gives ERR_BADVALUE. None of these
    // calls writes to des.
    EXPECT_EQ(ARGrayScalingToBW(nullptr, 4, 4, &p, 4, 4, 1), ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(ARGrayScalingToBW(src.data(), 4, 4, nullptr, 4, 4, 1), ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(ARGrayScalingToBW(src.data(), 4, 4, &empty, 4, 4, 1), ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(ARGrayScalingToBW(src.data(), 0, 4, &p, 4, 4, 1), ERR_BADVALUE);
    EXPECT_EQ(ARGrayScalingToBW(src.data(), 4, 4, &p, 4, -2, 1), ERR_BADVALUE);
    EXPECT_EQ(des, Bytes(16, 0xA5));
}

TEST_F(ReductionMemory, GrayScalingFailedPositionTables)
{
    const Bytes src(16, 9);
    Bytes des(64, 0xA5);
    void* p = des.data();
    // Failing the first allocation on the resampling path must return ERR_LOWMEMORY before any
    // output byte is written, and leave no block alive.
    FailAllocation(1);
    EXPECT_EQ(ARGrayScalingToBW(src.data(), 4, 4, &p, 8, 8, 1), ERR_LOWMEMORY);
    EXPECT_EQ(des, Bytes(64, 0xA5));
    EXPECT_EQ(LiveBlocks(), 0u);
}

// The shared library offers the three helpers and keeps the resampler
// inside.
TEST(ReductionTables, ExportedFromTheSharedLibrary)
{
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so the lookups below see
    // only what this library exports. RTLD_NOW resolves everything at load, so a missing
    // dependency fails here with dlerror's message.
    void* library = dlopen(QTX_LUMENFORGE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"ARNarrowMask", "ARBilinearTable", "ARGrayScalingToBW"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    EXPECT_EQ(dlsym(library, "LFScaling"), nullptr);
    dlclose(library);
}

}  // namespace
