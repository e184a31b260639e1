// Scan information: the settings a call stores, the background-use rules,
// the carried-line join and the padding colour.
#include "CropTestSupport.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"
#include "crop/records/CdcScanInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace croptest;
using lftest::AllocatorHooks;

namespace {

// Exercises cdcSetScanInfo and cdcSetPaddingInfo against the one shared engine record set,
// resetting the records before and after each test so no state carries between tests. Request and
// Background describe a call and a ready background per side; SetScanInfo passes the set's own bg,
// in and info records, so each test reads the results back from that same set. The carried-line
// tests seed a side's next-strip blocks, call SetScanInfo, and check how the blocks move into
// pTopExImage, counting heap blocks with the allocator hooks. A log fixture checks what the call
// writes to DebugLog.Log.
class CdcScanInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ResetEngineRecords(); }
    void TearDown() override { ResetEngineRecords(); }
};

// Defaults give side 0, luminance use on and a gap of 0.1; each field feeds the cdcSetScanInfo
// argument of the same meaning in SetScanInfo.
struct Request {
    int side = 0;
    int crop = 0, deskew = 0, switchBackground = 0, pageMode = 0;
    int useLum = 1;
    int disableBadPixels = 0, fillBadPixels = 0;
    double gap = 0.1;
};

// Resolutions 300 and 200 and the margins 0.1 to 0.8 are fixed here, which the margins test relies
// on; widthStep is the line step used for any carried-line join.
int SetScanInfo(const Request& r, int widthStep = 8)
{
    CDCRecordSet* set = cdcGetRecordSet();
    return cdcSetScanInfo(r.side, r.crop, r.deskew, r.switchBackground, 0, r.pageMode, r.useLum, 1,
                          0, 0, 0, r.disableBadPixels, r.fillBadPixels, 0, &set->bg, &set->in,
                          &set->info, widthStep, 300, 200, r.gap, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7,
                          0.8);
}

// Edge colours at the middle, left and right of the background; the default is level at 200
// everywhere.
struct Background {
    int32_t middle = 200, left = 200, right = 200;
    bool linePair = false;
};

// Marks the side's background ready so the luminance and switch rules have values to judge; with
// line pairs it also gives the side a two-line block of 32 bytes per line.
void SetBackground(int side, const Background& b)
{
    CDCBackground& bg = cdcGetRecordSet()->bg;
    bg.nIsBgReady[side] = 1;
    bg.backgroundVal[side] = b.middle;
    bg.backgroundValL[side] = b.left;
    bg.backgroundValR[side] = b.right;
    bg.IsLinePair[side] = b.linePair ? 1 : 0;
    if (b.linePair)
        bg.pBgLine[side] = reinterpret_cast<int32_t*>(OwnedLines(2, 32, 0));
}

// Expected stored values after the call: gap, luminance flag, switch flag and fill flag.
struct SettingsCase {
    const char* name;
    Request request;
    Background background;
    double gap;
    int useLum, switchBackground, fillBadPixels;
};

}  // namespace

TEST_F(CdcScanInfoTest, StoresTheRequestWithItsRules)
{
    // Starts from the default Request and applies one change, so each case lists only what
    // differs.
    auto req = [](auto change) {
        Request r;
        change(r);
        return r;
    };
    const Background level;
    // Gap 0.02 is raised to 0.08 while 0.5 stays; an edge 11 away from the middle (189 or 211
    // against 200) turns luminance off while 10 away keeps it, unless line pairs are set; crop
    // with deskew drops the background switch except on line pairs.
    const SettingsCase cases[] = {
        {"gap raised to the floor", req([](Request& r) { r.gap = 0.02; }), level, 0.08, 1, 0, 0},
        {"gap kept", req([](Request& r) { r.gap = 0.5; }), level, 0.5, 1, 0, 0},
        {"page mode: no gap", req([](Request& r) {
             r.gap = 0.5;
             r.pageMode = 1;
         }),
         level, 0.0, 1, 0, 0},
        {"left edge 11 away: no luminance", Request{}, {200, 189, 200}, 0.1, 0, 0, 0},
        {"right edge 11 away: no luminance", Request{}, {200, 200, 211}, 0.1, 0, 0, 0},
        {"edges 10 away: luminance kept", Request{}, {200, 190, 210}, 0.1, 1, 0, 0},
        {"line pairs: edges do not matter", Request{}, {200, 150, 250, true}, 0.1, 1, 0, 0},
        {"crop and deskew: no background switch",
         req([](Request& r) { r.crop = r.deskew = r.switchBackground = 1; }), level, 0.1, 1, 0, 0},
        {"crop and deskew on line pairs: switch kept",
         req([](Request& r) { r.crop = r.deskew = r.switchBackground = 1; }),
         {200, 200, 200, true},
         0.1,
         1,
         1,
         0},
        {"crop alone: switch kept", req([](Request& r) { r.crop = r.switchBackground = 1; }), level,
         0.1, 1, 1, 0},
        {"bad-pixel search off: no filling",
         req([](Request& r) { r.disableBadPixels = r.fillBadPixels = 1; }), level, 0.1, 1, 0, 0},
        {"filling kept", req([](Request& r) { r.fillBadPixels = 1; }), level, 0.1, 1, 0, 1},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides run within one case without a reset between them, so side 1 sees side 0's
        // stored state; the reset only separates cases.
        ResetEngineRecords();
        for (int side : {0, 1}) {
            Request r = c.request;
            r.side = side;
            SetBackground(side, c.background);
            ASSERT_EQ(SetScanInfo(r), CDC_SUCCESS);
            const CDCRecordSet* set = cdcGetRecordSet();
            EXPECT_DOUBLE_EQ(set->in.SzEOPGap, c.gap);
            EXPECT_EQ(set->in.IsPageMode, r.pageMode);
            EXPECT_EQ(set->in.IsRearSide, side);
            EXPECT_EQ(set->bg.DoUseBackgroundLum, c.useLum);
            // Chrominance use stays 1 in every case, whatever the edges or line pairs.
            EXPECT_EQ(set->bg.DoUseBackgroundChr, 1);
            EXPECT_EQ(set->info.DoSwitchBackground, c.switchBackground);
            EXPECT_EQ(set->info.DoFillBadPixels, c.fillBadPixels);
            EXPECT_EQ(set->info.DoCrop, r.crop);
            EXPECT_EQ(set->info.DisableDetectBadPixels, r.disableBadPixels);
        }
    }
}

TEST_F(CdcScanInfoTest, StoresMarginsResolutionsAndTakesTheNewPage)
{
    ASSERT_EQ(SetScanInfo(Request{}), CDC_SUCCESS);
    const CDCRecordSet* set = cdcGetRecordSet();
    // arguments in the order top, bottom, left, right
    EXPECT_EQ(set->info.ExtraCropT, 0.1);
    EXPECT_EQ(set->info.ExtraCropB, 0.2);
    EXPECT_EQ(set->info.ExtraCropL, 0.3);
    EXPECT_EQ(set->info.ExtraCropR, 0.4);
    EXPECT_EQ(set->info.ShadowT, 0.5);
    EXPECT_EQ(set->info.ShadowB, 0.6);
    EXPECT_EQ(set->info.ShadowL, 0.7);
    EXPECT_EQ(set->info.ShadowR, 0.8);
    EXPECT_EQ(set->in.XResolution, 300);
    EXPECT_EQ(set->in.YResolution, 200);
    // The reset leaves both sides pending; the side 0 call takes its own new page and clears only
    // side 0's flag.
    EXPECT_EQ(set->in.nIsNewPage, 1) << "the reset left a new page pending";
    EXPECT_EQ(set->in.nNewPagePending[0], 0);
    EXPECT_EQ(set->in.nNewPagePending[1], 1) << "the other side still pending";
    // Side 0 is no longer pending, so the same call now counts as a continued strip.
    ASSERT_EQ(SetScanInfo(Request{}), CDC_SUCCESS);
    EXPECT_EQ(set->in.nIsNewPage, 0) << "a continued strip";
}

TEST_F(CdcScanInfoTest, CarriedLinesJoinTheTailFirst)
{
    const int step = 6;
    CDCRecordSet* set = cdcGetRecordSet();
    // the last analysis left a 40-line tail, the output call kept 12 lines
    set->in.pTopExImageNext[1] = OwnedLines(40, step, 0);
    set->in.nTopExImageNextLines[1] = 40;
    set->in.nTopExImageNextStep[1] = step;
    set->in.pTopImageNext[1] = OwnedLines(12, step, 100);
    set->in.nTopImageNextLines[1] = 12;
    set->in.nTopImageNextStep[1] = step;
    // Set here so the test can see the successful join clear it.
    set->info.nNeedReset[1] = 1;
    Request r;
    r.side = 1;
    // Installed after the seeded blocks so only allocations made by the call are counted.
    lftest::ScopedAllocatorHooks hooks;  // counts from here on
    ASSERT_EQ(SetScanInfo(r, step), CDC_SUCCESS);
    // 40 tail lines followed by 12 kept lines; nTopImageLines reports only the 12.
    ASSERT_EQ(set->in.nTopExImageLines[1], 52);
    EXPECT_EQ(set->in.nTopImageLines, 12);
    EXPECT_EQ(set->info.nNeedReset[1], 0);
    EXPECT_EQ(set->in.pTopImageNext[1], nullptr);
    EXPECT_EQ(set->in.nTopImageNextLines[1], 0);
    EXPECT_EQ(set->in.pTopExImageNext[1], nullptr);
    EXPECT_EQ(set->in.nTopExImageNextLines[1], 0);
    const uint8_t* joined = set->in.pTopExImage[1];
    for (int line = 0; line < 52; ++line) {
        const uint8_t expected = static_cast<uint8_t>(line < 40 ? line : 100 + line - 40);
        for (int x = 0; x < step; ++x)
            ASSERT_EQ(joined[line * step + x], expected) << "line " << line;
    }
    // the two old blocks (allocated before the hooks) went back to the C heap
    EXPECT_EQ(AllocatorHooks::LiveBlocks(), 1u);
    // One request, the joined block; deleting the input info releases it, dropping the live count
    // to 0.
    EXPECT_EQ(AllocatorHooks::Requests(), 1);
    cdcDeleteInputInfo(&set->in);
    EXPECT_EQ(AllocatorHooks::LiveBlocks(), 0u);
}

TEST_F(CdcScanInfoTest, KeptLinesAloneBecomeTheCarriedBlock)
{
    CDCRecordSet* set = cdcGetRecordSet();
    // With no tail, the kept block's own pointer becomes the carried block.
    uint8_t* kept = OwnedLines(12, 4, 0);
    set->in.pTopImageNext[0] = kept;
    set->in.nTopImageNextLines[0] = 12;
    set->in.nTopImageNextStep[0] = 4;
    ASSERT_EQ(SetScanInfo(Request{}, 4), CDC_SUCCESS);
    EXPECT_EQ(set->in.pTopExImage[0], kept) << "handed over, not copied";
    EXPECT_EQ(set->in.nTopExImageLines[0], 12);
    EXPECT_EQ(set->in.nTopImageLines, 12);

    // a count without a block is dropped
    set->in.nTopImageNextLines[0] = 5;
    ASSERT_EQ(SetScanInfo(Request{}, 4), CDC_SUCCESS);
    EXPECT_EQ(set->in.nTopImageNextLines[0], 0);
    EXPECT_EQ(set->in.nTopImageLines, 0);
    EXPECT_EQ(set->in.pTopExImage[0], nullptr);
}

TEST_F(CdcScanInfoTest, FailedJoinMarksTheSideAndKeepsTheLines)
{
    CDCRecordSet* set = cdcGetRecordSet();
    // Installed before the blocks are made, so the tail and kept blocks are both counted live.
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    uint8_t* tail = OwnedLines(40, 8, 0);
    uint8_t* kept = OwnedLines(12, 8, 100);
    set->in.pTopExImageNext[0] = tail;
    set->in.nTopExImageNextLines[0] = 40;
    set->in.nTopExImageNextStep[0] = 8;
    set->in.pTopImageNext[0] = kept;
    set->in.nTopImageNextLines[0] = 12;
    set->in.nTopImageNextStep[0] = 8;
    AllocatorHooks::FailRequest(1);
    Request r;
    r.crop = 1;
    EXPECT_EQ(SetScanInfo(r), CDC_NO_MEMORY);
    // The failed join marks the side for reset; the kept lines stay in their next slots and the
    // tail already sits in pTopExImage.
    EXPECT_EQ(set->info.nNeedReset[0], 1);
    EXPECT_EQ(set->in.pTopImageNext[0], kept);
    EXPECT_EQ(set->in.nTopImageNextLines[0], 12);
    EXPECT_EQ(set->in.pTopExImage[0], tail) << "the tail moved as before the join";
    EXPECT_EQ(set->in.nTopExImageLines[0], 40);
    EXPECT_EQ(set->info.DoCrop, 1) << "settings stored before the join stay";
    // Exactly the two seeded blocks remain live: the failure neither freed them nor left a partial
    // join behind.
    EXPECT_EQ(AllocatorHooks::LiveBlocks(), 2u);

    // the side's reset then releases both
    cdcResetInfo(0, &set->bg, &set->in, &set->info, &set->doc, &set->out);
    EXPECT_EQ(AllocatorHooks::LiveBlocks(), 0u);
}

TEST_F(CdcScanInfoTest, PaddingColourOnlyWithModeOne)
{
    CDCBackground* bg = cdcGetCDCBackground();
    // Mode 1 stores the colour; a later mode 2 or 0 changes only the mode and keeps red, green and
    // blue from the mode 1 call.
    cdcSetPaddingInfo(bg, 1, 10, 20, 30);
    EXPECT_EQ(bg->DoPadColor, 1);
    cdcSetPaddingInfo(bg, 2, 40, 50, 60);
    EXPECT_EQ(bg->DoPadColor, 2);
    EXPECT_EQ(bg->PaddedColorR, 10);
    EXPECT_EQ(bg->PaddedColorG, 20);
    EXPECT_EQ(bg->PaddedColorB, 30);
    cdcSetPaddingInfo(bg, 0, 70, 80, 90);
    EXPECT_EQ(bg->DoPadColor, 0);
    EXPECT_EQ(bg->PaddedColorR, 10);
}

// Records are reset before the debug folder is torn down.
class CdcScanInfoLog : public DebugFolderTest {
protected:
    void TearDown() override
    {
        ResetEngineRecords();
        DebugFolderTest::TearDown();
    }
};

TEST_F(CdcScanInfoLog, ArgumentsAndResultsAreLoggedByName)
{
    ResetEngineRecords();
    // Level 5 writes the settings lines but not the clean-up messages checked at the end.
    nDebugLevel = 5;  // settings lines, not the clean-ups
    Request r;
    r.side = 1;
    r.gap = 0.02;
    ASSERT_EQ(SetScanInfo(r), CDC_SUCCESS);
    const std::string log = Text("DebugLog.Log");
    // The In lines log the arguments as given: the gap appears as 0.020000 although 0.08 is
    // stored.
    for (const char* line :
         {"cdcSetScanInfo In: IsRearSide=1\n", "cdcSetScanInfo In: DoUseBackgroundLum=1\n",
          "cdcSetScanInfo In: SzEOPGap=0.020000\n", "cdcSetScanInfo In: ShadowR=0.800000\n",
          "cdcSetScanInfo MSGOut: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("\n[CDCInfoSettings:"), std::string::npos) << log.substr(0, 200);
    // Its absence confirms the clean-up messages belong to a level above 5.
    EXPECT_EQ(log.find("cdcDeleteInputInfo: Out"), std::string::npos) << "a deeper level";
}
