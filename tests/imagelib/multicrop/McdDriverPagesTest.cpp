// The crop's entry on drawn 100-dpi pages, read through its log: the
// hand-back test on the test area's edge means, just below and at its
// bound, and a page of more outputs than the size log's numbering table
// holds.
#include "DebugFixture.h"
#include "multicrop/MultiCrop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kBacking = 15, kPaper = 200;

struct GreyPage {
    int32_t w, h;
    std::vector<uint8_t> px;
    GreyPage(int32_t width, int32_t height, uint8_t level)
        : w(width), h(height), px(static_cast<size_t>(width) * height, level)
    {}
    void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t level)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                px[static_cast<size_t>(y) * w + x] = level;
    }
};

// The crop with option 2 (bounding boxes), 2 mm margins, 12.7 mm between
// documents; the result lists released afterwards. Returns the count.
int32_t Crop(GreyPage& p, int32_t* result)
{
    uint8_t** image = nullptr;
    uint32_t* width = nullptr;
    uint32_t* height = nullptr;
    int32_t count = 0, serial = 0;
    float* angle = nullptr;
    *result = MultiCropDeskew(p.w, p.h, p.px.data(), 2, 100, 100, 2, 0, 0, 0, 0, &image, &width,
                              &height, 0, 0, 2.0, 2.0, 2.0, 2.0, 12.7, 0, &image, &width, &height,
                              &count, &serial, &angle, 0, 0, 0, 0);
    MCDFreeMemoryUnsignedChar2D(&image, count);
    MCDFreeMemoryUnsignedLong(&width);
    MCDFreeMemoryUnsignedLong(&height);
    MCDFreeMemoryFloat(&angle);
    return count;
}

class McdDriverPages : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        nDebugLevel = 1;
    }
    std::string Log() const { return Text("DebugLog.Log"); }
};

// A paper page 200 x 67 with a patch of backing inside: 2 mm margins leave
// a test area of 184 x 51 whose four edges are all paper. One backing
// pixel in the area's first column brings that column's mean to
// 255 x 50 / 51 = 250, which is not above 250: the crop goes on.
TEST_F(McdDriverPages, EdgeMeansAbove250HandThePageBack)
{
    struct Case {
        const char* what;
        bool darkPixel;
        const char* sum1;
        bool handedBack;
    };
    const Case cases[] = {
        {"every edge paper", false, "sum1: 255\n", true},
        {"one backing pixel in the first column", true, "sum1: 250\n", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GreyPage p(200, 67, kPaper);
        p.Box(40, 20, 140, 46, kBacking);
        if (k.darkPixel)
            p.px[static_cast<size_t>(8 + 25) * p.w + 8] = 0;  // area (0, 25)
        const std::string before = Log();
        int32_t result = -1;
        Crop(p, &result);
        EXPECT_EQ(result, 0);
        const std::string log = Log().substr(before.size());
        ASSERT_NE(log.find("Reduce_width: 184\nReduce_height: 51\n"), std::string::npos) << log;
        EXPECT_NE(log.find(k.sum1), std::string::npos) << log;
        for (const char* other : {"sum2: 255\n", "sum3: 255\n", "sum4: 255\n"})
            EXPECT_NE(log.find(other), std::string::npos) << other;
        EXPECT_EQ(log.find("Return original image(document may be filled all image)! ") !=
                      std::string::npos,
                  k.handedBack);
    }
}

// 21 squares of 36 mm (142 pixels), 13 mm (51 pixels) apart: 21 outputs,
// the last logged as "out21.raw".
TEST_F(McdDriverPages, TwentyOneDocumentsAreAllLogged)
{
    constexpr int32_t kSide = 142, kGap = 51, kEdge = 60;
    GreyPage p(2 * kEdge + 7 * kSide + 6 * kGap, 2 * kEdge + 3 * kSide + 2 * kGap, kBacking);
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t col = 0; col < 7; ++col) {
            const int32_t x = kEdge + col * (kSide + kGap), y = kEdge + row * (kSide + kGap);
            p.Box(x, y, x + kSide - 1, y + kSide - 1, kPaper);
        }
    int32_t result = -1;
    EXPECT_EQ(Crop(p, &result), 21);
    EXPECT_EQ(result, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("out20.raw width: "), std::string::npos);
    EXPECT_NE(log.find("out21.raw width: "), std::string::npos);
    EXPECT_NE(log.find("out21.raw height: "), std::string::npos);
    EXPECT_EQ(log.find("out22.raw"), std::string::npos);
}

}  // namespace
