// The engine's records: orientation reduction, the allocation entry, the
// two record sets, the per-call clean-ups and the reset of a side.
#include "CropTestSupport.h"

#include "AllocatorHooks.h"
#include "crop/output/CdcOrientation.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"
#include "crop/records/CdcScanInfo.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace croptest;
using lftest::AllocatorHooks;

// Exercises the engine's record layer directly: orientation reduction, the size limit of the
// allocation wrapper, the two global record sets switched by cdcSetCarrierSheetMode,
// cdcSetCSTerminateState, the clean-ups cdcDeleteCDCInfo and cdcDeleteOutputInfo, and cdcResetInfo
// for one side. The helper Analyse stands in for an analysis step: it writes background levels, a
// carried block and scan info into whichever set is selected. Later checks can then tell which set
// and which side a call touched. The selected set is global, so the fixture resets the records
// before and after each test.
TEST(CdcOrientation, ReducesToTheQuarterTurnOfItsSector)
{
    // Extremes by hand: INT32_MIN is 232 modulo 360, INT32_MAX 127.
    const struct {
        // Each angle goes to the nearest quarter turn, and 45, 135, 225 and 315 go to the next
        // one. Negatives are taken modulo 360 first: -46 becomes 314 and gives 270, while -45
        // becomes 315 and gives 0. Likewise -500 becomes 220 and gives 180.
        int32_t degrees, expected;
    } cases[] = {{0, 0},     {44, 0},    {45, 90},         {46, 90},       {134, 90},
                 {135, 180}, {224, 180}, {225, 270},       {314, 270},     {315, 0},
                 {359, 0},   {360, 0},   {-90, 270},       {450, 90},      {-500, 180},
                 {-45, 0},   {-46, 270}, {INT32_MIN, 270}, {INT32_MAX, 90}};
    for (const auto& c : cases)
        EXPECT_EQ(cdcReduceOrientation(c.degrees), c.expected) << c.degrees;
}

TEST(CdcAllocateRetry, SizesBeyondTheAllocatorAreRefusedUnasked)
{
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    // lines x line step of a strip that does not fit 32 bits
    const uint64_t huge = uint64_t{70000} * uint64_t{70000};
    // Both sizes exceed 32 bits: 70000 x 70000 = 4.9e9, and 2^32. Requests() staying 0 shows both
    // refusals happen before the allocator is called.
    EXPECT_EQ(cdcAllocateRetry(nullptr, huge), nullptr);
    EXPECT_EQ(cdcAllocateRetry(nullptr, uint64_t{1} << 32), nullptr);
    EXPECT_EQ(AllocatorHooks::Requests(), 0) << "refused before the allocator";

    void* block = cdcAllocateRetry(nullptr, 64);
    ASSERT_NE(block, nullptr);
    // A refused grow returns null and leaves the old block live, so the caller must still free it.
    void* grown = cdcAllocateRetry(block, huge);
    EXPECT_EQ(grown, nullptr);
    EXPECT_EQ(AllocatorHooks::LiveBlocks(), 1u) << "the old block stays the caller's";
    FreeMemory(block);
}

class CdcRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetEngineRecords(); }
    void TearDown() override { ResetEngineRecords(); }
};

// One analysis step's worth of state in the selected set.
void Analyse(int side, int32_t level)
{
    CDCRecordSet* set = cdcGetRecordSet();
    // The same level goes into the background values, nFrontRequestHeight and nFrontOutWidth, so a
    // later read shows which set kept which level.
    set->bg.nIsBgReady[side] = 1;
    set->bg.backgroundVal[side] = level;
    set->bg.backgroundValL[side] = level;
    set->bg.backgroundValR[side] = level;
    // A 4-line, 8-byte-step next block. cdcSetScanInfo makes it the current pTopExImage with 4
    // lines, which the checks after switching back rely on.
    set->in.pTopExImageNext[side] = OwnedLines(4, 8, 1);
    set->in.nTopExImageNextLines[side] = 4;
    set->in.nTopExImageNextStep[side] = 8;
    ASSERT_EQ(cdcSetScanInfo(side, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, &set->bg, &set->in,
                             &set->info, 8, 300, 300, 0.1, 0, 0, 0, 0, 0, 0, 0, 0),
              CDC_SUCCESS);
    set->info.nFrontRequestHeight = level;
    set->out.nFrontOutWidth = level;
}

TEST_F(CdcRecordsTest, EachRecordSetSurvivesTheOthersUse)
{
    cdcSetCarrierSheetMode(0);
    Analyse(0, 180);
    CDCRecordSet* normal = cdcGetRecordSet();
    const uint8_t* normalCarried = normal->in.pTopExImage[0];

    cdcSetCarrierSheetMode(7);  // any non-zero value selects the carrier set
    EXPECT_EQ(cdcGetCarrierSheetMode(), 1);
    CDCRecordSet* carrier = cdcGetRecordSet();
    ASSERT_NE(carrier, normal);
    EXPECT_EQ(cdcGetCDCBackground(), &carrier->bg);
    EXPECT_EQ(cdcGetCDCInputInfo(), &carrier->in);
    EXPECT_EQ(cdcGetCDCInfo(), &carrier->info);
    EXPECT_EQ(cdcGetCDCDocInfo(), &carrier->doc);
    EXPECT_EQ(cdcGetCDCOutputInfo(), &carrier->out);
    EXPECT_EQ(carrier->bg.nIsBgReady[0], 0) << "the carrier set has learnt nothing";
    // The carrier's side 1 is reset before Analyse writes 20 into its side 0. None of this may
    // reach the normal set's 180 values checked below.
    cdcResetInfo(1, &carrier->bg, &carrier->in, &carrier->info, &carrier->doc, &carrier->out);
    Analyse(0, 20);

    cdcSetCarrierSheetMode(0);
    EXPECT_EQ(cdcGetRecordSet(), normal);
    EXPECT_EQ(normal->bg.backgroundVal[0], 180);
    EXPECT_EQ(normal->info.nFrontRequestHeight, 180);
    EXPECT_EQ(normal->out.nFrontOutWidth, 180);
    EXPECT_EQ(normal->in.pTopExImage[0], normalCarried);
    EXPECT_EQ(normal->in.nTopExImageLines[0], 4);

    // and the reverse: work on the normal set leaves the carrier's state
    cdcResetInfo(0, &normal->bg, &normal->in, &normal->info, &normal->doc, &normal->out);
    // The carrier's 20 and its 4 carried lines must survive the normal set's front reset.
    EXPECT_EQ(carrier->bg.backgroundVal[0], 20);
    EXPECT_EQ(carrier->info.nFrontRequestHeight, 20);
    EXPECT_EQ(carrier->in.nTopExImageLines[0], 4);
}

TEST_F(CdcRecordsTest, FrontResetRestoresTheDefaultsAndTheFrontsState)
{
    CDCRecordSet* set = cdcGetRecordSet();
    // Non-default values on both sides, so the tests below can see which side each reset restores.
    for (int side : {0, 1}) {
        set->bg.DoDetectHorizontal[side] = 0;
        set->bg.BackgroundLumDiff[side] = 33;
        set->bg.BackgroundLumVDiff[side] = 34;
        set->bg.BackgroundChrDiff[side] = 35;
        set->bg.nIsBgReady[side] = 1;
        set->info.nNeedReset[side] = 1;
        set->info.dAngleLast[side] = 1.5;
        set->in.nNewPagePending[side] = 0;
    }
    set->info.nLastSideRear = 0;
    set->info.nCSTerminateState = 0;
    set->info.nHasFrontAngle = 1;

    // A side-1 reset restores only side 1: BackgroundLumDiff[1] returns to 20 while side 0 keeps
    // 33. The set-wide nLastSideRear, nCSTerminateState and nHasFrontAngle are also untouched.
    cdcResetInfo(1, &set->bg, &set->in, &set->info, &set->doc, &set->out);
    EXPECT_EQ(set->bg.BackgroundLumDiff[1], 20);
    EXPECT_EQ(set->bg.BackgroundLumDiff[0], 33) << "the other side is left alone";
    EXPECT_EQ(set->info.nLastSideRear, 0) << "only a front reset restores these";
    EXPECT_EQ(set->info.nCSTerminateState, 0);
    EXPECT_EQ(set->info.nHasFrontAngle, 1);

    // A side-0 reset restores side 0's defaults: detection on, differences 20, 20 and 15, no
    // background, no reset pending and angle 0. It also restores the set-wide nIsNewPage,
    // nLastSideRear, nCSTerminateState and nHasFrontAngle.
    cdcResetInfo(0, &set->bg, &set->in, &set->info, &set->doc, &set->out);
    EXPECT_EQ(set->bg.DoDetectHorizontal[0], 1);
    EXPECT_EQ(set->bg.BackgroundLumDiff[0], 20);
    EXPECT_EQ(set->bg.BackgroundLumVDiff[0], 20);
    EXPECT_EQ(set->bg.BackgroundChrDiff[0], 15);
    EXPECT_EQ(set->bg.nIsBgReady[0], 0);
    EXPECT_EQ(set->info.nNeedReset[0], 0);
    EXPECT_EQ(set->info.dAngleLast[0], 0.0);
    EXPECT_EQ(set->in.nNewPagePending[0], 1);
    EXPECT_EQ(set->in.nIsNewPage, 1);
    EXPECT_EQ(set->info.nLastSideRear, 1);
    EXPECT_EQ(set->info.nCSTerminateState, 1);
    EXPECT_EQ(set->info.nHasFrontAngle, 0);
}

TEST_F(CdcRecordsTest, TerminateStateChangesOnlyWithAReferFrontFlag)
{
    CDCInfo* info = cdcGetCDCInfo();
    // The default after a reset is 1. Setting 0 without either refer-front flag leaves it at 1.
    ASSERT_EQ(info->nCSTerminateState, 1);
    cdcSetCSTerminateState(0);
    EXPECT_EQ(info->nCSTerminateState, 1);
    info->DoCropReferFront = 1;
    cdcSetCSTerminateState(0);
    EXPECT_EQ(info->nCSTerminateState, 0);
    info->DoCropReferFront = 0;
    // DoDeskewReferFront alone is enough to allow the change, just as DoCropReferFront was above.
    info->DoDeskewReferFront = 1;
    cdcSetCSTerminateState(1);
    EXPECT_EQ(info->nCSTerminateState, 1);

    // it acts on the selected set only
    cdcSetCarrierSheetMode(1);
    cdcGetCDCInfo()->DoCropReferFront = 1;
    cdcSetCSTerminateState(0);
    EXPECT_EQ(cdcGetCDCInfo()->nCSTerminateState, 0);
    // info still points at the normal set, which keeps its 1 while the carrier set's value becomes
    // 0.
    EXPECT_EQ(info->nCSTerminateState, 1);
}

TEST_F(CdcRecordsTest, CleanUpsKeepWhatSurvivesAStrip)
{
    CDCRecordSet* set = cdcGetRecordSet();
    CDCInfo& info = set->info;
    // Per-strip fields are cleared or set to neutral values: scales 1, document positions -1, gaps
    // 0. The front-referring fields and nNeedReset keep their values, since they must outlast a
    // strip.
    info.DoCrop = info.DoErodeDarkBorder = 1;
    info.fScaleX = info.fScaleY = 3.0f;
    info.SampleWidth = info.nSmpOriginLine = 9;
    info.nBorderPos_B_Y = info.nSidePosBottom_R_Y = 9;
    info.nDocPos_Top = info.nDocPos_Bottom = 9;
    info.dBottomGap = info.ShadowB = info.ExtraCropT = 0.5;
    info.nFrontRequestHeight = info.nCSFrontRequestLines = 7;
    info.nFrontBorderPos[3] = info.nCSFront_B_Y = 7;
    info.dFrontBottomGap = info.dCSFrontOffset = 0.7;
    info.nNeedReset[1] = 1;
    cdcDeleteCDCInfo(&info);
    EXPECT_EQ(info.DoCrop, 0);
    EXPECT_EQ(info.DoErodeDarkBorder, 0);
    EXPECT_EQ(info.fScaleX, 1.0f);
    EXPECT_EQ(info.fScaleY, 1.0f);
    EXPECT_EQ(info.SampleWidth, 0);
    EXPECT_EQ(info.nSmpOriginLine, 0);
    EXPECT_EQ(info.nBorderPos_B_Y, 0);
    EXPECT_EQ(info.nSidePosBottom_R_Y, 0);
    EXPECT_EQ(info.nDocPos_Top, -1);
    EXPECT_EQ(info.nDocPos_Bottom, -1);
    EXPECT_EQ(info.dBottomGap, 0.0);
    EXPECT_EQ(info.ShadowB, 0.0);
    EXPECT_EQ(info.ExtraCropT, 0.0);
    EXPECT_EQ(info.nFrontRequestHeight, 7);
    EXPECT_EQ(info.nCSFrontRequestLines, 7);
    EXPECT_EQ(info.nFrontBorderPos[3], 7);
    EXPECT_EQ(info.nCSFront_B_Y, 7);
    EXPECT_EQ(info.dFrontBottomGap, 0.7);
    EXPECT_EQ(info.dCSFrontOffset, 0.7);
    EXPECT_EQ(info.nNeedReset[1], 1);

    CDCOutputInfo& out = set->out;
    // Output fields go to 0, but the front's upright flags and output sizes, normal and carrier
    // sheet alike, keep their values for the rear.
    out.nOutRotation = 90;
    out.OutWidth = out.OutHeight = out.CropPosX_End = 5;
    out.dOutAngle[1] = 2.0;
    out.nFrontUpright = out.nCSFrontUpright = 1;
    out.nFrontOutWidth = out.nCSFrontOutHeight = 6;
    cdcDeleteOutputInfo(&out);
    EXPECT_EQ(out.nOutRotation, 0);
    EXPECT_EQ(out.OutWidth, 0);
    EXPECT_EQ(out.OutHeight, 0);
    EXPECT_EQ(out.CropPosX_End, 0);
    EXPECT_EQ(out.dOutAngle[1], 0.0);
    EXPECT_EQ(out.nFrontUpright, 1);
    EXPECT_EQ(out.nCSFrontUpright, 1);
    EXPECT_EQ(out.nFrontOutWidth, 6);
    EXPECT_EQ(out.nCSFrontOutHeight, 6);
}

TEST_F(CdcRecordsTest, ResettingBothSidesReleasesEveryOwnedBlock)
{
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    CDCRecordSet* set = cdcGetRecordSet();
    // A rear strip analysed (its carried block current), blocks on both sides.
    for (int side : {0, 1}) {
        // pBgLineCopy points 4 ints into pBgLine's block, so it owns nothing. Likewise
        // pBadPixelMap and pEdgeOrigin below point inside blocks they do not own.
        set->bg.pBgLine[side] = reinterpret_cast<int32_t*>(OwnedLines(2, 16, 0));
        set->bg.pBgLineCopy[side] = set->bg.pBgLine[side] + 4;
        set->in.pTopImageNext[side] = OwnedLines(3, 8, 0);
        set->in.nTopImageNextLines[side] = 3;
        set->in.nTopImageNextStep[side] = 8;
    }
    set->in.pTopExImageNext[1] = OwnedLines(5, 8, 0);
    set->in.nTopExImageNextLines[1] = 5;
    set->in.nTopExImageNextStep[1] = 8;
    // The rear scan info makes pTopExImageNext[1] current, so fresh next blocks are then planted
    // on both sides.
    ASSERT_EQ(cdcSetScanInfo(1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &set->bg, &set->in,
                             &set->info, 8, 300, 300, 0.1, 0, 0, 0, 0, 0, 0, 0, 0),
              CDC_SUCCESS);
    ASSERT_NE(set->in.pTopExImage[1], nullptr);
    set->in.pTopExImageNext[1] = OwnedLines(2, 8, 0);
    set->in.nTopExImageNextLines[1] = 2;
    set->in.pTopExImageNext[0] = OwnedLines(2, 8, 0);
    set->in.nTopExImageNextLines[0] = 2;
    set->in.pBadPixelBlock = OwnedLines(1, 64, 0);
    set->in.pBadPixelMap = set->in.pBadPixelBlock + 8;
    set->info.pnSmpLineBg = reinterpret_cast<int32_t*>(OwnedLines(1, 32, 0));
    set->info.pnSmpLineComBg = reinterpret_cast<int32_t*>(OwnedLines(1, 32, 0));
    set->info.pSmpImage = OwnedLines(4, 8, 0);
    set->info.pEdgeBlock = OwnedLines(4, 40, 0);
    set->info.pEdgeOrigin = set->info.pEdgeBlock + 16;
    ASSERT_EQ(AllocatorHooks::LiveBlocks(), 11u);  // the rear tail and kept lines joined

    // Resetting both sides must release every owned block and also null the interior pointers, so
    // none is left pointing into freed memory.
    for (int side : {0, 1})
        cdcResetInfo(side, &set->bg, &set->in, &set->info, &set->doc, &set->out);
    EXPECT_EQ(AllocatorHooks::LiveBlocks(), 0u);
    for (int side : {0, 1}) {
        EXPECT_EQ(set->bg.pBgLine[side], nullptr);
        EXPECT_EQ(set->bg.pBgLineCopy[side], nullptr);
        EXPECT_EQ(set->in.pTopImageNext[side], nullptr);
        EXPECT_EQ(set->in.pTopExImage[side], nullptr);
        EXPECT_EQ(set->in.pTopExImageNext[side], nullptr);
    }
    EXPECT_EQ(set->in.pBadPixelMap, nullptr);
    EXPECT_EQ(set->info.pEdgeOrigin, nullptr);
}
