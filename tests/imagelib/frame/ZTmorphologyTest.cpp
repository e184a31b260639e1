// Grey erosion and dilation with a square element. Pictures are drawn as
// rows of characters; expectations are either drawn by hand or derived from
// the neighbourhood definition (any level pixel within one step), not from
// the scan the code makes. Buffers are exactly width x height, so ASan sees
// any access past the image.
#include "frame/ZTfilters.h"
#include "frame/ZTresources.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kLevel = 100;  // '#' in a drawing
constexpr uint8_t kOther = 30;   // '.' in a drawing

Bytes Draw(const std::vector<std::string>& rows)
{
    Bytes image;
    for (const std::string& row : rows)
        for (char ch : row)
            image.push_back(ch == '#' ? kLevel : kOther);
    return image;
}

const std::vector<int> kOnes3(9, 1);

// A fresh output, released at scope end.
struct Output {
    uint8_t* p = nullptr;
    ~Output() { FreeMemory(p); }
};

// Every pixel with a level pixel within one step (Chebyshev distance 1,
// itself included, clipped to the image) is marked - except that a corner
// pixel does not count itself.
Bytes NeighbourhoodMarks(const Bytes& image, int width, int height, uint8_t mark)
{
    Bytes marks(image.size(), 0);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const bool corner = (r == 0 || r == height - 1) && (c == 0 || c == width - 1);
            for (int qr = 0; qr < height; ++qr)
                for (int qc = 0; qc < width; ++qc) {
                    if (std::abs(qr - r) > 1 || std::abs(qc - c) > 1)
                        continue;
                    if (corner && qr == r && qc == c)
                        continue;
                    if (image[qr * width + qc] == kLevel)
                        marks[r * width + c] = mark;
                }
        }
    return marks;
}

struct DilationCase {
    const char* name;
    std::vector<std::string> picture;
};

class DilationThreeByThree : public ::testing::TestWithParam<DilationCase> {};

TEST_P(DilationThreeByThree, MarksEveryPixelNextToTheLevel)
{
    const std::vector<std::string>& rows = GetParam().picture;
    const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows[0].size());
    const Bytes image = Draw(rows);
    Output out;
    ASSERT_EQ(ZTDilationGray(image.data(), &out.p, width, height, kLevel, kLevel, 200,
                             kOnes3.data(), 3, ZT_KEY_UNTRACKED),
              ZT_OK);
    EXPECT_EQ(Bytes(out.p, out.p + image.size()), NeighbourhoodMarks(image, width, height, 200));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DilationThreeByThree,
    ::testing::Values(DilationCase{"InteriorDot",
                                   {"......", "......", "...#..", "......", "......"}},
                      DilationCase{"EdgeDots", {"..#...", "......", "#.....", ".....#", "...#.."}},
                      // Each corner alone at the level: itself stays unmarked.
                      DilationCase{"Corners", {"#....#", "......", "......", "#....#"}},
                      DilationCase{"Scattered", {"#..#...", ".#....#", "....#..", "#......"}},
                      DilationCase{"TwoByTwo", {"#.", ".."}},
                      DilationCase{"TwoRows", {".#...", "....#"}}),
    [](const auto& info) { return info.param.name; });

TEST(DilationGray, CornerIsMarkedOnlyThroughItsNeighbours)
{
    // Only the top-left corner holds the level: its three neighbours are
    // marked, the corner itself is not.
    const Bytes image = Draw({"#...", "....", "...."});
    Output out;
    ASSERT_EQ(ZTDilationGray(image.data(), &out.p, 4, 3, kLevel, kLevel, 255, kOnes3.data(), 3,
                             ZT_KEY_UNTRACKED),
              ZT_OK);
    const Bytes expected = {0, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(out.p, out.p + 12), expected);
}

TEST(ErosionGray, ImageInsideTheIntervalLeavesAFreshOutputZero)
{
    const Bytes image = {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 40, 41, 42, 43, 44};
    for (int size : {1, 3, 5}) {
        const std::vector<int> element(static_cast<size_t>(size * size), 1);
        Output out;
        ASSERT_EQ(ZTErosionGray(image.data(), &out.p, 4, 4, 40, 50, element.data(), size,
                                ZT_KEY_UNTRACKED),
                  ZT_OK);
        EXPECT_EQ(Bytes(out.p, out.p + 16), Bytes(16, 0)) << "size " << size;
    }
}

TEST(ErosionGray, MarksWhereTheElementMeetsAPixelOutside)
{
    // One pixel outside the interval: with a 3 x 3 element every pixel
    // within one step of it is marked 255, corner (0, 0) through its
    // neighbour (1, 1).
    const Bytes image = Draw({"#####", "#.###", "#####", "#####"});
    Output out;
    ASSERT_EQ(ZTErosionGray(image.data(), &out.p, 5, 4, kLevel, kLevel, kOnes3.data(), 3,
                            ZT_KEY_UNTRACKED),
              ZT_OK);
    const Bytes expected = {255, 255, 255, 0, 0, 255, 255, 255, 0, 0,
                            255, 255, 255, 0, 0, 0,   0,   0,   0, 0};
    EXPECT_EQ(Bytes(out.p, out.p + 20), expected);
}

TEST(ErosionGray, OnlyTheElementsCellsCount)
{
    // A 3 x 3 element holding just its top-left cell: interior pixel
    // (r, c) looks at (r - 1, c - 1) alone. The border still uses 3 x 3.
    const std::vector<int> element = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes image = Draw({"######", "#.####", "######", "######", "######"});
    Output out;
    ASSERT_EQ(ZTErosionGray(image.data(), &out.p, 6, 5, kLevel, kLevel, element.data(), 3,
                            ZT_KEY_UNTRACKED),
              ZT_OK);
    Bytes expected(30, 0);
    // Border pixels next to (1, 1): (0,0) corner, (0,1), (0,2), (1,0), (2,0).
    for (int index : {0, 1, 2, 6, 12})
        expected[static_cast<size_t>(index)] = 255;
    expected[2 * 6 + 2] = 255;  // interior (2, 2) looks at (1, 1)
    EXPECT_EQ(Bytes(out.p, out.p + 30), expected);
}

TEST(DilationGray, FiveByFiveLeavesTheBandsUntouched)
{
    // Every pixel at the level: border and interior are all marked, rows 1
    // and height - 2 and columns 1 and width - 2 keep the caller's bytes.
    const int width = 8, height = 7;
    const Bytes image(width * height, kLevel);
    const std::vector<int> element(25, 1);
    Bytes out(width * height, 77);
    uint8_t* p = out.data();
    ASSERT_EQ(ZTDilationGray(image.data(), &p, width, height, kLevel, kLevel, 200, element.data(),
                             5, ZT_KEY_UNTRACKED),
              ZT_OK);
    EXPECT_EQ(p, out.data());
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const bool band = r == 1 || r == height - 2 || c == 1 || c == width - 2;
            const bool border = r == 0 || r == height - 1 || c == 0 || c == width - 1;
            EXPECT_EQ(out[r * width + c], band && !border ? 77 : 200) << r << "," << c;
        }
}

TEST(DilationGray, ElementLargerThanTheImageLeavesTheInteriorAlone)
{
    const Bytes image(9, kLevel);
    const std::vector<int> element(49, 1);
    Output out;
    ASSERT_EQ(ZTDilationGray(image.data(), &out.p, 3, 3, kLevel, kLevel, 9, element.data(), 7,
                             ZT_KEY_UNTRACKED),
              ZT_OK);
    const Bytes expected = {9, 9, 9, 9, 0, 9, 9, 9, 9};
    EXPECT_EQ(Bytes(out.p, out.p + 9), expected);
}

TEST(Morphology, NarrowImagesGetAnOutputAndNoBorderMarks)
{
    // 1 x 1, 1 x 4 and 4 x 1: with a 3 x 3 element nothing fits and the
    // border needs 2 x 2, so the fresh output stays 0.
    for (auto [width, height] : {std::pair{1, 1}, std::pair{1, 4}, std::pair{4, 1}}) {
        const Bytes image(static_cast<size_t>(width * height), kLevel);
        Output dilated, eroded;
        ASSERT_EQ(ZTDilationGray(image.data(), &dilated.p, width, height, 0, 255, 9, kOnes3.data(),
                                 3, ZT_KEY_UNTRACKED),
                  ZT_OK);
        ASSERT_EQ(ZTErosionGray(image.data(), &eroded.p, width, height, 0, 0, kOnes3.data(), 3,
                                ZT_KEY_UNTRACKED),
                  ZT_OK);
        EXPECT_EQ(Bytes(dilated.p, dilated.p + image.size()), Bytes(image.size(), 0));
        EXPECT_EQ(Bytes(eroded.p, eroded.p + image.size()), Bytes(image.size(), 0));
    }
}

TEST(Morphology, RefusesMissingPointersAndBadSizes)
{
    const Bytes image(4, kLevel);
    uint8_t* out = nullptr;
    EXPECT_EQ(
        ZTDilationGray(image.data(), nullptr, 2, 2, 0, 0, 1, kOnes3.data(), 3, ZT_KEY_UNTRACKED),
        ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTDilationGray(nullptr, &out, 2, 2, 0, 0, 1, kOnes3.data(), 3, ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTErosionGray(image.data(), &out, 2, 2, 0, 0, nullptr, 3, ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTErosionGray(image.data(), &out, 2, 2, 0, 0, kOnes3.data(), -3, ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTErosionGray(image.data(), &out, -2, 2, 0, 0, kOnes3.data(), 3, ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
