// The two-side merge in one call: drawn sides handed through whole and
// merged as the layout's independent model draws them, drawn scanner pages
// cropped and straightened by the normal analysis and merged, and the
// refusals and failures with the caller's block left in place.
#include "AllocatorHooks.h"
#include "CarrierSides.h"
#include "CropTestSupport.h"
#include "EngineCalls.h"

#include "crop/CdcFront.h"
#include "crop/carrier/CdcsAnalysis.h"
#include "crop/carrier/CdcsMergeTwoSides.h"
#include "crop/records/CdcRecordSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using croptest::MergeModel;
using croptest::Picture;
using croptest::PositionPicture;

// Fill byte for a caller's block, so a test can see whether the call wrote into it.
constexpr uint8_t kTwoSidesUnwritten = 0x5A;
// Preset into every output so a test can tell a value the call wrote, even zero, from an output
// left untouched.
constexpr int32_t kTwoSidesSentinel = 0x7777;

// One call on two sides of one size; both one-shot modes set beforehand.
struct MergeCall {
    // Both sides share one width, height and line step; a test sets b to nullptr to provoke the
    // missing-side refusal.
    const uint8_t* a;
    const uint8_t* b;
    int w, h, bytes, dpi = 150;
    // A bits of 0 lets the depth follow bytes per pixel, so 3 bytes gives 24; a test sets 16 to
    // reach the unsupported-depth refusal.
    int crop = 0, deskew = 0, vertical = 0, disableRecognize = 0, invert = 0, bits = 0;
    int32_t width = kTwoSidesSentinel, height = kTwoSidesSentinel, lineBytes = kTwoSidesSentinel, status = kTwoSidesSentinel;

    // Sets both one-shot modes before the merge and checks afterwards that these two, and the
    // carrier-sheet mode, are all off, whatever the merge returned.
    LF_MSG Call(uint8_t** pDst)
    {
        cdcPageMode(1);
        cdcSwitchBgMode(0);
        const int depth = bits != 0 ? bits : bytes * 8;
        // The line step passed is the unpadded w * bytes, 60 * 3 = 180 here, and the 10, 20, 30
        // near the end match the fill the MergeModel below draws with.
        const LF_MSG msg = m2sMergeTwoSides(
            0, 0, const_cast<uint8_t*>(a), const_cast<uint8_t*>(b), pDst, 1, crop, 0, deskew, 0, 0,
            0, vertical, disableRecognize, invert, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0, depth, w, h, w * bytes, dpi, dpi, 300, 0, 0, 0, 0, 10, 20, 30, &width,
            &height, &lineBytes, &status);
        EXPECT_EQ(cdcGetPageMode(), 0);
        EXPECT_EQ(cdcGetSwitchBgMode(), 0);
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        return msg;
    }
};

// FailingAllocator supplies the LiveBlocks, Allocations and FailAllocation calls the tests use to
// count blocks and fail chosen requests.
class CdcsMergeTwoSides : public FailingAllocator {
protected:
    const Picture a = PositionPicture(60, 40, 3, 0xA1);
    const Picture b = PositionPicture(60, 40, 3, 0xB2);

    // The carrier state is reset on both ends, so sides held by one test never reach the next.
    void SetUp() override
    {
        FailingAllocator::SetUp();
        croptest::ResetEngineRecords();
        LFResetCDCS();
    }
    void TearDown() override
    {
        LFResetCDCS();
        croptest::ResetEngineRecords();
        FailingAllocator::TearDown();
    }

    // Both pictures are 60 x 40 RGB, as MergeCall needs one size for both sides.
    MergeCall Sides() const { return MergeCall{a.px.data(), b.px.data(), a.w, a.h, 3}; }
};

TEST_F(CdcsMergeTwoSides, WholeSidesMergedSideBySideOrStacked)
{
    struct Case {
        const char* name;
        int vertical, invert;
        bool own;
    };
    const Case cases[] = {
        {"side by side, own block", 0, 0, true},
        {"stacked, caller's block", 1, 0, false},
        {"invert without recognition off", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stacked, the front above is turned over (no vertical no-flip asked).
        const bool stacked = c.vertical != 0;
        // Stacking asks for no vertical no-flip, so the model is told to turn the front over
        // whenever the case is stacked.
        const Picture want =
            MergeModel{&a, &b, 0, 0, 0, stacked, stacked, {10, 20, 30}, {10, 20, 30}}.Draw();
        std::vector<uint8_t> block(want.px.size(), kTwoSidesUnwritten);
        // A null dst asks the merge for its own block; a caller's block must be filled in place
        // and its pointer handed back unchanged.
        uint8_t* dst = c.own ? nullptr : block.data();
        MergeCall m = Sides();
        m.vertical = c.vertical;
        m.invert = c.invert;
        ASSERT_EQ(m.Call(&dst), ERR_SUCCESS);
        EXPECT_EQ(m.status, SS_SUCCESS);
        EXPECT_EQ(m.width, want.w);
        EXPECT_EQ(m.height, want.h);
        // Lines are unpadded: side by side the sheet is 120 x 40, so 360 bytes a line; stacked it
        // is 60 x 80, so 180.
        EXPECT_EQ(m.lineBytes, want.w * 3);
        ASSERT_NE(dst, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(dst, dst + want.px.size()), want.px);
        if (c.own)
            FreeMemory(dst);
        else
            EXPECT_EQ(dst, block.data());
        // Resetting inside the loop lets LiveBlocks check, case by case, that only the freed own
        // block was ever live.
        LFResetCDCS();
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

// Two drawn scanner pages, each document slightly turned: both cropped and
// straightened, then placed side by side (or stacked) at their own size.
TEST_F(CdcsMergeTwoSides, ScannedSidesAreCroppedDeskewedAndMerged)
{
    // At 100 dpi the document is 200 x 250 pixels, so side by side the sheet should be about 400 x
    // 250 and stacked about 200 x 500, each within 3 percent.
    constexpr double kDocW = 2.0, kDocH = 2.5;
    constexpr int kDpi = 100;
    const qtxtest::ScannerPage front = croptest::SmallPage(kDocW, kDocH, 1.5, 3, kDpi, 5);
    const qtxtest::ScannerPage rear = croptest::SmallPage(kDocW, kDocH, -1.0, 3, kDpi, 7);
    // The merge takes one width and height for both sides, so the two pages must match.
    ASSERT_EQ(front.image.width, rear.image.width);
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical != 0 ? "stacked" : "side by side");
        MergeCall m{front.image.pixels.data(),
                    rear.image.pixels.data(),
                    front.image.width,
                    front.image.height,
                    3,
                    kDpi};
        m.crop = m.deskew = 1;
        m.vertical = vertical;
        uint8_t* dst = nullptr;
        ASSERT_EQ(m.Call(&dst), ERR_SUCCESS);
        EXPECT_EQ(m.status, SS_SUCCESS);
        const double docW = kDocW * kDpi, docH = kDocH * kDpi;
        const double wantW = vertical != 0 ? docW : 2 * docW;
        const double wantH = vertical != 0 ? 2 * docH : docH;
        EXPECT_NEAR(m.width, wantW, 0.03 * wantW);
        EXPECT_NEAR(m.height, wantH, 0.03 * wantH);
        FreeMemory(dst);
        LFResetCDCS();
    }
}

TEST_F(CdcsMergeTwoSides, RefusalsLeaveTheCallersBlock)
{
    struct Case {
        const char* name;
        bool noB;
        int bits;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {"no side B", true, 0, ERR_BADVALUE, SS_ILLEGALDATA},
        {"16 bits", false, 16, ERR_NOTSUPPORT, SS_BADSCANMODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 120 * 40 * 3 bytes is the side-by-side size of the two 60 x 40 RGB sides.
        std::vector<uint8_t> block(120 * 40 * 3, kTwoSidesUnwritten);
        uint8_t* dst = block.data();
        MergeCall m = Sides();
        if (c.noB)
            m.b = nullptr;
        m.bits = c.bits;
        EXPECT_EQ(m.Call(&dst), c.msg);
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(m.width, 0);
        EXPECT_EQ(m.height, 0);
        EXPECT_EQ(m.lineBytes, 0);
        EXPECT_EQ(dst, block.data());
        EXPECT_EQ(block, std::vector<uint8_t>(block.size(), kTwoSidesUnwritten));
    }
    // Null sides and null outputs together must still give ERR_BADVALUE without touching the
    // outputs, and leave page mode off.
    uint8_t* dst = nullptr;
    EXPECT_EQ(m2sMergeTwoSides(0, 0, nullptr, nullptr, &dst, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 1, 1, 3, 150,
                               150, 300, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              ERR_BADVALUE);
    EXPECT_EQ(cdcGetPageMode(), 0);
}

// Every allocation the call makes, failed in turn: a caller's block is
// never freed nor moved, an own block never left behind.
TEST_F(CdcsMergeTwoSides, AllocationFailuresKeepTheCallersBlock)
{
    // One successful run counts the allocations the merge makes, so the loop can fail each request
    // from 1 to that count in turn.
    uint8_t* probe = nullptr;
    MergeCall first = Sides();
    ASSERT_EQ(first.Call(&probe), ERR_SUCCESS);
    FreeMemory(probe);
    LFResetCDCS();
    const int requests = Allocations();
    ASSERT_GT(requests, 0);
    int failed = 0;
    for (bool own : {false, true}) {
        for (int n = 1; n <= requests; ++n) {
            SCOPED_TRACE(testing::Message()
                         << (own ? "own" : "caller's") << " block, request " << n);
            std::vector<uint8_t> block(120 * 40 * 3, kTwoSidesUnwritten);
            uint8_t* dst = own ? nullptr : block.data();
            FailAllocation(n);
            MergeCall m = Sides();
            const LF_MSG msg = m.Call(&dst);
            // Failing is turned off again before the checks, so the reset and later calls allocate
            // normally.
            FailAllocation(0);
            // A failed request the merge can do without may still end in success, which is
            // accepted as long as an image came back.
            if (msg == ERR_SUCCESS) {
                EXPECT_NE(dst, nullptr);
            } else {
                ++failed;
                // A failed allocation may show as ERR_BADVALUE as well as ERR_LOWMEMORY, depending
                // on where it strikes.
                EXPECT_TRUE(msg == ERR_LOWMEMORY || msg == ERR_BADVALUE) << msg;
                EXPECT_EQ(m.width, 0);
                EXPECT_EQ(dst, own ? nullptr : block.data());
            }
            if (own && dst != nullptr)
                FreeMemory(dst);
            LFResetCDCS();
            EXPECT_EQ(LiveBlocks(), 0u);
        }
    }
    // At least one failure must have reached the caller, or the loop exercised no failure path.
    EXPECT_GT(failed, 0);
}

}  // namespace
