// Thresholding, block statistics, 3 x 3 morphology and the gray crop. Every
// buffer is exactly as large as the function may touch, so ASan sees a read
// or write past an image edge.
#include "frame/BinaryImage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ---- LFBinaryImage --------------------------------------------------------

struct ThresholdCase {
    const char* name;
    Bytes source;
    int32_t width, height, threshold, invert;
    Bytes expected;
    double ratio;
};

class Threshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(Threshold, WritesBlackAndWhiteAndTheirRatio)
{
    const ThresholdCase& c = GetParam();
    Bytes dst(c.expected.size(), 0x5A);
    double ratio = -1.0;
    EXPECT_EQ(LFBinaryImage(c.source.data(), c.width, c.height, dst.data(), 0, 0, c.threshold,
                            c.invert, &ratio),
              0);
    EXPECT_EQ(dst, c.expected);
    EXPECT_DOUBLE_EQ(ratio, c.ratio);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Threshold,
    ::testing::Values(
        ThresholdCase{
            "AtThresholdIsWhite", {0, 127, 128, 255}, 4, 1, 128, 0, {0, 0, 255, 255}, 1.0},
        ThresholdCase{"Inverted", {0, 127, 128, 255}, 4, 1, 128, 1, {255, 255, 0, 0}, 1.0},
        ThresholdCase{"InvertAnyNonZero", {0, 127, 128, 255}, 2, 2, 128, -3, {255, 255, 0, 0}, 1.0},
        ThresholdCase{"AllBlack", {0, 10, 127, 3}, 2, 2, 128, 0, {0, 0, 0, 0}, 1.0},
        ThresholdCase{"ThreeBlackToOneWhite", {0, 0, 0, 200}, 4, 1, 128, 0, {0, 0, 0, 255}, 3.0},
        ThresholdCase{
            "OneBlackToThreeWhite", {9, 200, 201, 202}, 2, 2, 10, 0, {0, 255, 255, 255}, 1.0 / 3.0},
        // Nothing written: the destination keeps its bytes.
        ThresholdCase{"NoRows", {0, 255}, 2, 0, 128, 0, {0x5A, 0x5A}, 1.0}),
    [](const auto& info) { return info.param.name; });

// ---- ARStatisticalBinaryImage ---------------------------------------------

// A 10 x 10 block at (1, 1) inside a 12 x 12 image framed with 77s; the
// first `black` block pixels are 0, the next `gray` are 128, the rest 255.
struct BlockCase {
    const char* name;
    int black, gray;
    int32_t modeIn;
    uint8_t painted;  // every block pixel afterwards
    int32_t dense, modeOut;
};

constexpr int32_t kSide = 12;

class BlockStatistics : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockStatistics, PaintsTheBlockByItsShareOfBlack)
{
    const BlockCase& c = GetParam();
    Bytes image(kSide * kSide, 77);
    int n = 0;
    for (int y = 1; y <= 10; ++y)
        for (int x = 1; x <= 10; ++x, ++n)
            image[y * kSide + x] = n < c.black ? 0 : n < c.black + c.gray ? 128 : 255;
    int32_t dense = -1, mode = c.modeIn;
    EXPECT_EQ(ARStatisticalBinaryImage(image.data(), kSide, kSide, 1, 1, 11, 11, &dense, &mode), 0);
    EXPECT_EQ(dense, c.dense);
    EXPECT_EQ(mode, c.modeOut);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool inBlock = x >= 1 && x <= 10 && y >= 1 && y <= 10;
            EXPECT_EQ(image[y * kSide + x], inBlock ? c.painted : 77) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockStatistics,
                         ::testing::Values(BlockCase{"TwoBlack", 2, 0, 0, 255, 0, 1},
                                           // Exactly 3 % is still white.
                                           BlockCase{"ThreeBlack", 3, 0, 0, 255, 0, 1},
                                           BlockCase{"FourBlack", 4, 0, 0, 0, 1, 0},
                                           BlockCase{"AllWhiteLeavesMode", 0, 0, 5, 255, 0, 5},
                                           BlockCase{"GrayOnly", 0, 100, 0, 0, 1, 0},
                                           // Gray is not counted: 2 of 50 counted pixels is 4 %.
                                           BlockCase{"GrayNotCounted", 2, 50, 0, 0, 1, 0},
                                           BlockCase{"ModeEightPaintsGray", 50, 0, 8, 128, 0, 8}),
                         [](const auto& info) { return info.param.name; });

TEST(BlockStatistics, NoRowsIsDenseAndPaintsNothing)
{
    Bytes image(4 * 4, 255);
    image[5] = 0;
    const Bytes before = image;
    int32_t dense = -1, mode = 0;
    EXPECT_EQ(ARStatisticalBinaryImage(image.data(), 4, 4, 0, 2, 4, 2, &dense, &mode), 0);
    EXPECT_EQ(dense, 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(image, before);
}

// ---- LFDilationBinaryImage / LFErosionBinaryImage -------------------------

using MorphologyFn = int (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t);

struct Rule {
    const char* name;
    MorphologyFn fn;
    int32_t background;
    uint8_t field, dot;  // a field of one value with one dot of the other
};

// The dot grows over its 3 x 3 square under each rule: dilation spreads the
// object value (255 - background), erosion the background.
const Rule kRules[] = {
    {"DilateBlackOnWhite", LFDilationBinaryImage, 255, 255, 0},
    {"DilateWhiteOnBlack", LFDilationBinaryImage, 0, 0, 255},
    {"ErodeBlackWithWhiteDot", LFErosionBinaryImage, 255, 0, 255},
    {"ErodeWhiteWithBlackDot", LFErosionBinaryImage, 0, 255, 0},
};

struct DotCase {
    const char* name;
    int32_t width, height, x, y;
};

// Every position class (inner, the four edges, the four corners) and the
// thin images where a pixel has fewer than three neighbours.
const DotCase kDots[] = {
    {"Inner", 5, 4, 2, 1},         {"LastColumn", 5, 4, 4, 2}, {"FirstColumn", 5, 4, 0, 1},
    {"TopRow", 5, 4, 3, 0},        {"BottomRow", 5, 4, 1, 3},  {"TopLeft", 5, 4, 0, 0},
    {"TopRight", 5, 4, 4, 0},      {"BottomLeft", 5, 4, 0, 3}, {"BottomRight", 5, 4, 4, 3},
    {"OneWideMiddle", 1, 5, 0, 2}, {"OneWideTop", 1, 5, 0, 0}, {"OneHighMiddle", 5, 1, 2, 0},
    {"OneHighLast", 5, 1, 4, 0},   {"TwoWide", 2, 3, 0, 0},    {"TwoWideMiddle", 2, 3, 1, 1},
    {"TwoHigh", 4, 2, 3, 1},       {"OneByOne", 1, 1, 0, 0},
};

class DotGrowth : public ::testing::TestWithParam<std::tuple<Rule, DotCase>> {};

TEST_P(DotGrowth, CoversItsSquareInsideTheImage)
{
    const auto& [rule, dot] = GetParam();
    const size_t size = static_cast<size_t>(dot.width) * static_cast<size_t>(dot.height);
    Bytes src(size, rule.field);
    src[static_cast<size_t>(dot.y * dot.width + dot.x)] = rule.dot;
    Bytes dst(size, 0x5A);
    EXPECT_EQ(rule.fn(src.data(), dot.width, dot.height, dst.data(), dot.width, dot.height,
                      rule.background),
              0);
    for (int y = 0; y < dot.height; ++y)
        for (int x = 0; x < dot.width; ++x) {
            const bool near = std::abs(x - dot.x) <= 1 && std::abs(y - dot.y) <= 1;
            EXPECT_EQ(dst[static_cast<size_t>(y * dot.width + x)], near ? rule.dot : rule.field)
                << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DotGrowth, ::testing::Combine(::testing::ValuesIn(kRules), ::testing::ValuesIn(kDots)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

Bytes Picture(const char* rows)
{
    // '#' black, '.' white, 'g' gray 128; one row per line.
    Bytes out;
    for (const char* p = rows; *p; ++p)
        if (*p != '\n')
            out.push_back(*p == '#' ? 0 : *p == 'g' ? 128 : 255);
    return out;
}

TEST(Morphology, ErosionKeepsOnlyTheCentreOfABlackSquare)
{
    const Bytes src = Picture(".....\n"
                              ".###.\n"
                              ".###.\n"
                              ".###.\n"
                              ".....\n");
    Bytes dst(src.size(), 0x5A);
    EXPECT_EQ(LFErosionBinaryImage(src.data(), 5, 5, dst.data(), 5, 5, 255), 0);
    EXPECT_EQ(dst, Picture(".....\n"
                           ".....\n"
                           "..#..\n"
                           ".....\n"
                           "....."));
}

TEST(Morphology, GrayIsCopiedAndNeverSpreads)
{
    // Gray beside black stays gray under dilation; the white beside the
    // gray only turns black when black is also beside it.
    const Bytes src = Picture("g....\n"
                              "...#g\n"
                              ".....\n");
    Bytes dst(src.size(), 0x5A);
    EXPECT_EQ(LFDilationBinaryImage(src.data(), 5, 3, dst.data(), 5, 3, 255), 0);
    EXPECT_EQ(dst, Picture("g.###\n"
                           "..##g\n"
                           "..###\n"));
}

TEST(Morphology, OtherBackgroundFillsAndIsRefused)
{
    for (MorphologyFn fn : {LFDilationBinaryImage, LFErosionBinaryImage}) {
        const Bytes src(6, 0);
        // Fill 3 x 2 of a larger destination: the rest keeps its bytes.
        Bytes dst(8, 0x5A);
        EXPECT_EQ(fn(src.data(), 3, 2, dst.data(), 3, 2, 7), ERR_NOTSUPPORT);
        EXPECT_EQ(dst, (Bytes{7, 7, 7, 7, 7, 7, 0x5A, 0x5A}));
    }
}

// ---- LFCropGrayImage ------------------------------------------------------

TEST(CropGrayImage, CopiesARectanglePacked)
{
    // Source 6 x 4 with pixel (x, y) = 16 y + x.
    Bytes src(6 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            src[static_cast<size_t>(y * 6 + x)] = static_cast<uint8_t>(16 * y + x);
    Bytes dst(3 * 3, 0x5A);
    EXPECT_EQ(LFCropGrayImage(2, 6, 4, dst.data(), 3, 3, src.data(), 1), 0);
    EXPECT_EQ(dst, (Bytes{18, 19, 20, 34, 35, 36, 50, 51, 52}));
}

TEST(CropGrayImage, NoRowsCopiesNothing)
{
    const Bytes src(4, 9);
    Bytes dst(4, 0x5A);
    EXPECT_EQ(LFCropGrayImage(0, 4, 1, dst.data(), 4, 0, src.data(), 0), 0);
    EXPECT_EQ(dst, Bytes(4, 0x5A));
}

}  // namespace
