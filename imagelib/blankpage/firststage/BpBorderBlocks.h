// BpBorderBlocks - the edge margin of a page with one peak, from four
// 5 x 5 blocks on its border.
//
// The blocks: top (rows 0..4) and bottom (rows h - 5..h - 1) at columns
// w / 2 + 5..w / 2 + 9; left (columns 0..4) and right (columns w - 5..w - 1)
// at rows h / 2..h / 2 + 4. A block differs when its mean (sum / 25) lies
// more than 10 from FirstPeakLevel. Three blocks that all differ, with means
// pairwise within 9, show a frame of one level around the page: the verdict
// then keeps a wider margin.
#pragma once

#include <cstdint>

constexpr int32_t kBpEdgeMargin = 6;       // every route without the blocks
constexpr int32_t kBpWideEdgeMargin = 11;  // a frame shows on three sides

// kBpWideEdgeMargin or kBpEdgeMargin. Needs w >= 19 and h >= 10.
int32_t bpBorderEdgeMargin(const uint8_t* G, int32_t w, int32_t h, int32_t FirstPeakLevel);
