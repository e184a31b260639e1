// The front's merged read (m2sCSReadMergedImage) after sheets analysed by
// LFCarrierSheet, with the kept size set from its outputs as the front's
// analysis call does: the merged image in an own or a caller's block, the
// refusals and failures with their codes, the carrier reset after each of
// them, and the normal record set and cleared one-shot modes afterwards.
#include "AllocatorHooks.h"
#include "CarrierSides.h"
#include "CropTestSupport.h"

#include "crop/CdcFront.h"
#include "crop/carrier/CdcsAnalysis.h"
#include "crop/carrier/CdcsMergedRead.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using croptest::MergeModel;
using croptest::Picture;
using croptest::PositionPicture;

constexpr uint8_t kMergedUnwritten = 0x5A;

// One side through LFCarrierSheet with nothing requested but the carrier
// sheet: the side is held whole (merging) or handed through. The outputs
// become the kept size, as the front's analysis call leaves them.
int AnalyseSide(const Picture& p, uint32_t flags, int duplex, int rear)
{
    CSSheetParameters sheet{};
    sheet.nIsDuplex = duplex;
    CDCParameters params{};
    params.nIsFirstDoc = rear == 0 ? 1 : 0;
    params.nFlags = flags;
    params.lResolutionUnit = 300;
    params.nDoSetPaddedColor = 1;
    params.byFillR = 10;
    params.byFillG = 20;
    params.byFillB = 30;
    CDCSideParameters side{};
    side.nIsRearSide = rear;
    int ready = 0, lines = 0, width = 0, height = 0;
    const int result = LFCarrierSheet(&sheet, &params, &side, p.px.data(), p.w, p.h, p.w * p.b, 8,
                                      p.b, 150, 150, &ready, nullptr, &lines, &width, &height);
    lCSDstWidth = width;
    lCSDstHeight = height;
    return result;
}

constexpr uint32_t kMerge = CDC_FLAG_CARRIER_SHEET | CDC_FLAG_MERGE;

class CdcsMergedRead : public FailingAllocator {
protected:
    const Picture front = PositionPicture(100, 50, 3, 0xA1);
    const Picture rear = PositionPicture(80, 40, 3, 0xB2);
    int32_t status = 1;

    void SetUp() override
    {
        FailingAllocator::SetUp();
        croptest::ResetEngineRecords();
        LFResetCDCS();
    }
    void TearDown() override
    {
        LFResetCDCS();
        lCSDstWidth = lCSDstHeight = 0;
        croptest::ResetEngineRecords();
        FailingAllocator::TearDown();
    }

    void AnalysePair()
    {
        ASSERT_EQ(AnalyseSide(front, kMerge, 1, 0), CDC_WAIT_REAR_SIDE);
        ASSERT_EQ(AnalyseSide(rear, kMerge, 1, 1), CDC_SUCCESS);
        ASSERT_EQ(lCSDstWidth, 180);
        ASSERT_EQ(lCSDstHeight, 50);
    }

    // The read with both one-shot modes set beforehand.
    LF_MSG Read(uint8_t** pDst, int bits = 24, bool statusOut = true)
    {
        cdcPageMode(1);
        cdcSwitchBgMode(1);
        const LF_MSG msg = m2sCSReadMergedImage(pDst, bits, statusOut ? &status : nullptr);
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        return msg;
    }

    // The whole carrier state was reset: nothing held, the sheet forgotten.
    void ExpectCarrierReset() const
    {
        EXPECT_EQ(csImageA.pBlock, nullptr);
        EXPECT_EQ(csImageB.pBlock, nullptr);
        EXPECT_EQ(csImageInfo.lBytesPerPixel, 0);
        EXPECT_EQ(csImageOut.nWidth, 0);
    }

    Picture Expected() const
    {
        return MergeModel{&front, &rear, 0, 0, 0, false, false, {10, 20, 30}, {10, 20, 30}}.Draw();
    }
};

TEST_F(CdcsMergedRead, OwnBlockHoldsTheMergedSheet)
{
    AnalysePair();
    uint8_t* dst = nullptr;
    ASSERT_EQ(Read(&dst), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    ASSERT_NE(dst, nullptr);
    const Picture want = Expected();
    EXPECT_EQ(std::memcmp(dst, want.px.data(), want.px.size()), 0);
    EXPECT_EQ(lCSDstWidth, 0) << "the kept size is spent";
    EXPECT_EQ(lCSDstHeight, 0);
    EXPECT_EQ(cdcGetPageMode(), 0);
    EXPECT_EQ(cdcGetSwitchBgMode(), 0);
    EXPECT_EQ(LiveBlocks(), 1u) << "only the caller's image is left";
    FreeMemory(dst);
}

TEST_F(CdcsMergedRead, GreyCallerBlockHoldsTheMergedSheet)
{
    const Picture greyFront = PositionPicture(12, 5, 1, 0);
    const Picture greyRear = PositionPicture(7, 9, 1, 100);
    ASSERT_EQ(AnalyseSide(greyFront, kMerge, 1, 0), CDC_WAIT_REAR_SIDE);
    ASSERT_EQ(AnalyseSide(greyRear, kMerge, 1, 1), CDC_SUCCESS);
    std::vector<uint8_t> block(static_cast<size_t>(lCSDstWidth) * lCSDstHeight, kMergedUnwritten);
    uint8_t* dst = block.data();
    ASSERT_EQ(Read(&dst, 8), ERR_SUCCESS);
    EXPECT_EQ(dst, block.data());
    const Picture want =
        MergeModel{&greyFront, &greyRear, 0, 0, 0, false, false, {10}, {10}}.Draw();
    EXPECT_EQ(block, want.px);
}

// A sheet analysed without merging keeps its size, but the merged read
// finds nothing to merge: -6 inside, and the carrier state is reset.
TEST_F(CdcsMergedRead, UnmergedSheetIsAWrongSequence)
{
    ASSERT_EQ(AnalyseSide(front, CDC_FLAG_CARRIER_SHEET, 0, 0), CDC_SUCCESS);
    ASSERT_EQ(lCSDstWidth, 100);
    uint8_t* dst = nullptr;
    EXPECT_EQ(Read(&dst), ERR_UNKNOWN);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(dst, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u) << "the own block is freed";
    EXPECT_EQ(lCSDstWidth, 100) << "kept";
    ExpectCarrierReset();
}

// A side missing when the merged size was already reported: no image, in
// an own block (freed) and in a caller's (untouched) alike.
TEST_F(CdcsMergedRead, MissingSideFailsWhoeverOwnsTheBlock)
{
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own block" : "caller's block");
        AnalysePair();
        cdcsResetImage(&csImageB);
        std::vector<uint8_t> block(static_cast<size_t>(180 * 3) * 50, kMergedUnwritten);
        uint8_t* dst = own ? nullptr : block.data();
        EXPECT_EQ(Read(&dst), ERR_ILLEGALDATA);
        EXPECT_EQ(status, SS_PROCESSFAIL);
        EXPECT_EQ(dst, own ? nullptr : block.data());
        EXPECT_EQ(block, std::vector<uint8_t>(block.size(), kMergedUnwritten));
        EXPECT_EQ(lCSDstWidth, 0);
        EXPECT_EQ(lCSDstHeight, 0);
        EXPECT_EQ(LiveBlocks(), 0u);
        ExpectCarrierReset();
    }
}

TEST_F(CdcsMergedRead, RefusedCallsResetTheCarrierState)
{
    struct Case {
        const char* name;
        bool size, pDst, statusOut;
        int bits;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {"no pStatus", true, true, false, 24, ERR_BADVALUE, 1},
        {"no kept size", false, true, true, 24, ERR_UNKNOWN, SS_PROCESSFAIL},
        {"no pDst", true, false, true, 24, ERR_BADVALUE, SS_BADNIDATA},
        {"16 bits", true, true, true, 16, ERR_NOTSUPPORT, SS_BADSCANMODE},
        // Grey lines are too short for RGB sides: refused by the drawing.
        {"8 bits on RGB sides", true, true, true, 8, ERR_BADVALUE, SS_ILLEGALDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysePair();
        if (!c.size)
            lCSDstWidth = 0;
        status = 1;
        uint8_t* dst = nullptr;
        EXPECT_EQ(Read(c.pDst ? &dst : nullptr, c.bits, c.statusOut), c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(dst, nullptr);
        EXPECT_EQ(LiveBlocks(), 0u);
        ExpectCarrierReset();
    }
}

TEST_F(CdcsMergedRead, FailedAllocationLeavesNothingBehind)
{
    AnalysePair();
    FailAllocation(1);
    uint8_t* dst = nullptr;
    EXPECT_EQ(Read(&dst), ERR_LOWMEMORY);
    EXPECT_EQ(status, SS_LOWMEMORY);
    EXPECT_EQ(dst, nullptr);
    EXPECT_EQ(lCSDstWidth, 180) << "kept";
    EXPECT_EQ(LiveBlocks(), 0u);
    ExpectCarrierReset();
}

}  // namespace
