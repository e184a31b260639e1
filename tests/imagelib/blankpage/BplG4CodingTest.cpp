// The fax coding-length measure: code lengths of single runs, whole rows
// priced one- and two-dimensionally, full change lists and a failed list.
#include "blankpage/legacy/BplBlankPage.h"
#include "blankpage/legacy/BplMeasures.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A 0/1 image from rows of '.' (white, 1) and '#' (black, 0).
struct BitRows {
    explicit BitRows(const std::vector<std::string>& text) : width(text.front().size())
    {
        for (const std::string& line : text) {
            std::vector<uint8_t> row;
            for (char c : line)
                row.push_back(c == '#' ? 0 : 1);
            store.push_back(row);
        }
        for (std::vector<uint8_t>& row : store)
            rows.push_back(row.data());
    }
    BitRows(int32_t w, int32_t h) : width(w), store(h, std::vector<uint8_t>(w, 1))
    {
        for (std::vector<uint8_t>& row : store)
            rows.push_back(row.data());
    }
    int32_t height() const { return static_cast<int32_t>(rows.size()); }

    int32_t width;
    std::vector<std::vector<uint8_t>> store;
    std::vector<uint8_t*> rows;
};

void WholeArea(const BitRows& image)
{
    istr = 0;
    iend = image.height();
    jstr = 0;
    jend = image.width;
}

// The measure's count is `bits` exactly: not below `bits`, below bits + 1.
void ExpectBits(BitRows& image, uint32_t bits)
{
    EXPECT_EQ(DoG4Coding(image.rows.data(), image.width, image.height(), bits), 0);
    EXPECT_EQ(DoG4Coding(image.rows.data(), image.width, image.height(), bits + 1), 1);
}

TEST(BplRunCodeLength, FaxCodeLengths)
{
    struct Case {
        int64_t run;
        bool white;
        uint32_t bits;
    };
    // Terminating, make-up + terminating, extended make-up; past 2623 one
    // 12-bit code for each full 2560 first (2624 = 2560 + 64).
    const Case cases[] = {
        {0, true, 8},
        {1, true, 6},
        {63, true, 8},
        {64, true, 5 + 8},
        {128, true, 5 + 8},
        {192, true, 6 + 8},
        {1700, true, 6 + 8},
        {1728, true, 9 + 8},
        {1792, true, 11 + 8},
        {2560, true, 12 + 8},
        {2623, true, 12 + 8},
        {2624, true, 12 + 5 + 8},
        {5185, true, 12 + 12 + 5 + 6},
        {0, false, 10},
        {1, false, 3},
        {2, false, 2},
        {3, false, 2},
        {63, false, 12},
        {64, false, 10 + 10},
        {1728, false, 13 + 10},
        {2560, false, 12 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.run) + (c.white ? " white" : " black"));
        EXPECT_EQ(bplRunCodeLength(c.run, c.white), c.bits);
    }
}

TEST(BplG4Coding, AllWhiteRowsCostTheirRunEach)
{
    BitRows page(1700, 3);
    WholeArea(page);
    ExpectBits(page, 3 * 14);
}

TEST(BplG4Coding, SingleRunsAndLongRuns)
{
    struct Case {
        int32_t width;
        uint32_t bits;
    };
    const Case cases[] = {{64, 13}, {128, 13}, {192, 14}, {2624, 12 + 5 + 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        BitRows row(c.width, 1);
        WholeArea(row);
        ExpectBits(row, c.bits);
    }
}

TEST(BplG4Coding, ReferenceZeroIsNeverBlank)
{
    BitRows page(100, 4);
    WholeArea(page);
    EXPECT_EQ(DoG4Coding(page.rows.data(), page.width, page.height(), 0), 0);
}

TEST(BplG4Coding, HandPricedRows)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        uint32_t bits;
    };
    const Case cases[] = {
        // white 20 (7); then a horizontal step: white 10 (5) and black 5
        // (4), and the end run white 5 (4).
        {"horizontal", {"....................", "..........#####....."}, 7 + 5 + 4 + 4},
        // A black first pixel starts with a white run of 0; every column
        // changes, so both lists are full. Row 1: four vertical steps (1
        // each) and the end run white 1 (6).
        {"full lists", {"#.#.", "#.#."}, (8 + 3 + 6 + 3 + 6) + 4 + 6},
        // Row 1 under the full list: vertical 0 (1), a pass (4), then
        // vertical 1 (3) onto the end.
        {"pass", {"#.#.", "####"}, 26 + 1 + 4 + 3},
        // The last pixel differs from its predecessor: white 3 (4), black 1 (3).
        {"last pixel", {"...#"}, 4 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitRows image(c.rows);
        WholeArea(image);
        ExpectBits(image, c.bits);
    }
}

TEST(BplG4Coding, TheAreasFirstRowIsOneDimensional)
{
    // Rows 0..4 lie outside the area; rows 5..7 are white: three times
    // the white run of 100 (5 + 8).
    BitRows page(100, 8);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 100; x += 2)
            page.rows[y][x] = 0;
    WholeArea(page);
    istr = 5;
    ExpectBits(page, 3 * 13);
}

TEST(BplG4Coding, RunsCountFromColumnZeroInANarrowArea)
{
    // Columns 10..29 of a 40-pixel row: one white run from column 0 to
    // the end entry at 30 (8 bits), whatever lies left of the area.
    BitRows page(
        {"##########..............................", "########################################"});
    WholeArea(page);
    jstr = 10;
    jend = 30;
    iend = 1;
    ExpectBits(page, 8);
}

class BplG4Memory : public FailingAllocator {};

TEST_F(BplG4Memory, AFailedListIsOutOfMemory)
{
    BitRows page(50, 5);
    WholeArea(page);
    for (int request = 1; request <= 4; ++request) {
        SCOPED_TRACE(request);
        FailAllocation(request);
        EXPECT_EQ(DoG4Coding(page.rows.data(), page.width, page.height(), 1000), 2);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

}  // namespace
