// Zhang-Suen thinning on small drawings ('#' object 0, '.' background
// 255); the expected skeletons are worked out by hand from the deletion
// rules. Buffers are exact, so ASan sees any access outside the image.
#include "frame/ZTfilters.h"
#include "frame/ZTresources.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Drawing = std::vector<std::string>;

Bytes DrawRows(const Drawing& rows, uint8_t background = 255)
{
    Bytes image;
    for (const std::string& row : rows)
        for (char ch : row)
            image.push_back(ch == '#' ? 0 : background);
    return image;
}

struct ThinningCase {
    const char* name;
    Drawing before;
    Drawing after;
};

class Thinning : public ::testing::TestWithParam<ThinningCase> {};

TEST_P(Thinning, LeavesTheExpectedSkeleton)
{
    const ThinningCase& c = GetParam();
    const int width = static_cast<int>(c.before[0].size());
    const int height = static_cast<int>(c.before.size());
    const Bytes image = DrawRows(c.before);
    uint8_t* out = nullptr;
    ASSERT_EQ(ZTGrayImgThining(image.data(), width, height, &out), ZT_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(out, out + image.size()), DrawRows(c.after));
    FreeMemory(out);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, Thinning,
    ::testing::Values(
        // A = 2 inside the line, B = 1 at its ends: nothing goes.
        ThinningCase{
            "HorizontalLine", {".......", ".#####.", "......."}, {".......", ".#####.", "......."}},
        ThinningCase{"LineOnTheLastRow", {".....", "#####"}, {".....", "#####"}},
        ThinningCase{"SinglePixel", {"...", ".#.", "..."}, {"...", ".#.", "..."}},
        ThinningCase{"SinglePixelInACorner", {"#"}, {"#"}},
        // Every pixel of a 2 x 2 block passes on the copy made before the
        // sub-pass, so all four go together.
        ThinningCase{
            "TwoByTwoBlock", {"....", ".##.", ".##.", "...."}, {"....", "....", "....", "...."}},
        ThinningCase{"TwoByTwoInTheBottomCorner", {"...", ".##", ".##"}, {"...", "...", "..."}},
        // First sub-pass keeps N, W and the centre; the second removes N
        // and W (the centre has A = 2). Drawn against the last row.
        ThinningCase{"ThreeByThreeOnTheLastRow",
                     {".....", ".###.", ".###.", ".###."},
                     {".....", ".....", "..#..", "....."}},
        ThinningCase{"Empty", {"....", "...."}, {"....", "...."}}),
    [](const auto& info) { return info.param.name; });

TEST(GrayImgThining, BackgroundBecomesWhiteInTheCallersBuffer)
{
    // Any non-zero value is background and comes out 255; the caller's
    // block is used as it is.
    const Bytes image = DrawRows({"...", ".#.", "..."}, 128);
    Bytes out(9, 7);
    uint8_t* p = out.data();
    ASSERT_EQ(ZTGrayImgThining(image.data(), 3, 3, &p), ZT_OK);
    EXPECT_EQ(p, out.data());
    EXPECT_EQ(out, DrawRows({"...", ".#.", "..."}));
}

TEST(GrayImgThining, RefusesMissingPointers)
{
    const Bytes image(4, 0);
    uint8_t* out = nullptr;
    EXPECT_EQ(ZTGrayImgThining(image.data(), 2, 2, nullptr), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTGrayImgThining(nullptr, 2, 2, &out), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTGrayImgThining(image.data(), 2, -1, &out), ZT_BAD_ARGUMENT);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
