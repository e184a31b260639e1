// The result lists: empty at load, the accessors, the comparators and the
// release helpers, with the allocator hooks counting the blocks.
#include "AllocatorHooks.h"
#include "DebugFixture.h"

#include "multicrop/MultiCrop.h"
#include "multicrop/prepare/McdPreparation.h"
#include "multicrop/records/McdCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Allocates count zero-filled elements through the hooked allocator. The byte count is narrowed to
// 32 bits, so count times sizeof(T) must fit in uint32_t. The zero fill matters below: pointer
// slots of a Block<uint8_t*> start out NULL.
template <typename T>
T* Block(size_t count)
{
    return static_cast<T*>(
        AllocateMemory(nullptr, static_cast<uint32_t>(count * sizeof(T)), LF_ALLOC_ZEROFILL));
}

// A fresh list released twice: both times 0 and the pointer NULL.
template <typename T>
void ExpectReleased(int32_t (*release)(T**), const char* name)
{
    // Three elements give the helper a real block to free. The second pass of the loop checks that
    // a pointer already set to NULL is accepted and still returns 0.
    T* p = Block<T>(3);
    ASSERT_NE(p, nullptr) << name;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(release(&p), 0) << name;
        EXPECT_EQ(p, nullptr) << name;
    }
}

// Copies the float's bytes unchanged, so the comparison sees the sign of zero and NaN payloads.
// Plain float == would call -0.0f equal to 0.0f and no NaN equal to itself.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

// Holds only while no earlier test leaves these globals set; the tests below put back what they
// change.
TEST(McdResults, ListsAreEmptyAtLoad)
{
    EXPECT_EQ(MCD_pOutImage, nullptr);
    EXPECT_EQ(MCD_pOutWidth, nullptr);
    EXPECT_EQ(MCD_pOutHeight, nullptr);
    EXPECT_EQ(MCD_pAngle, nullptr);
    EXPECT_EQ(MCD_OutNumber, 0);
    EXPECT_EQ(MCD_SerialNumber, 0);
}

TEST_F(FailingAllocator, EachReleaseHelperClearsItsPointerAndIsHarmlessTwice)
{
    ExpectReleased(MCDFreeMemoryDouble, "Double");
    ExpectReleased(MCDFreeMemoryUnsignedChar, "UnsignedChar");
    ExpectReleased(MCDFreeMemoryFloat, "Float");
    ExpectReleased(MCDFreeMemoryLong, "Long");
    ExpectReleased(MCDFreeMemoryUnsignedLong, "UnsignedLong");
    ExpectReleased(MCDFreeMemoryInt, "Int");
    ExpectReleased(MCDFreeMemoryUnsignedInt, "UnsignedInt");
    // LiveBlocks counts the allocator hooks' outstanding blocks, so 0 shows every helper freed its
    // block.
    EXPECT_EQ(LiveBlocks(), 0u);

    // A list of two images. Each loop pass expects the whole list and both images freed; the
    // second pass sees a NULL list.
    uint8_t** list = Block<uint8_t*>(2);
    list[0] = Block<uint8_t>(5);
    list[1] = Block<uint8_t>(5);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(MCDFreeMemoryUnsignedChar2D(&list, 2), 0);
        EXPECT_EQ(list, nullptr);
    }
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(FailingAllocator, TwoDimensionalReleaseTakesWhatIsLeft)
{
    // A count of 0 releases only the list.
    uint8_t** list = Block<uint8_t*>(3);
    uint8_t* images[3];
    for (int i = 0; i < 3; ++i)
        list[i] = images[i] = Block<uint8_t>(10);
    // With a count of 0 only the list block goes, so the three images stay live and are freed by
    // hand.
    EXPECT_EQ(MCDFreeMemoryUnsignedChar2D(&list, 0), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(LiveBlocks(), 3u);
    for (uint8_t* image : images)
        FreeMemory(image);

    // The first two were handed out: their slots hold NULL, and the images
    // are the caller's now.
    list = Block<uint8_t*>(4);
    // These two are never stored in the list, so slots 0 and 1 keep the NULL from the zero fill.
    // The release frees slots 2 and 3 and the list, which leaves exactly these two live.
    uint8_t* handedOut[2] = {Block<uint8_t>(10), Block<uint8_t>(10)};
    list[2] = Block<uint8_t>(10);
    list[3] = Block<uint8_t>(10);
    EXPECT_EQ(MCDFreeMemoryUnsignedChar2D(&list, 4), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(LiveBlocks(), 2u);
    FreeMemory(handedOut[0]);
    FreeMemory(handedOut[1]);
    EXPECT_EQ(LiveBlocks(), 0u);

    // A NULL list: nothing happens.
    EXPECT_EQ(MCDFreeMemoryUnsignedChar2D(&list, 5), 0);
}

TEST(McdResults, ComparatorsSortAscending)
{
    std::vector<double> values = {3.5, -1.0, 2.0, -1.0, 1e300, -0.0, 0.0};
    // qsort needs an int, so the comparator's result is converted. The data holds a duplicate -1.0
    // and both -0.0 and 0.0, which compare equal.
    std::qsort(values.data(), values.size(), sizeof(double), [](const void* a, const void* b) {
        return static_cast<int>(MCDcompare_double(a, b));
    });
    EXPECT_EQ(values.front(), -1.0);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    const double one = 1.0, two = 2.0, nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(MCDcompare_double(&one, &two), -1);
    EXPECT_EQ(MCDcompare_double(&two, &one), 1);
    EXPECT_EQ(MCDcompare_double(&two, &two), 0);
    EXPECT_EQ(MCDcompare_double(&nan, &one), 0);
    EXPECT_EQ(MCDcompare_double(&inf, &inf), 0);  // inf - inf is not a number

    struct IntCase {
        int32_t a, b, result;
    };
    const IntCase ints[] = {{1, 2, -1},
                            {2, 1, 1},
                            {7, 7, 0},
                            // Far apart: a 32-bit difference would wrap.
                            {INT32_MAX, -1, 1},
                            {INT32_MIN, 1, -1},
                            {INT32_MIN, INT32_MAX, -1}};
    for (const IntCase& c : ints)
        EXPECT_EQ(MCDcompare_int(&c.a, &c.b), c.result) << c.a << " vs " << c.b;
}

TEST(McdResults, AngleIsCopiedBitForBit)
{
    float angles[3] = {-0.0f, 12.5f, 0.0f};
    uint32_t payload = 0x7FC12345u;  // a NaN with a payload
    std::memcpy(&angles[2], &payload, sizeof payload);
    // The global is saved and restored so that no later test sees a pointer into this stack array.
    float* const saved = MCD_pAngle;
    MCD_pAngle = angles;
    for (int i = 0; i < 3; ++i) {
        // Preset to 99 so that a call which writes nothing fails the bit comparison.
        float out = 99.0f;
        EXPECT_EQ(MCDGetOutputAngle(&out, i), 0);
        EXPECT_EQ(Bits(out), Bits(angles[i])) << i;
    }
    MCD_pAngle = saved;
}

class McdOutputImage : public DebugFolderTest {};

TEST_F(McdOutputImage, StoresTheEntryAndLogsUnderTheGreyUnit)
{
    // Level 1 makes the call log into the fixture's folder; Text reads that log back below.
    nDebugLevel = 1;
    uint8_t a[4] = {}, b[4] = {};
    uint8_t* images[2] = {a, b};
    uint32_t widths[2] = {10, 20}, heights[2] = {30, 40};
    MCD_pOutImage = images;
    MCD_pOutWidth = widths;
    MCD_pOutHeight = heights;
    uint8_t* image = nullptr;
    uint32_t w = 0, h = 0;
    // Index 1 picks the second entry of each of the three lists.
    EXPECT_EQ(MCDGetOutputImage(&image, &w, &h, 1), 0);
    EXPECT_EQ(image, b);
    EXPECT_EQ(w, 20u);
    EXPECT_EQ(h, 40u);
    EXPECT_EQ(images[1], b);  // the slot keeps its image
    // The globals are cleared so they do not point at stack arrays once this test ends.
    MCD_pOutImage = nullptr;
    MCD_pOutWidth = MCD_pOutHeight = nullptr;

    const std::string log = Text("DebugLog.Log");
    // Both the entry line and the exit line of the call must carry the MCDRGBToGray tag.
    EXPECT_NE(log.find("\t\n=>In MCDGetOutputImage <MCDGetOutputImage> \n[MCDRGBToGray:"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\t\n<=Out MCDGetOutputImage <MCDGetOutputImage> \n[MCDRGBToGray:"),
              std::string::npos)
        << log;
}
