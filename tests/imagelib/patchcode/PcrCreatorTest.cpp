// The sheet creator: type tables, the sheet's bar and margin measures at
// 200 dpi read back with the fixture kit's run measurer, the label, the
// small-sheet warning and the refusals.
#include "AllocatorHooks.h"
#include "PatchSheetFixture.h"
#include "RunLengths.h"

#include "patchcode/PatchCode.h"
#include "patchcode/PcrCommon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pcrtest::CreateSheet;
using pcrtest::PageBytes;
using qtxtest::MeasureRuns;
using qtxtest::PixelRun;
using qtxtest::RunAxis;

struct RunSpec {
    bool dark;
    int start, length;
};

void ExpectRuns(const std::vector<PixelRun>& runs, const std::vector<RunSpec>& expected)
{
    ASSERT_GE(runs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].dark, expected[i].dark);
        EXPECT_EQ(runs[i].start, expected[i].start);
        EXPECT_EQ(runs[i].length, expected[i].length);
    }
}

TEST(PcrTypes, TablesFollowTheBarSequences)
{
    for (int32_t type = -1034; type <= -1025; ++type) {
        SCOPED_TRACE(type);
        const int pattern = pcrtest::PatternOfType(type);
        EXPECT_EQ(pcrPatternOfType(type), pattern);
        EXPECT_EQ(pcrTypeOfPattern(pattern), type);
    }
    EXPECT_EQ(pcrPatternOfType(-1025), 12);
    EXPECT_EQ(pcrPatternOfType(-1034), 7);
    for (int pattern : {0, 1, 2, 4, 8, 15, 16})
        EXPECT_EQ(pcrTypeOfPattern(pattern), 0) << pattern;
    EXPECT_EQ(pcrPatternOfType(-1024), 0);
    EXPECT_EQ(pcrPatternOfType(-1035), 0);
}

// Type -1025 (wide, wide, narrow, narrow) at 200 dpi: narrow 13 rows, wide
// 25, pitch 38, margin 120, first top bar at row 145, c0 = 145; the runs
// down the top group and across the left group from the page's edge.
const std::vector<RunSpec> kGroupRuns = {{false, 0, 145},  {true, 145, 25},  {false, 170, 13},
                                         {true, 183, 25},  {false, 208, 13}, {true, 221, 13},
                                         {false, 234, 25}, {true, 259, 13}};

TEST(PcrCreator, MeasuresAt200Dpi)
{
    const int width = 800, height = 1000;
    for (int bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        const PageBytes sheet = CreateSheet(-1025, bits, width, height, 200, 200);
        const qtxtest::RawImage image =
            bits == 1 ? qtxtest::BitmapToGrey(pcrtest::ToBitmap(sheet)) : pcrtest::ToRaw(sheet);
        // Down a column clear of the label: the top group, then its mirror.
        const auto column = MeasureRuns(image, RunAxis::Column, 400, 128);
        ExpectRuns(column, kGroupRuns);
        ASSERT_GE(column.size(), 16u);
        EXPECT_EQ(column[8].start + column[8].length, height - 1 - 271);  // mirror of row 271
        EXPECT_EQ(column[15].start + column[15].length - 1, height - 1 - 145);
        // Across a top bar: white up to the margin plus a wide bar (on 1-bit
        // pages from the byte holding column 145).
        const auto top = MeasureRuns(image, RunAxis::Row, 150, 128);
        ASSERT_GE(top.size(), 2u);
        EXPECT_EQ(top[0].length, bits == 1 ? 144 : 145);
        // The vertical group from row 200 + 25 + 120 = 345 on.
        EXPECT_EQ(MeasureRuns(image, RunAxis::Row, 344, 128).size(), 1u);
        const auto left = MeasureRuns(image, RunAxis::Row, 345, 128);
        ExpectRuns(left, kGroupRuns);
        // The right group mirrors the left: on 1-bit pages column c goes to
        // 799 - c, on 8- and 24-bit pages bar [a, a + w) to
        // [width - 1 - a - w, width - 1 - a).
        const int mirrorStart = bits == 1 ? width - 145 - 25 : width - 1 - 145 - 25;
        ASSERT_GE(left.size(), 2u);
        EXPECT_EQ(left[left.size() - 2].dark, true);
        EXPECT_EQ(left[left.size() - 2].start, mirrorStart);
        EXPECT_EQ(left.back().start, mirrorStart + 25);
        EXPECT_EQ(MeasureRuns(image, RunAxis::Row, height - 346, 128).size(), left.size());
        EXPECT_EQ(MeasureRuns(image, RunAxis::Row, height - 345, 128).size(), 1u);
    }
}

// At 100 dpi a glyph pixel is a page pixel: rows 19 ... 38 from column 69
// hold the label, glyph columns 0 ... 55 the word and 56 on the digits.
std::vector<uint8_t> LabelBlock(const PageBytes& sheet, int fromGlyph, int toGlyph)
{
    std::vector<uint8_t> block;
    for (int y = 19; y < 39; ++y)
        for (int g = fromGlyph; g < toGlyph; ++g)
            block.push_back(sheet.bytes[static_cast<size_t>(y) * sheet.stride + 69 + g]);
    return block;
}

bool HasBlack(const std::vector<uint8_t>& block)
{
    for (uint8_t v : block)
        if (v == 0)
            return true;
    return false;
}

TEST(PcrCreator, LabelShowsTheSheetNumber)
{
    const PageBytes patch1 = CreateSheet(-1025, 8, 345, 345, 100, 100);
    const PageBytes patch2 = CreateSheet(-1026, 8, 345, 345, 100, 100);
    const PageBytes patch10 = CreateSheet(-1034, 8, 345, 345, 100, 100);
    // The same word on every sheet.
    EXPECT_TRUE(HasBlack(LabelBlock(patch1, 0, 56)));
    EXPECT_EQ(LabelBlock(patch1, 0, 56), LabelBlock(patch10, 0, 56));
    // Patch 1: one digit; Patch 10: "1" then another digit.
    EXPECT_TRUE(HasBlack(LabelBlock(patch1, 56, 64)));
    EXPECT_FALSE(HasBlack(LabelBlock(patch1, 64, 80)));
    EXPECT_EQ(LabelBlock(patch10, 56, 64), LabelBlock(patch1, 56, 64));
    EXPECT_TRUE(HasBlack(LabelBlock(patch10, 64, 72)));
    EXPECT_NE(LabelBlock(patch10, 64, 72), LabelBlock(patch10, 56, 64));
    EXPECT_NE(LabelBlock(patch2, 56, 64), LabelBlock(patch1, 56, 64));
    EXPECT_FALSE(HasBlack(LabelBlock(patch10, 72, 200)));
    // The second label line (the banner) is blank.
    for (int y = 39; y < 59; ++y)
        for (int x = 0; x < 345; ++x)
            ASSERT_EQ(patch10.bytes[static_cast<size_t>(y) * patch10.stride + x], 255) << y;
}

TEST(PcrCreator, OneBitRowsKeepTheirLastPartialByte)
{
    // 701 columns: 87 whole bytes and 5 bits of the 88th.
    const PageBytes sheet = CreateSheet(-1030, 1, 701, 700, 200, 200);
    ASSERT_EQ(sheet.stride, 88);
    EXPECT_EQ(sheet.bytes[87], 0xF8);  // row 0: white bits, the rest as allocated (zero)
}

TEST(PcrCreator, SmallSheetWarnsAndLeavesThePage)
{
    // 3.4 x 3.4 inches at 200 dpi.
    void* block = nullptr;
    int32_t bytesPerLine = -1;
    LF_STATUS status = 1;
    EXPECT_EQ(pcrPatchCodeCreator(-1027, &block, &bytesPerLine, 8, 680, 680, 200, 200, &status), 0);
    EXPECT_EQ(status, SS_WARNING);
    EXPECT_EQ(bytesPerLine, 680);
    ASSERT_NE(block, nullptr);
    const auto* p = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < 680u * 680u; ++i)
        ASSERT_EQ(p[i], 0) << i;
    FreeMemory(block);

    std::vector<uint8_t> mine(680 * 680, 0x5A);
    void* caller = mine.data();
    EXPECT_EQ(pcrPatchCodeCreator(-1027, &caller, &bytesPerLine, 8, 680, 680, 200, 200, &status),
              0);
    EXPECT_EQ(status, SS_WARNING);
    EXPECT_EQ(caller, mine.data());
    EXPECT_EQ(mine, std::vector<uint8_t>(680 * 680, 0x5A));
}

TEST(PcrCreator, ResolutionZeroIsDrawnAt200Dpi)
{
    const PageBytes atZero = CreateSheet(-1028, 8, 700, 700, 0, 0);
    const PageBytes at200 = CreateSheet(-1028, 8, 700, 700, 200, 200);
    EXPECT_EQ(atZero.bytes, at200.bytes);
}

// The front's refusals: message, status and the row size written.
TEST(PcrCreator, Refusals)
{
    struct Case {
        int32_t type, bits, width, height, xres, yres;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {-1025, 8, 700, 700, 40, 200, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED},
        {-1025, 8, 700, 700, 200, 40, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED},
        {-1025, 16, 700, 700, 200, 200, ERR_NOTSUPPORT, SS_BADSCANMODE},
        {-1024, 8, 700, 700, 200, 200, ERR_BADVALUE, SS_ILLEGALDATA},
        {-1035, 8, 700, 700, 200, 200, ERR_BADVALUE, SS_ILLEGALDATA},
        {-1025, 8, 0, 700, 200, 200, ERR_BADVALUE, SS_ILLEGALDATA},
        {-1025, 8, 700, -1, 200, 200, ERR_BADVALUE, SS_ILLEGALDATA},
        // A row past 2^31 - 1 bytes does not fit the row size.
        {-1025, 24, 0x7FFFFFF0, 700, 200, 200, ERR_BADVALUE, SS_ILLEGALDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100000 + c.bits * 1000 + c.xres);
        void* block = nullptr;
        int32_t bytesPerLine = -1;
        LF_STATUS status = 1;
        EXPECT_EQ(pcrPatchCodeCreator(c.type, &block, &bytesPerLine, c.bits, c.width, c.height,
                                      c.xres, c.yres, &status),
                  c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(block, nullptr);  // nothing left behind
        EXPECT_EQ(bytesPerLine, c.msg == ERR_NOTSUPPORT && c.bits != 16 ? 700 : 0);
    }
    void* block = nullptr;
    int32_t bytesPerLine = 0;
    LF_STATUS status = 1;
    EXPECT_EQ(pcrPatchCodeCreator(-1025, &block, &bytesPerLine, 8, 700, 700, 200, 200, nullptr),
              ERR_BADVALUE);
    EXPECT_EQ(pcrPatchCodeCreator(-1025, nullptr, &bytesPerLine, 8, 700, 700, 200, 200, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(pcrPatchCodeCreator(-1025, &block, nullptr, 8, 700, 700, 200, 200, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
}

using PcrCreatorAllocation = FailingAllocator;

TEST_F(PcrCreatorAllocation, UnknownTypeIsRefusedBeforeAllocating)
{
    void* block = nullptr;
    int32_t bytesPerLine = 0;
    LF_STATUS status = 1;
    EXPECT_EQ(pcrPatchCodeCreator(-1024, &block, &bytesPerLine, 8, 700, 700, 200, 200, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(Allocations(), 0);
}

TEST_F(PcrCreatorAllocation, FailuresLeaveNoPage)
{
    void* block = nullptr;
    int32_t bytesPerLine = 0;
    LF_STATUS status = 1;
    FailAllocation(1);
    EXPECT_EQ(pcrPatchCodeCreator(-1025, &block, &bytesPerLine, 8, 700, 700, 200, 200, &status),
              ERR_LOWMEMORY);
    EXPECT_EQ(status, SS_LOWMEMORY);
    EXPECT_EQ(block, nullptr);
    // A refused resolution after the allocation releases the page again.
    EXPECT_EQ(pcrPatchCodeCreator(-1025, &block, &bytesPerLine, 8, 700, 700, 200, 40, &status),
              ERR_NOTSUPPORT);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// xres above yres on the smallest sheet: the vertical groups would start
// below the page (row 600 + 25 + 120 of 690) and are left out.
TEST(PcrCreator, SmallestSheetAt600By200Dpi)
{
    // Drawn into a caller's block with rows to spare: nothing lands past
    // the page.
    std::vector<uint8_t> block(2070u * 800u, 0x5A);
    void* pDst = block.data();
    int32_t bytesPerLine = 0;
    LF_STATUS status = 1;
    ASSERT_EQ(pcrPatchCodeCreator(-1031, &pDst, &bytesPerLine, 8, 2070, 690, 600, 200, &status), 0);
    EXPECT_EQ(status, 0);
    for (size_t i = 2070u * 690u; i < block.size(); ++i)
        ASSERT_EQ(block[i], 0x5A) << i;

    const PageBytes sheet = CreateSheet(-1031, 8, 2070, 690, 600, 200);
    ASSERT_EQ(sheet.bytes.size(), 2070u * 690u);
    const qtxtest::RawImage image = pcrtest::ToRaw(sheet);
    // Between the top and bottom groups every row is white.
    for (int y = 300; y < 390; ++y)
        ASSERT_EQ(MeasureRuns(image, RunAxis::Row, y, 128).size(), 1u) << y;
    // The horizontal groups are drawn: c0 = 360 + 75 at 600 dpi.
    EXPECT_EQ(MeasureRuns(image, RunAxis::Row, 150, 128)[0].length, 435);
}

}  // namespace
