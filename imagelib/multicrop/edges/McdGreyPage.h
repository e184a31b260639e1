// McdGreyPage - the edge detector's view of the grey page: plain
// (backing-like) pixels and positions.
//
// A pixel is plain when it is dark (at most kMcdPlainLevel) and no more
// than kMcdPlainRise brighter than its previous pixel along the line being
// walked; a position is plain when its pixel or its companion, the pixel
// one line further inwards, is plain against its own previous pixel (lying
// the same way). Any other position is an edge position: document under
// both. A search that meets kMcdEdgeRun edge positions in a row has found
// the document's edge.
#pragma once

#include "multicrop/edges/McdEdgeState.h"

#include <cstdint>

constexpr int kMcdPlainLevel = 50;
constexpr int kMcdPlainRise = 36;
constexpr int32_t kMcdEdgeRun = 6;

class McdGreyPage {
public:
    explicit McdGreyPage(const McdEdgeCall& c) : grey_(c.gray_image), width_(c.xsize) {}
    int At(int32_t c, int32_t r) const { return grey_[static_cast<int64_t>(r) * width_ + c]; }
    bool Plain(int32_t c, int32_t r, int32_t prevC, int32_t prevR) const
    {
        const int g = At(c, r);
        return g <= kMcdPlainLevel && g - At(prevC, prevR) <= kMcdPlainRise;
    }
    // Position (c, r), its previous pixel (backC, backR) away, its companion
    // (onC, onR) away.
    bool PlainPosition(int32_t c, int32_t r, int32_t backC, int32_t backR, int32_t onC,
                       int32_t onR) const
    {
        return Plain(c, r, c + backC, r + backR) ||
               Plain(c + onC, r + onR, c + onC + backC, r + onR + backR);
    }

private:
    const uint8_t* grey_;
    int32_t width_;
};
