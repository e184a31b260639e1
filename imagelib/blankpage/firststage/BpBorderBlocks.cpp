// BpBorderBlocks - edge margin from the border blocks (contract in
// BpBorderBlocks.h).
#include "blankpage/firststage/BpBorderBlocks.h"

#include <cstdlib>

namespace {

constexpr int32_t kBlockSide = 5;
constexpr int32_t kBlockCells = kBlockSide * kBlockSide;
constexpr int32_t kTopBottomOffset = 5;  // the top and bottom blocks start at w / 2 + 5
constexpr int32_t kDiffers = 10;         // a block differs beyond this
constexpr int32_t kAlike = 9;            // means within this are alike
constexpr int kBlocks = 4;

int32_t BlockMean(const uint8_t* G, int32_t w, int32_t x0, int32_t y0)
{
    int32_t sum = 0;
    for (int32_t y = y0; y < y0 + kBlockSide; ++y)
        for (int32_t x = x0; x < x0 + kBlockSide; ++x)
            sum += G[int64_t{y} * w + x];
    return sum / kBlockCells;
}

}  // namespace

int32_t bpBorderEdgeMargin(const uint8_t* G, int32_t w, int32_t h, int32_t FirstPeakLevel)
{
    const int32_t xMid = w / 2 + kTopBottomOffset;
    const int32_t yMid = h / 2;
    const int32_t means[kBlocks] = {
        BlockMean(G, w, xMid, 0),               // top
        BlockMean(G, w, xMid, h - kBlockSide),  // bottom
        BlockMean(G, w, 0, yMid),               // left
        BlockMean(G, w, w - kBlockSide, yMid),  // right
    };
    bool differs[kBlocks];
    for (int k = 0; k < kBlocks; ++k)
        differs[k] = std::abs(means[k] - FirstPeakLevel) > kDiffers;
    const auto alike = [&means](int a, int b) { return std::abs(means[a] - means[b]) <= kAlike; };
    for (int a = 0; a < kBlocks; ++a)
        for (int b = a + 1; b < kBlocks; ++b)
            for (int c = b + 1; c < kBlocks; ++c)
                if (differs[a] && differs[b] && differs[c] && alike(a, b) && alike(b, c) &&
                    alike(a, c))
                    return kBpWideEdgeMargin;
    return kBpEdgeMargin;
}
