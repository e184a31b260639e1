// Block fills: which level cell governs which pixels, and the fill rule.
#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

// The page side of 32 and anchor of 12 leave room for every region below: FiveCellCross(5) spans
// block-relative rows -5..9, so absolute rows 7..21, and MoreFillProcessNxN4 spans -4..7, so
// absolute 8..19.
constexpr int kSide = 32;    // test images are kSide x kSide
constexpr int kAnchor = 12;  // the block's top-left pixel at (12, 12)

// The values 0..4 index the cells array in Cleared, and their order is also the order in which the
// cells are passed to the fill functions.
enum Cell { Left, Right, Up, Down, Centre };

struct Rect {
    // Negative rows or columns lie in the blocks above or to the left of the anchored block.
    int r0, r1, c0, c1;  // rows r0..r1, columns c0..c1, inclusive, relative to the block
    Cell cell;
};

struct FillCase {
    const char* name;
    int block;
    // Exactly one of fill and fillNxN is set in each case; Cleared calls fill whenever it is
    // non-null.
    LF_FILL_FUNC* fill;          // or
    LF_FILL_NXN_FUNC* fillNxN;
    std::vector<Rect> regions;
};

using Pixels = std::set<std::pair<int, int>>;

// Pixels cleared when only `lit` holds 255 and every other cell 0, on a
// page of gray 100.
Pixels Cleared(const FillCase& c, Cell lit)
{
    // Every pixel is gray 100 and starts white, so a 0 in result can only come from the fill. A
    // cell of 255 is at or above 100 and clears, while a cell of 0 leaves the pixel white.
    std::vector<uint8_t> gray(kSide * kSide, 100), result(kSide * kSide, 255);
    uint8_t cells[5] = {0, 0, 0, 0, 0};
    cells[lit] = 255;
    // Both pointers start at the anchor, and the stride is kSide, so the fill can reach the
    // neighbouring blocks through negative offsets.
    const uint8_t* g = gray.data() + kAnchor * kSide + kAnchor;
    uint8_t* r = result.data() + kAnchor * kSide + kAnchor;
    if (c.fill != nullptr)
        c.fill(g, r, kSide, &cells[Left], &cells[Right], &cells[Up], &cells[Down], &cells[Centre]);
    else
        c.fillNxN(g, r, kSide, &cells[Left], &cells[Right], &cells[Up], &cells[Down],
                  &cells[Centre], c.block);
    Pixels out;
    for (int i = 0; i < kSide * kSide; ++i) {
        // The whole page is scanned, so a pixel written outside the expected rectangles also turns
        // up in the set and fails the comparison.
        EXPECT_TRUE(result[i] == 0 || result[i] == 255);
        // The flat index becomes block-relative (row, col); for example, index 12*32+13 gives (0,
        // 1).
        if (result[i] == 0)
            out.insert({i / kSide - kAnchor, i % kSide - kAnchor});
    }
    return out;
}

// Returns the union of the rectangles governed by lit; the set removes any overlap.
Pixels Expected(const FillCase& c, Cell lit)
{
    Pixels out;
    for (const Rect& rect : c.regions)
        if (rect.cell == lit)
            for (int r = rect.r0; r <= rect.r1; ++r)
                for (int col = rect.c0; col <= rect.c1; ++col)
                    out.insert({r, col});
    return out;
}

class FillRegions : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillRegions, EachCellGovernsItsPart)
{
    // Each cell is lit alone, so each region is checked in isolation, and comparing whole sets
    // catches both missing and extra pixels.
    for (Cell lit : {Left, Right, Up, Down, Centre})
        EXPECT_EQ(Cleared(GetParam(), lit), Expected(GetParam(), lit)) << "cell " << lit;
}

// Builds the n x n centre block with the four n x n blocks above, below, left and right of it; for
// n = 2, Up covers rows -2..-1 and columns 0..1, and Right covers columns 2..3.
std::vector<Rect> FiveCellCross(int n)
{
    return {{-n, -1, 0, n - 1, Up},       {n, 2 * n - 1, 0, n - 1, Down},
            {0, n - 1, -n, -1, Left},     {0, n - 1, 0, n - 1, Centre},
            {0, n - 1, n, 2 * n - 1, Right}};
}

// Up and Down are as in the cross, but the middle band is three blocks wide (columns -n..2n-1) and
// follows the single cell `strip`; every other cell then expects no cleared pixel.
std::vector<Rect> StripCross(int n, Cell strip)
{
    return {{-n, -1, 0, n - 1, Up}, {n, 2 * n - 1, 0, n - 1, Down}, {0, n - 1, -n, 2 * n - 1, strip}};
}

INSTANTIATE_TEST_SUITE_P(
    Members, FillRegions,
    ::testing::Values(
        FillCase{"FillProcess", 1, FillProcess, nullptr, FiveCellCross(1)},
        FillCase{"FillProcess2x2", 2, FillProcess2x2, nullptr, FiveCellCross(2)},
        FillCase{"FillProcess3x3", 3, FillProcess3x3, nullptr, FiveCellCross(3)},
        FillCase{"FillProcess4x4", 4, FillProcess4x4, nullptr, StripCross(4, Left)},
        FillCase{"FillProcessNxN5", 5, nullptr, FillProcessNxN, StripCross(5, Centre)},
        FillCase{"MoreFillProcess", 1, MoreFillProcess, nullptr,
                 {{-1, -1, -1, 1, Up}, {1, 1, -1, 1, Down}, {0, 0, -1, -1, Left},
                  {0, 0, 0, 0, Centre}, {0, 0, 1, 1, Right}}},
        FillCase{"MoreFillProcess2x2", 2, MoreFillProcess2x2, nullptr,
                 {{-2, -1, -2, 3, Up}, {0, 1, -2, -1, Left}, {0, 1, 0, 1, Centre},
                  {0, 1, 2, 3, Right}, {2, 3, -2, -1, Up}, {2, 3, 0, 1, Down},
                  {2, 3, 2, 3, Up}}},
        FillCase{"MoreFillProcess3x3", 3, MoreFillProcess3x3, nullptr, {{-3, 5, -3, 5, Up}}},
        FillCase{"MoreFillProcessNxN4", 4, nullptr, MoreFillProcessNxN, {{-4, 7, -4, 7, Up}}}),
    [](const auto& info) { return info.param.name; });

TEST(FillProcess, LevelIsInclusive)
{
    // Gray values 0..8 in the block; level 4 blackens 0..4, level 0 only 0,
    // level 255 everything.
    const struct {
        uint8_t level;
        // black counts the gray values 0..8 that are at or below the level; for level 4 these are
        // 0..4, which gives 5.
        int black;
    } cases[] = {{4, 5}, {0, 1}, {255, 9}};
    for (const auto& c : cases) {
        // The four neighbour cells are 0, and gray 200 is above 0, so only the 3 x 3 centre block
        // can turn black, even at level 255.
        std::vector<uint8_t> gray(kSide * kSide, 200), result(kSide * kSide, 255);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                gray[(kAnchor + r) * kSide + kAnchor + col] = static_cast<uint8_t>(r * 3 + col);
        const uint8_t zero = 0;
        FillProcess3x3(gray.data() + kAnchor * kSide + kAnchor,
                       result.data() + kAnchor * kSide + kAnchor, kSide, &zero, &zero, &zero,
                       &zero, &c.level);
        // The count runs over the whole page, so any pixel blackened outside the block would
        // change it.
        int black = 0;
        for (uint8_t v : result)
            black += v == 0;
        EXPECT_EQ(black, c.black) << int{c.level};
    }
}

TEST(FillProcess, FourByFourMiddleStripFollowsTheLeftCell)
{
    // A cell of 50 is below gray 100 and leaves the pixel white, while 200 blackens it. The anchor
    // pixel lies in the middle strip that follows Left in FillProcess4x4, so it stays white, but
    // it follows Centre in FillProcess2x2, so it turns black.
    const uint8_t left = 50, other = 200;
    for (auto [fill, black] :
         {std::pair{&FillProcess4x4, false}, std::pair{&FillProcess2x2, true}}) {
        std::vector<uint8_t> gray(kSide * kSide, 100), result(kSide * kSide, 255);
        fill(gray.data() + kAnchor * kSide + kAnchor, result.data() + kAnchor * kSide + kAnchor,
             kSide, &left, &other, &other, &other, &other);
        EXPECT_EQ(result[kAnchor * kSide + kAnchor] == 0, black);
    }
}

}  // namespace
