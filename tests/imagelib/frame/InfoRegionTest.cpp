// DetectInfoRegion on synthetic pages: a document on a dark or light scan
// background.
#include "lumenforge.h"

#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A width x height page of `background` with a `document` rectangle.
using Page = lftest::TestPage;

Page Document(uint32_t width, uint32_t height, int bits, uint8_t background, uint8_t document,
              int left, int top, int right, int bottom, bool lightBackground)
{
    Page p(static_cast<uint8_t>(bits), width, height, background);
    p.ni.InImage.BackgroundColor = lightBackground ? 0x80 : 0x00;
    if (right >= left && bottom >= top)
        p.Fill(LFRect::FromInclusive(left, top, right, bottom), document);
    return p;
}

using Results = std::vector<std::vector<int32_t>>;

Results Detect(const Page& p, int32_t halfStep, int32_t border)
{
    std::vector<uint8_t> work(size_t(p.ni.InImage.Pixel) * p.ni.InImage.Line, 0);
    int32_t results[8][2];
    for (auto& r : results)
        r[0] = r[1] = -1;
    DetectInfoRegion(p.data(), work.data(), &p.ni, halfStep, border, results);
    Results out;
    for (auto& r : results)
        out.push_back({r[0], r[1]});
    return out;
}

// Top edge ends, bottom edge ends, left edge ends, right edge ends.
Results Box(int left, int top, int right, int bottom)
{
    return {{left, top},  {right, top},    {left, bottom},  {right, bottom},
            {left, top},  {left, bottom},  {right, top},    {right, bottom}};
}

TEST(DetectInfoRegion, WhiteDocumentOnDarkBackground)
{
    const Page p = Document(160, 120, 8, 20, 230, 40, 30, 119, 89, false);
    // The first grid positions inside the document are 40 and 32,
    // the last 116 and 88.
    EXPECT_EQ(Detect(p, 2, 0), Box(40, 32, 116, 88));
}

TEST(DetectInfoRegion, DarkDocumentOnLightBackgroundInColour)
{
    const Page p = Document(160, 120, 24, 235, 40, 20, 16, 99, 63, true);
    EXPECT_EQ(Detect(p, 2, 0), Box(20, 16, 96, 60));
}

TEST(DetectInfoRegion, NothingStandsOut)
{
    const Page flat = Document(64, 64, 8, 128, 128, 0, 0, 0, 0, false);
    EXPECT_EQ(Detect(flat, 2, 0), Box(0, 0, 0, 0));
    const Page p = Document(64, 64, 8, 20, 230, 10, 10, 50, 50, false);
    EXPECT_EQ(Detect(p, 0, 0), Box(0, 0, 0, 0));   // no step
    EXPECT_EQ(Detect(p, 2, 32), Box(0, 0, 0, 0));  // border swallows the page
}

}  // namespace
