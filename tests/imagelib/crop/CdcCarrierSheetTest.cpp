// Carrier-sheet records: the statics start empty and a held side gives its
// block back when reset.
#include "AllocatorHooks.h"
#include "CropTestSupport.h"
#include "crop/records/CdcCarrierSheet.h"
#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Field by field: the record has padding after nIsReady.
bool IsEmpty(const CSImage& image)
{
    return image.nIsReady == 0 && image.pBlock == nullptr && image.pData == nullptr &&
           image.lWidth == 0 && image.lHeight == 0 && image.lBytesPerLine == 0;
}

template <typename T>
bool AllZero(const T& record)
{
    static const T zero{};
    return std::memcmp(&record, &zero, sizeof(T)) == 0;
}

// Runs before anything in this program touches the carrier-sheet path.
TEST(CdcCarrierSheet, StaticsAreEmptyAtLoad)
{
    EXPECT_EQ(LFIsCarrierSheet(), 0);
    EXPECT_EQ(nUseSheetType, 0);
    EXPECT_EQ(lCSDstWidth, 0);
    EXPECT_EQ(lCSDstHeight, 0);
    EXPECT_TRUE(AllZero(csImageInfo));
    EXPECT_TRUE(IsEmpty(csImageA));
    EXPECT_TRUE(IsEmpty(csImageB));
    EXPECT_TRUE(AllZero(csImageOut));
}

TEST(CdcCarrierSheet, ReportsTheRecognisedType)
{
    csImageInfo.IsCarrierSheet = 17;
    EXPECT_EQ(LFIsCarrierSheet(), 17);
    csImageInfo = CSImageInfo{};
    EXPECT_EQ(LFIsCarrierSheet(), 0);
}

class CdcCarrierSheetReset : public FailingAllocator {};

TEST_F(CdcCarrierSheetReset, FreesTheBlockAndClearsTheRecord)
{
    CSImage image{};
    image.pBlock = static_cast<uint8_t*>(AllocateMemory(nullptr, 64, 0));
    ASSERT_NE(image.pBlock, nullptr);
    image.pData = image.pBlock + 8;
    image.nIsReady = 1;
    image.lWidth = 10;
    image.lHeight = 5;
    image.lBytesPerLine = 12;
    ASSERT_EQ(LiveBlocks(), 1u);
    cdcsResetImage(&image);
    EXPECT_EQ(LiveBlocks(), 0u);
    EXPECT_TRUE(IsEmpty(image));
    // an empty record and no record are both fine
    cdcsResetImage(&image);
    cdcsResetImage(nullptr);
    EXPECT_TRUE(IsEmpty(image));
}

}  // namespace
