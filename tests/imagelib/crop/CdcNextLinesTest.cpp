// The lines a side keeps for its next strip: how many, which ones, and
// nothing in page mode or without memory.
#include "CropTestSupport.h"

#include "AllocatorHooks.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "crop/strip/CdcNextLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The step exceeds the width by 4 bytes, so each line carries padding that Strip also fills.
constexpr int kWidth = 2000;
constexpr int kStep = 2004;

class NextLines : public FailingAllocator {
protected:
    void SetUp() override
    {
        croptest::ResetEngineRecords();
        FailingAllocator::SetUp();
        // Rear side: every kept result lands at index 1, and index 0 (the front) must stay empty.
        in().IsRearSide = 1;
        in().IsPageMode = 0;
    }
    void TearDown() override
    {
        croptest::ResetEngineRecords();
        FailingAllocator::TearDown();
    }
    CDCInputInfo& in() const { return cdcGetRecordSet()->in; }

    // A strip whose every byte of line i is i modulo 251.
    static std::vector<uint8_t> Strip(int lines)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(lines) * kStep);
        for (int y = 0; y < lines; ++y)
            std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(y) * kStep, kStep, y % 251);
        return pixels;
    }
};

TEST_F(NextLines, TailIsAQuarterOfTheWidthInLines)
{
    struct Case {
        int lines, pageMode, kept, firstLine;
    } cases[] = {{300, 0, 300, 0}, {800, 0, 500, 300}, {800, 1, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        in().IsPageMode = c.pageMode;
        const std::vector<uint8_t> strip = Strip(c.lines);
        cdcSetTopExImageNext(&in(), c.lines ? strip.data() : nullptr, kWidth, c.lines, kStep);
        EXPECT_EQ(in().nTopExImageNextLines[1], c.kept) << c.lines << " lines";
        EXPECT_EQ(in().nTopExImageNextLines[0], 0) << "the front keeps its own";
        if (c.kept == 0) {
            EXPECT_EQ(in().pTopExImageNext[1], nullptr);
            continue;
        }
        const uint8_t* kept = in().pTopExImageNext[1];
        ASSERT_NE(kept, nullptr);
        // For 800 lines, the first kept byte is 300 % 251 = 49 and the last is 799 % 251 = 46,
        // which pins both ends of the kept range.
        EXPECT_EQ(kept[0], c.firstLine % 251);
        EXPECT_EQ(kept[static_cast<size_t>(c.kept) * kStep - 1], (c.lines - 1) % 251);
    }
}

TEST_F(NextLines, LinesAfterTheDocumentAreCopiedOrEmptied)
{
    const std::vector<uint8_t> strip = Strip(12);
    // The source starts two lines in, so the ten kept lines hold the values 2 to 11.
    cdcSetTopImageNext(&in(), strip.data() + 2 * kStep, 10, kStep);
    ASSERT_EQ(in().nTopImageNextLines[1], 10);
    EXPECT_EQ(in().pTopImageNext[1][0], 2);
    EXPECT_EQ(in().pTopImageNext[1][10 * kStep - 1], 11);
    // The end-of-page reset passes none.
    cdcSetTopImageNext(&in(), nullptr, 0, kStep);
    EXPECT_EQ(in().nTopImageNextLines[1], 0);
    EXPECT_EQ(in().pTopImageNext[1], nullptr);
    // In page mode, nothing is kept even when lines are given.
    in().IsPageMode = 1;
    cdcSetTopImageNext(&in(), strip.data(), 12, kStep);
    EXPECT_EQ(in().nTopImageNextLines[1], 0);
    EXPECT_EQ(in().pTopImageNext[1], nullptr);
}

TEST_F(NextLines, NoMemoryKeepsNothing)
{
    const std::vector<uint8_t> strip = Strip(300);
    cdcSetTopExImageNext(&in(), strip.data(), kWidth, 300, kStep);
    ASSERT_EQ(in().nTopExImageNextLines[1], 300);
    // The second call fails to allocate, and the 300 lines kept by the first call do not survive
    // it.
    FailAllocation(1);
    cdcSetTopExImageNext(&in(), strip.data(), kWidth, 300, kStep);
    EXPECT_EQ(in().nTopExImageNextLines[1], 0);
    EXPECT_EQ(in().pTopExImageNext[1], nullptr);
    FailAllocation(1);
    cdcSetTopImageNext(&in(), strip.data(), 10, kStep);
    EXPECT_EQ(in().nTopImageNextLines[1], 0);
    EXPECT_EQ(in().pTopImageNext[1], nullptr);
}

}  // namespace
