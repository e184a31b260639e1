// Typed arrays and row-pointer buffers.
#include "frame/CreateBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

TEST(CreateBuffer, ArraysAreZeroFilledWithTheirElementSize)
{
    int32_t* pLongs = nullptr;
    // Returns 1 on success, and every element starts at zero.
    ASSERT_EQ(MLCreateArray(5, &pLongs), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pLongs[i], 0);
    EXPECT_EQ(MLDeleteArray(&pLongs), 1);

    double* pDoubles = nullptr;
    ASSERT_EQ(MDCreateArray(3, &pDoubles), 1);
    EXPECT_EQ(pDoubles[2], 0.0);
    MDDeleteArray(&pDoubles);
}

TEST(CreateBuffer, OverflowingOrNegativeSizesAreRefusedAndLeaveThePointer)
{
    // A made-up address that is only compared, never dereferenced, to show that refused calls
    // leave the out pointer untouched.
    double* pSentinel = reinterpret_cast<double*>(0x1234);
    double* p = pSentinel;
    EXPECT_EQ(MDCreateArray(-1, &p), 0);
    EXPECT_EQ(MDCreateArray(INT_MAX, &p), 0);  // 16 GiB: beyond the allocator's size
    EXPECT_EQ(p, pSentinel);

    double** ppRows = reinterpret_cast<double**>(0x1234);
    // 70000 x 70000 elements is 4.9 billion, too many to fit in 32 bits.
    EXPECT_EQ(MDCreate2DimensionBuffer(70000, 70000, &ppRows), 0);
    EXPECT_EQ(MDCreate2DimensionBuffer(-2, 3, &ppRows), 0);
    EXPECT_EQ(ppRows, reinterpret_cast<double**>(0x1234));
}

TEST(CreateBuffer, TwoDimensionLinesFollowThePointerTable)
{
    unsigned char** ppRows = nullptr;
    ASSERT_EQ(MUCCreate2DimensionBuffer(3, 5, &ppRows), 1);
    // The pointer table and the rows share one block: row 0 begins right after the 3 pointers, and
    // rows are 5 bytes apart.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(ppRows + 3), ppRows[0]);
    for (int r = 1; r < 3; ++r)
        EXPECT_EQ(ppRows[r] - ppRows[r - 1], 5);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(ppRows[r][c], 0);
    EXPECT_EQ(MUCDelete2DimensionBuffer(&ppRows), 1);  // one release frees it all

    double** ppD = nullptr;
    ASSERT_EQ(MDCreate2DimensionBuffer(2, 3, &ppD), 1);
    EXPECT_EQ(reinterpret_cast<double*>(ppD + 2), ppD[0]);
    EXPECT_EQ(ppD[1], ppD[0] + 3);
    ppD[1][2] = 1.5;
    // Rows are contiguous, so [1][2] is element 1 x 3 + 2 = 5 counted from row 0.
    EXPECT_EQ(ppD[0][5], 1.5);
    MDDelete2DimensionBuffer(&ppD);
}

TEST(CreateBuffer, RowTableOverAnImage)
{
    unsigned char image[10 * 20] = {};
    unsigned char** ppRows = nullptr;
    // Builds row pointers into the image itself: 5 rows starting at row 3, column 2, each 20 bytes
    // apart.
    ASSERT_EQ(MUCCopy1DTo2DBuffer(image, 10, 20, &ppRows, 5, 20, 0, 3, 2), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ppRows[i], image + 20 * (3 + i) + 2);
    MUCDelete2DimensionBuffer(&ppRows);

    unsigned char** ppUntouched = nullptr;
    // 11 rows cannot fit a 10-row image, so the call is refused and the pointer stays null.
    EXPECT_EQ(MUCCopy1DTo2DBuffer(image, 10, 20, &ppUntouched, 11, 20, 0, 0, 0), 0);
    EXPECT_EQ(ppUntouched, nullptr);

    double samples[4 * 4] = {};
    double** ppD = nullptr;
    ASSERT_EQ(MDCopy1DTo2DBuffer(samples, 4, 4, &ppD, 2, 2, 0, 1, 1), 1);
    // Row 1 of the window starts at row 1 + 1 = 2 of the samples, column 1.
    EXPECT_EQ(ppD[1], samples + 4 * 2 + 1);
    MDDelete2DimensionBuffer(&ppD);
}

TEST(CreateBuffer, RowTableGuardDoesNotWrapIn32Bits)
{
    // 65536 x 65536 wraps to 0 in 32 bits and would pass a 32-bit guard.
    unsigned char image[16] = {};
    unsigned char** ppRows = nullptr;
    EXPECT_EQ(MUCCopy1DTo2DBuffer(image, 4, 4, &ppRows, 65536, 65536, 0, 0, 0), 0);
    EXPECT_EQ(ppRows, nullptr);
}

}  // namespace
