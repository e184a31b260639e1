// The edge margin from the four border blocks.
#include "blankpage/firststage/BpBorderBlocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kW = 41, kH = 23;
constexpr int32_t kPeak = 128;

struct Block {
    int32_t x0, y0;
};
// w / 2 + 5 = 25; h / 2 = 11.
constexpr Block kTop{25, 0}, kBottom{25, kH - 5}, kLeft{0, 11}, kRight{kW - 5, 11};

void Paint(std::vector<uint8_t>& G, Block b, uint8_t level)
{
    for (int32_t y = b.y0; y < b.y0 + 5; ++y)
        for (int32_t x = b.x0; x < b.x0 + 5; ++x)
            G[static_cast<size_t>(y) * kW + x] = level;
}

TEST(BpBorderEdgeMargin, ThreeAlikeDifferingBlocksWidenTheMargin)
{
    struct Case {
        const char* what;
        int top, bottom, left, right;  // block levels; the page is at the peak
        int32_t margin;
    };
    const Case cases[] = {
        {"three within 9 of each other", 200, 205, 209, kPeak, kBpWideEdgeMargin},
        {"all four alike", 40, 40, 40, 40, kBpWideEdgeMargin},
        {"three darker, right alike", kPeak, 100, 105, 109, kBpWideEdgeMargin},
        {"two only", 200, 200, kPeak, kPeak, kBpEdgeMargin},
        {"three, two of them 10 apart", 200, 205, 210, kPeak, kBpEdgeMargin},
        {"one at exactly 10 from the peak", 139, 139, 138, kPeak, kBpEdgeMargin},
        {"none", kPeak, kPeak, kPeak, kPeak, kBpEdgeMargin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> G(static_cast<size_t>(kW) * kH, kPeak);
        Paint(G, kTop, static_cast<uint8_t>(c.top));
        Paint(G, kBottom, static_cast<uint8_t>(c.bottom));
        Paint(G, kLeft, static_cast<uint8_t>(c.left));
        Paint(G, kRight, static_cast<uint8_t>(c.right));
        EXPECT_EQ(bpBorderEdgeMargin(G.data(), kW, kH, kPeak), c.margin);
    }
}

TEST(BpBorderEdgeMargin, BlockMeansAreTruncatedAndOnlyTheBlocksCount)
{
    // Three blocks at 139 differ by 11; one cell of 114 in the left block
    // brings its sum to 3450, a mean of 138: no longer more than 10 away.
    std::vector<uint8_t> G(static_cast<size_t>(kW) * kH, kPeak);
    Paint(G, kTop, 139);
    Paint(G, kBottom, 139);
    Paint(G, kLeft, 139);
    EXPECT_EQ(bpBorderEdgeMargin(G.data(), kW, kH, kPeak), kBpWideEdgeMargin);
    G[static_cast<size_t>(kLeft.y0) * kW + kLeft.x0] = 114;
    EXPECT_EQ(bpBorderEdgeMargin(G.data(), kW, kH, kPeak), kBpEdgeMargin);

    // Dark cells just beside the blocks change nothing.
    std::vector<uint8_t> beside(static_cast<size_t>(kW) * kH, kPeak);
    Paint(beside, Block{kTop.x0 - 5, 0}, 20);
    Paint(beside, Block{kBottom.x0 + 5, kH - 5}, 20);
    Paint(beside, Block{5, kLeft.y0}, 20);
    EXPECT_EQ(bpBorderEdgeMargin(beside.data(), kW, kH, kPeak), kBpEdgeMargin);
}

}  // namespace
