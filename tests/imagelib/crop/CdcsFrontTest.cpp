// The carrier-sheet front: the stored sheet type, the flag word and result
// table of the analysis call, its refusals, and the output call for one
// side on sides analysed through the front itself (drawn pictures with
// nothing asked but the carrier sheet, held whole or handed through).
#include "AllocatorHooks.h"
#include "CarrierSheet.h"
#include "CarrierSides.h"
#include "CropTestSupport.h"

#include "crop/CdcFront.h"
#include "crop/carrier/CdcsAnalysis.h"
#include "crop/carrier/CdcsFront.h"
#include "crop/carrier/CdcsFrontRequest.h"
#include "crop/carrier/CdcsMergedRead.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRequest.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using croptest::Picture;
using croptest::PositionPicture;

// kFrontUnwritten fills a caller's block so that any write to it shows. kSentinel marks outputs
// the call must leave alone.
constexpr uint8_t kFrontUnwritten = 0x5A;
constexpr int32_t kSentinel = 0x7777;

TEST(CdcsFrontSheetType, StoresTypesBelow32)
{
    struct Case {
        int set;
        unsigned type;
        int stored;
    };
    // With set 1, types 0 to 31 are stored and 32 or more stores 0; -1 cast to unsigned is far
    // above 31. A set of 0 or less stores nothing and returns the type already held, here 7 from
    // the previous case.
    const Case cases[] = {{1, 31, 31}, {1, 32, 0}, {1, static_cast<unsigned>(-1), 0},
                          {1, 7, 7},   {0, 5, 7},  {-3, 9, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << ", " << c.type);
        EXPECT_EQ(m2sSetCarrierSheetType(c.set, c.type), c.stored);
        EXPECT_EQ(nUseSheetType, c.stored);
    }
    // Restores type 0 so the stored type does not leak into later tests.
    m2sSetCarrierSheetType(1, 0);
}

using R = CdcsFlagRequest;

// Sets each listed int member to 1 through a pointer to member; every other switch keeps the value
// CdcsFlagRequest gives it by default.
R On(std::initializer_list<int R::*> switches)
{
    R r;
    for (int R::*s : switches)
        r.*s = 1;
    return r;
}

TEST(CdcsFrontFlagWord, MergeBitsOnlyWhenMerging)
{
    struct Case {
        const char* name;
        CdcsFlagRequest request;
        uint32_t word;
    };
    // Every word carries 0x200 (the sheet looked for). Merge adds 0x20400, vertical merge adds
    // 0x800, and side recognition off adds 0x40000. Invert adds 0x80000 only when recognition is
    // off. All four merge bits are dropped without merge. Worked: merge with recognition off is
    // 0x200 | 0x20400 | 0x40000 = 0x60600.
    const Case cases[] = {
        {"nothing", {}, 0x200},
        {"merge", On({&R::merge}), 0x20600},
        {"vertical merge", On({&R::merge, &R::verticalMerge}), 0x20E00},
        {"all merge bits",
         On({&R::merge, &R::verticalMerge, &R::disableSideRecognize, &R::sideInvert}), 0xE0E00},
        {"invert without recognition off", On({&R::merge, &R::sideInvert}), 0x20600},
        {"recognition off", On({&R::merge, &R::disableSideRecognize}), 0x60600},
        {"merge bits without merging",
         On({&R::verticalMerge, &R::disableSideRecognize, &R::sideInvert}), 0x200},
        {"singles with all merge bits",
         On({&R::crop, &R::cropReferFront, &R::deskew, &R::deskewReferFront, &R::keepShadow,
             &R::switchBackground, &R::fillBadPixels, &R::erodeDarkBorder, &R::pageMode,
             &R::useBackgroundLum, &R::useBackgroundChr, &R::a5Sheet, &R::merge, &R::verticalMerge,
             &R::disableSideRecognize, &R::sideInvert}),
         0xE0E00 | 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x2000 | 0x4000 | 0x8000 | 0x10000 |
             0x100},
        {"crop", On({&R::crop}), 0x201},
        {"deskew", On({&R::deskew}), 0x202},
        {"keep shadow", On({&R::keepShadow}), 0x204},
        {"switch background", On({&R::switchBackground}), 0x208},
        {"page mode", On({&R::pageMode}), 0x210},
        {"background lum", On({&R::useBackgroundLum}), 0x220},
        {"background chr", On({&R::useBackgroundChr}), 0x240},
        {"A5 sheet", On({&R::a5Sheet}), 0x2200},
        {"fill bad pixels", On({&R::fillBadPixels}), 0x4200},
        {"erode dark border", On({&R::erodeDarkBorder}), 0x8200},
        {"crop refers to front", On({&R::cropReferFront}), 0x10200},
        {"deskew refers to front", On({&R::deskewReferFront}), 0x300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m2sFlagWord(c.request), c.word);
    }
}

TEST(CdcsFrontFlagWord, TwoSideMergeAlwaysMerges)
{
    struct Case {
        const char* name;
        CdcsFlagRequest request;
        int check;
        uint32_t word;
    };
    // This word always has the merge bit 0x400 but never 0x20000. Bit 0x200 comes only from the
    // check argument, and invert again needs recognition off. Worked: crop, deskew and page mode
    // with check 1 give 0x600 | 0x1 | 0x2 | 0x10 = 0x613.
    const Case cases[] = {
        {"no sheet looked for", {}, 0, 0x400},
        {"sheet looked for", {}, 1, 0x600},
        {"invert without recognition off", On({&R::sideInvert}), 0, 0x400},
        {"all merge options", On({&R::verticalMerge, &R::disableSideRecognize, &R::sideInvert}), 0,
         0xC0C00},
        {"crop and deskew", On({&R::crop, &R::deskew, &R::pageMode}), 1, 0x613},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m2sTwoSideFlagWord(c.request, c.check), c.word);
    }
}

TEST(CdcsFrontResults, AnalysisTable)
{
    struct Case {
        int32_t result;
        LF_MSG msg;
        LF_STATUS status;
    };
    // Warning and no-edge results still give ERR_SUCCESS with SS_WARNING. Codes the table does not
    // list (0, -1 and CDC_NO_OUTPUT_IMAGE) map to a bad value with illegal data.
    const Case cases[] = {
        {CDC_WARNING, ERR_SUCCESS, SS_WARNING},
        {CDC_NO_EDGE, ERR_SUCCESS, SS_WARNING},
        {CDC_SUCCESS, ERR_SUCCESS, SS_SUCCESS},
        {CDC_WAIT_REAR_SIDE, ERR_SUCCESS, SS_SUCCESS},
        {CDC_BAD_PARAMETER, ERR_BADVALUE, SS_ILLEGALDATA},
        {CDC_NO_MEMORY, ERR_BADVALUE, SS_BADNIDATA},
        {CDC_NOT_SUPPORTED, ERR_NOTSUPPORT, SS_BADSCANMODE},
        {0, ERR_BADVALUE, SS_ILLEGALDATA},
        {-1, ERR_BADVALUE, SS_ILLEGALDATA},
        {CDC_NO_OUTPUT_IMAGE, ERR_BADVALUE, SS_ILLEGALDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        const CdcsFrontResult r = m2sMapAnalysisResult(c.result);
        EXPECT_EQ(r.msg, c.msg);
        EXPECT_EQ(r.status, c.status);
    }
}

// One side through m2sCarrierSheet with the one-shot page mode set
// beforehand (a switched background would not hand sides through); the
// outputs start as sentinels.
struct SideCall {
    const uint8_t* src;
    int w, h, bytes;
    // By default a side is the front of a duplex, merged, side-by-side pair at 150 dpi with
    // nothing cropped.
    int duplex = 1, rear = 0, merge = 1, vertical = 0, crop = 0, dpi = 150;
    int bits = 24, width = -1;
    // A negative value makes the side the first document only when it is a front.
    int firstDoc = -1;  // -1: the front of a sheet is the first document
    int disableSideRecognize = 0, sideInvert = 0;
    // False passes a null status pointer, which the call refuses without writing any output.
    bool statusOut = true;

    float angle = -1.0f;
    int32_t lines = kSentinel, outWidth = kSentinel, outHeight = kSentinel, status = kSentinel;

    // Page mode is set to 1 and switch-background mode to 0 just before the call. Afterwards page,
    // switch-background and carrier-sheet modes all read 0, so the call consumes its one-shot
    // modes.
    LF_MSG Call()
    {
        cdcPageMode(1);
        cdcSwitchBgMode(0);
        // A non-negative width overrides the picture width to provoke a refusal. The stride stays
        // w * bytes, and the last three values before the outputs are 10, 20 and 30.
        const LF_MSG msg = m2sCarrierSheet(
            0x1234, 0x5678, const_cast<uint8_t*>(src), duplex, rear, 0,
            firstDoc >= 0 ? firstDoc : rear == 0, crop, 0, crop, 0, 0, 0, 1, 0, 0, crop, 0, 0, 0,
            merge, vertical, disableSideRecognize, sideInvert, 0, 0, 0, bits,
            width >= 0 ? width : w, h, w * bytes, dpi, dpi, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20,
            30, &angle, &lines, &outWidth, &outHeight, statusOut ? &status : nullptr);
        EXPECT_EQ(cdcGetPageMode(), 0);
        EXPECT_EQ(cdcGetSwitchBgMode(), 0);
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        return msg;
    }
};

// Only pixels, size and bytes per pixel are taken; every other switch keeps its SideCall default.
SideCall Side(const Picture& p)
{
    return SideCall{p.px.data(), p.w, p.h, p.b};
}

class CdcsFront : public FailingAllocator {
protected:
    const Picture front = PositionPicture(100, 50, 3, 0xA1);
    const Picture rear = PositionPicture(80, 40, 3, 0xB2);
    int32_t status = kSentinel;

    void SetUp() override
    {
        FailingAllocator::SetUp();
        croptest::ResetEngineRecords();
        m2sResetM2S();
        lCSDstWidth = lCSDstHeight = 0;
    }
    void TearDown() override
    {
        m2sResetM2S();
        lCSDstWidth = lCSDstHeight = 0;
        croptest::ResetEngineRecords();
        FailingAllocator::TearDown();
    }

    // The output call for one side with both one-shot modes set beforehand.
    LF_MSG Read(const Picture& p, uint8_t** pDst, int height)
    {
        cdcPageMode(1);
        cdcSwitchBgMode(1);
        status = kSentinel;
        // The row stride is p.w * p.b, but the bit depth is always 24 and the resolution 150 dpi.
        const LF_MSG msg = m2sCSReadImage(const_cast<uint8_t*>(p.px.data()), nullptr, pDst, 24, p.w,
                                          height, 0, p.w * p.b, 150, 150, &status);
        EXPECT_EQ(cdcGetPageMode(), 0);
        EXPECT_EQ(cdcGetSwitchBgMode(), 0);
        EXPECT_EQ(cdcGetCarrierSheetMode(), 0);
        return msg;
    }

    // A sheet side analysed without merging: handed through whole.
    void AnalyseSingle()
    {
        SideCall side = Side(front);
        side.duplex = 0;
        side.merge = 0;
        ASSERT_EQ(side.Call(), ERR_SUCCESS);
        ASSERT_EQ(side.status, SS_SUCCESS);
        ASSERT_EQ(side.outWidth, front.w);
        ASSERT_EQ(side.outHeight, front.h);
        ASSERT_EQ(lCSDstWidth, front.w);
    }
};

TEST_F(CdcsFront, MergedPairFrontHasNoImageRearHasTheMergedSize)
{
    for (int vertical : {0, 1}) {
        SCOPED_TRACE(vertical != 0 ? "stacked" : "side by side");
        SideCall a = Side(front);
        a.vertical = vertical;
        // The front of a merged pair outputs a 0 by 0 image and keeps its pixels in csImageA until
        // the rear arrives.
        EXPECT_EQ(a.Call(), ERR_SUCCESS);
        EXPECT_EQ(a.status, SS_SUCCESS) << "104 inside";
        EXPECT_EQ(a.outWidth, 0);
        EXPECT_EQ(a.outHeight, 0);
        EXPECT_EQ(lCSDstWidth, 0);
        EXPECT_NE(csImageA.pBlock, nullptr) << "the front is held";

        SideCall b = Side(rear);
        b.rear = 1;
        b.vertical = vertical;
        EXPECT_EQ(b.Call(), ERR_SUCCESS);
        EXPECT_EQ(b.status, SS_SUCCESS);
        // The front is 100 by 50 and the rear 80 by 40. Side by side, the width is 100 + 80 = 180
        // and the height the taller 50; stacked, the width is the wider 100 and the height 50 + 40
        // = 90.
        EXPECT_EQ(b.outWidth, vertical != 0 ? 100 : 180);
        EXPECT_EQ(b.outHeight, vertical != 0 ? 90 : 50);
        EXPECT_EQ(lCSDstWidth, b.outWidth);
        EXPECT_EQ(lCSDstHeight, b.outHeight);

        uint8_t* dst = nullptr;
        int32_t st = 1;
        // The merged image comes out in a block the test must free; the reset then clears the
        // carrier state for the next layout.
        EXPECT_EQ(m2sCSReadMergedImage(&dst, 24, &st), ERR_SUCCESS);
        EXPECT_NE(dst, nullptr);
        FreeMemory(dst);
        m2sResetM2S();
    }
}

TEST_F(CdcsFront, RefusedAnalysesWriteZerosAndKeepTheCarrierState)
{
    SideCall held = Side(front);
    ASSERT_EQ(held.Call(), ERR_SUCCESS);
    ASSERT_NE(csImageA.pBlock, nullptr);

    struct Case {
        const char* name;
        int bits, width;
        LF_MSG msg;
        LF_STATUS status;
    };
    // A 16-bit image is refused as unsupported and a width of 0 as a bad value. Either way lines
    // and both sizes are written as 0.
    const Case cases[] = {
        {"16 bits", 16, -1, ERR_NOTSUPPORT, SS_BADSCANMODE},
        {"width 0", 24, 0, ERR_BADVALUE, SS_ILLEGALDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SideCall side = Side(rear);
        side.rear = 1;
        side.bits = c.bits;
        side.width = c.width;
        EXPECT_EQ(side.Call(), c.msg);
        EXPECT_EQ(side.status, c.status);
        EXPECT_EQ(side.lines, 0);
        EXPECT_EQ(side.outWidth, 0);
        EXPECT_EQ(side.outHeight, 0);
        EXPECT_NE(csImageA.pBlock, nullptr) << "the held front stays";
    }

    SideCall noStatus = Side(rear);
    noStatus.rear = 1;
    noStatus.statusOut = false;
    // With no status pointer the call answers ERR_BADVALUE and writes no output at all: lines,
    // sizes and angle keep their sentinels.
    EXPECT_EQ(noStatus.Call(), ERR_BADVALUE);
    EXPECT_EQ(noStatus.lines, kSentinel) << "nothing written";
    EXPECT_EQ(noStatus.outWidth, kSentinel);
    EXPECT_EQ(noStatus.outHeight, kSentinel);
    EXPECT_EQ(noStatus.angle, -1.0f);
    EXPECT_NE(csImageA.pBlock, nullptr);
}

TEST_F(CdcsFront, SingleSideReadHandsTheSideThrough)
{
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own block" : "caller's block");
        AnalyseSingle();
        std::vector<uint8_t> block(front.px.size(), kFrontUnwritten);
        // A null dst asks the read to allocate the block, which the test then frees; otherwise the
        // read writes into the caller's block.
        uint8_t* dst = own ? nullptr : block.data();
        ASSERT_EQ(Read(front, &dst, front.h), ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        ASSERT_NE(dst, nullptr);
        // The side comes back byte for byte, and the read clears the kept size since the page is
        // complete.
        EXPECT_EQ(std::memcmp(dst, front.px.data(), front.px.size()), 0);
        EXPECT_EQ(lCSDstWidth, 0) << "the page is complete";
        EXPECT_EQ(lCSDstHeight, 0);
        if (own)
            FreeMemory(dst);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

TEST_F(CdcsFront, EmptyStripTouchesNothing)
{
    SideCall held = Side(front);
    ASSERT_EQ(held.Call(), ERR_SUCCESS);
    lCSDstWidth = 100;  // a kept size beside the held front
    lCSDstHeight = 50;
    uint8_t* dst = nullptr;
    // A read of height 0 returns success but writes no block and keeps both the kept size and the
    // held front.
    EXPECT_EQ(Read(front, &dst, 0), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    EXPECT_EQ(dst, nullptr);
    EXPECT_EQ(lCSDstWidth, 100);
    EXPECT_EQ(lCSDstHeight, 50);
    EXPECT_NE(csImageA.pBlock, nullptr) << "no carrier reset";
}

TEST_F(CdcsFront, ReadWithoutSizeFailsAndResets)
{
    // Before any analysis, and after the front of a merged sheet (size 0).
    uint8_t* dst = nullptr;
    // With no kept size, the read fails as an unknown error with SS_PROCESSFAIL.
    EXPECT_EQ(Read(front, &dst, front.h), ERR_UNKNOWN);
    EXPECT_EQ(status, SS_PROCESSFAIL);

    SideCall held = Side(front);
    ASSERT_EQ(held.Call(), ERR_SUCCESS);
    ASSERT_NE(csImageA.pBlock, nullptr);
    EXPECT_EQ(Read(front, &dst, front.h), ERR_UNKNOWN);
    EXPECT_EQ(status, SS_PROCESSFAIL);
    EXPECT_EQ(dst, nullptr);
    // A failed read resets the carrier state, which frees the held front, so no block stays live.
    EXPECT_EQ(csImageA.pBlock, nullptr) << "the carrier state is reset";
    EXPECT_EQ(LiveBlocks(), 0u);
}

// After a reset the kept size still stands but no side is behind it: the
// engine answers -8, which fails whoever owns the block.
TEST_F(CdcsFront, ReadAfterResetFailsWhoeverOwnsTheBlock)
{
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own block" : "caller's block");
        AnalyseSingle();
        m2sResetM2S();
        ASSERT_EQ(lCSDstWidth, front.w) << "the reset leaves the kept size";
        std::vector<uint8_t> block(front.px.size(), kFrontUnwritten);
        uint8_t* dst = own ? nullptr : block.data();
        // The reset drops the analysed side but not the kept width, so the read fails with
        // ERR_ILLEGALDATA. It allocates nothing, leaves the caller's block untouched and clears
        // the kept size.
        EXPECT_EQ(Read(front, &dst, front.h), ERR_ILLEGALDATA);
        EXPECT_EQ(status, SS_PROCESSFAIL);
        EXPECT_EQ(dst, own ? nullptr : block.data());
        EXPECT_EQ(block, std::vector<uint8_t>(block.size(), kFrontUnwritten));
        EXPECT_EQ(lCSDstWidth, 0);
        EXPECT_EQ(lCSDstHeight, 0);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

TEST_F(CdcsFront, RefusedReadsFreeNothingAndReset)
{
    struct Case {
        const char* name;
        bool pDst;
        int bits, width;
        LF_MSG msg;
        LF_STATUS status;
    };
    // A missing dst pointer is reported as SS_BADNIDATA. Bit depth and width are refused as in the
    // analysis call.
    const Case cases[] = {
        {"no pDst", false, 24, 100, ERR_BADVALUE, SS_BADNIDATA},
        {"16 bits", true, 16, 100, ERR_NOTSUPPORT, SS_BADSCANMODE},
        {"width 0", true, 24, 0, ERR_BADVALUE, SS_ILLEGALDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalyseSingle();
        uint8_t* dst = nullptr;
        status = kSentinel;
        // Only page mode is set here; a refused read must still consume it.
        cdcPageMode(1);
        EXPECT_EQ(m2sCSReadImage(const_cast<uint8_t*>(front.px.data()), nullptr,
                                 c.pDst ? &dst : nullptr, c.bits, c.width, front.h, 0, front.w * 3,
                                 150, 150, &status),
                  c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(cdcGetPageMode(), 0);
        EXPECT_EQ(dst, nullptr);
        // A zero bytes-per-pixel value in csImageInfo shows the refusal reset the carrier state.
        EXPECT_EQ(csImageInfo.lBytesPerPixel, 0) << "carrier state reset";
        EXPECT_EQ(LiveBlocks(), 0u);
    }
    // With every pointer null, even the status, the read still answers ERR_BADVALUE.
    EXPECT_EQ(m2sCSReadImage(nullptr, nullptr, nullptr, 24, 1, 1, 0, 3, 150, 150, nullptr),
              ERR_BADVALUE);
}

TEST_F(CdcsFront, OwnBlockAllocationFailure)
{
    AnalyseSingle();
    // Failing the first allocation hits the read's own output block: low memory is reported, dst
    // stays null and the kept width survives.
    FailAllocation(1);
    uint8_t* dst = nullptr;
    EXPECT_EQ(Read(front, &dst, front.h), ERR_LOWMEMORY);
    EXPECT_EQ(status, SS_LOWMEMORY);
    EXPECT_EQ(dst, nullptr);
    EXPECT_EQ(lCSDstWidth, front.w) << "kept";
    EXPECT_EQ(LiveBlocks(), 0u);
}

// Ink pixels (a channel below 128, far below paper and the sheet's body)
// in the box [x0, x1) x [y0, y1) of an RGB image.
int64_t ContentPixels(const uint8_t* px, int width, int x0, int y0, int x1, int y1)
{
    // Paper and the sheet's body have every channel at 128 or above, so any channel below it
    // counts as ink.
    constexpr int kInk = 128;
    int64_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Assumes 3 bytes per pixel and rows packed at width * 3 bytes with no padding.
            const uint8_t* p = px + (static_cast<size_t>(y) * width + x) * 3;
            n += (p[0] < kInk || p[1] < kInk || p[2] < kInk) ? 1 : 0;
        }
    return n;
}

// A drawn duplex carrier sheet of types 1/2 with crop and deskew, scanned
// as the first sheet of a job (both sides first documents): the front is
// recognised and waits for the rear, which reports both inner documents
// merged. The front's document carries content and the rear's is bare
// paper, so the merged image shows which side lies first: the front unless
// the sides are inverted, by the caller (side recognition off) or by a
// sheet whose header reads reversed.
//
// Each side spans the document's width less 0.02 inch on either edge, and
// from 0.04 inch below the sheet's header, which the crop inside the sheet
// never searches again, down to 0.02 inch above the document's bottom: a
// document that starts lower than right below the header keeps the band
// of sheet above it.
TEST_F(CdcsFront, DuplexCarrierSheetMergesItsInnerDocumentsInSideOrder)
{
    constexpr int kDpi = 100;
    enum Sheet { kUpright, kReversed, kAgainstHeader };
    struct Case {
        const char* name;
        int vertical, disableRecognize, invert;
        Sheet sheet;
        bool frontFirst;
    };
    const Case cases[] = {
        {"side by side", 0, 0, 0, kUpright, true},
        {"side by side, caller inverts", 0, 1, 1, kUpright, false},
        {"side by side, sheet reversed", 0, 0, 0, kReversed, false},
        {"side by side, sheet reversed, recognition off", 0, 1, 0, kReversed, true},
        {"side by side, document against the header", 0, 0, 0, kAgainstHeader, true},
        {"stacked", 1, 0, 0, kUpright, true},
        {"stacked, caller inverts", 1, 1, 1, kUpright, false},
    };
    qtxtest::CarrierSheetSpec spec;
    spec.type = 1;
    spec.xDpi = spec.yDpi = kDpi;
    spec.components = 3;
    spec.blankRearDocument = true;
    qtxtest::CarrierSheetSpec reversed = spec;
    reversed.reversed = true;
    qtxtest::CarrierSheetSpec againstHeader = spec;
    // This document starts 0.07 inch below the header instead of right under it, so its side keeps
    // that band of sheet.
    againstHeader.docTopInch = qtxtest::carrier::kPatternHeightTypes125 + 0.07;
    const qtxtest::CarrierPair pairs[] = {qtxtest::MakeCarrierPair(spec),
                                          qtxtest::MakeCarrierPair(reversed),
                                          qtxtest::MakeCarrierPair(againstHeader)};
    for (const Case& c : cases) {
        const qtxtest::CarrierPair& pair = pairs[c.sheet];
        const qtxtest::CarrierSheetSpec& drawn = pair.front.spec;
        SCOPED_TRACE(testing::Message() << c.name << ": " << drawn.Describe());
        const qtxtest::RawImage& f = pair.front.image;
        const qtxtest::RawImage& r = pair.rear.image;

        SideCall a{f.pixels.data(), f.width, f.height, 3};
        a.crop = 1;
        a.dpi = kDpi;
        a.vertical = c.vertical;
        a.disableSideRecognize = c.disableRecognize;
        a.sideInvert = c.invert;
        ASSERT_EQ(a.Call(), ERR_SUCCESS);
        EXPECT_EQ(a.status, SS_SUCCESS);
        EXPECT_EQ(a.outWidth, 0);
        EXPECT_EQ(a.outHeight, 0);
        EXPECT_EQ(m2sIsCarrierSheet(), 1);

        SideCall b{r.pixels.data(), r.width, r.height, 3};
        b.crop = 1;
        b.dpi = kDpi;
        b.rear = 1;
        // The rear is forced to be a first document too, so both sides count as the first sheet of
        // the job.
        b.firstDoc = 1;
        b.vertical = c.vertical;
        b.disableSideRecognize = c.disableRecognize;
        b.sideInvert = c.invert;
        ASSERT_EQ(b.Call(), ERR_SUCCESS);
        EXPECT_EQ(b.status, SS_SUCCESS);
        // For example, a 2-inch-wide document gives (2 - 0.04) * 100 = 196 pixels per side.
        const double sideW = (drawn.docWidthInch - 2 * 0.02) * kDpi;
        const double sideH = (drawn.docTopInch + drawn.docHeightInch -
                              qtxtest::carrier::kPatternHeightTypes125 - 0.04 - 0.02) *
                             kDpi;
        constexpr double kTolerance = 3.0;
        // The tolerance is doubled because two sides add up in the merged dimension.
        EXPECT_NEAR(b.outWidth, (c.vertical != 0 ? 1 : 2) * sideW, 2 * kTolerance);
        EXPECT_NEAR(b.outHeight, (c.vertical != 0 ? 2 : 1) * sideH, 2 * kTolerance);
        EXPECT_EQ(b.outWidth, csImageOut.nWidth);
        EXPECT_EQ(b.outHeight, csImageOut.nHeight);

        uint8_t* dst = nullptr;
        int32_t st = 1;
        ASSERT_EQ(m2sCSReadMergedImage(&dst, 24, &st), ERR_SUCCESS);
        EXPECT_EQ(st, SS_SUCCESS);
        ASSERT_NE(dst, nullptr);
        // The two halves less a margin that keeps the documents' edges,
        // the bar and any padding out.
        const int W = b.outWidth, H = b.outHeight, m = kDpi * 3 / 10;
        const int64_t first = c.vertical != 0 ? ContentPixels(dst, W, m, m, W - m, H / 2 - m)
                                              : ContentPixels(dst, W, m, m, W / 2 - m, H - m);
        const int64_t second = c.vertical != 0 ? ContentPixels(dst, W, m, H / 2 + m, W - m, H - m)
                                               : ContentPixels(dst, W, W / 2 + m, m, W - m, H - m);
        // frontFirst decides which half should hold the front's content and which the bare rear.
        const int64_t front = c.frontFirst ? first : second;
        const int64_t rear = c.frontFirst ? second : first;
        EXPECT_GT(front, 10000) << "the front's document shows its content";
        EXPECT_EQ(rear, 0) << "the rear's document is bare paper";
        FreeMemory(dst);
        m2sResetM2S();
    }
}

}  // namespace
