// Carrier-sheet side settings: a side held whole and the side's background
// copied into the sheet's state.
#include "AllocatorHooks.h"
#include "CropTestSupport.h"

#include "crop/carrier/CdcsSideSettings.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

namespace {

using croptest::Strip;

// Each test uses one record. TearDown resets it before the allocator fixture's own teardown, so
// any block the record still holds is released first.
class CdcsSetCSImage : public FailingAllocator {
protected:
    void TearDown() override
    {
        cdcsResetImage(&image);
        FailingAllocator::TearDown();
    }
    CSImage image{};
};

TEST_F(CdcsSetCSImage, CopiesEveryRowAndOwnsTheBlock)
{
    // Both pixel sizes are written into the same record, so the 3-byte call must replace the
    // 1-byte block: exactly one block stays live.
    for (int bytes : {1, 3}) {
        SCOPED_TRACE(bytes);
        // Every byte stays distinct and below 256. For example, x=6, y=4, c=2 gives 160 + 30 + 2 =
        // 192.
        const Strip strip(7, 5, bytes, [](int x, int y, int c) {
            return static_cast<uint8_t>(40 * y + 5 * x + c);
        });
        ASSERT_EQ(cdcsSetCSImage(&image, strip.data(), bytes, strip.width, strip.lines, strip.step),
                  CDC_SUCCESS);
        EXPECT_EQ(image.nIsReady, 1);
        // The copy starts at the block's start and keeps the source step, so it is read back with
        // the strip's own step.
        EXPECT_EQ(image.pData, image.pBlock);
        EXPECT_EQ(image.lWidth, 7);
        EXPECT_EQ(image.lHeight, 5);
        EXPECT_EQ(image.lBytesPerLine, strip.step);
        for (int y = 0; y < strip.lines; ++y)
            for (int x = 0; x < strip.width; ++x)
                for (int c = 0; c < bytes; ++c)
                    ASSERT_EQ(image.pData[y * strip.step + x * bytes + c], strip.Pixel(x, y)[c])
                        << x << "," << y;
        // the second call replaced the first side's block
        EXPECT_EQ(LiveBlocks(), 1u);
    }
}

TEST_F(CdcsSetCSImage, RefusedSizesLeaveTheRecordEmpty)
{
    const Strip strip(4, 4, 1, [](int, int, int) { return uint8_t{9}; });
    struct Case {
        int width, height, step, result;
    };
    // A zero width or height gives CDC_NO_OUTPUT_IMAGE; a zero step gives CDC_BAD_PARAMETER.
    for (const Case& k : {Case{0, 4, 8, CDC_NO_OUTPUT_IMAGE}, Case{4, 0, 8, CDC_NO_OUTPUT_IMAGE},
                          Case{4, 4, 0, CDC_BAD_PARAMETER}}) {
        // Each case first loads a valid side. The refused call must then release it, leaving
        // nIsReady 0, pBlock null and no live block.
        ASSERT_EQ(cdcsSetCSImage(&image, strip.data(), 1, 4, 4, strip.step), CDC_SUCCESS);
        EXPECT_EQ(cdcsSetCSImage(&image, strip.data(), 1, k.width, k.height, k.step), k.result);
        EXPECT_EQ(image.nIsReady, 0);
        EXPECT_EQ(image.pBlock, nullptr);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

TEST_F(CdcsSetCSImage, AllocationFailureGivesNoMemoryAndAnEmptyRecord)
{
    const Strip strip(4, 4, 3, [](int, int, int) { return uint8_t{9}; });
    // The first allocation request fails, so the record ends with no data pointer and nothing
    // leaks.
    FailAllocation(1);
    EXPECT_EQ(cdcsSetCSImage(&image, strip.data(), 3, 4, 4, strip.step), CDC_NO_MEMORY);
    EXPECT_EQ(image.nIsReady, 0);
    EXPECT_EQ(image.pBlock, nullptr);
    EXPECT_EQ(image.pData, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST(CdcsGetCSParameters, CopiesTheSelectedSetsSideIntoItsOwnPair)
{
    // The carrier set's sides get background 21 (ready) and 180 (not ready). The normal set gets
    // 99, so a read from the wrong set would show.
    croptest::ResetEngineRecords();
    {
        CdcCarrierSetScope carrier;
        CDCBackground* bg = cdcGetCDCBackground();
        bg->nIsBgReady[0] = 1;
        bg->backgroundVal[0] = 21;
        bg->nIsBgReady[1] = 0;
        bg->backgroundVal[1] = 180;
    }
    // the normal set holds something else and must not be read
    cdcGetCDCBackground()->nIsBgReady[0] = 0;
    cdcGetCDCBackground()->backgroundVal[0] = 99;

    CSImageInfo sheet{};
    // The rear pair is preset to 7 to show that side 0 writes only the front pair.
    sheet.nRearBgReady = 7;
    sheet.nRearBgVal = 7;
    {
        CdcCarrierSetScope carrier;
        cdcsGetCSParameters(0, &sheet);
    }
    EXPECT_EQ(sheet.nFrontBgReady, 1);
    EXPECT_EQ(sheet.nFrontBgVal, 21);
    EXPECT_EQ(sheet.nRearBgReady, 7);
    EXPECT_EQ(sheet.nRearBgVal, 7);
    {
        CdcCarrierSetScope carrier;
        // Side 1 fills the rear pair from the carrier set's side 1 and leaves the front pair from
        // the previous call as it was.
        cdcsGetCSParameters(1, &sheet);
    }
    EXPECT_EQ(sheet.nRearBgReady, 0);
    EXPECT_EQ(sheet.nRearBgVal, 180);
    EXPECT_EQ(sheet.nFrontBgVal, 21);
    // Once the scopes have closed, the carrier-sheet mode reads 0.
    EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
    croptest::ResetEngineRecords();
}

}  // namespace
