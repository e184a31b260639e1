// PhrScene - the working images and the edge band that the detection
// passes and the row analysis read.
#pragma once

#include "punchhole/PhrCircleTemplate.h"

#include <cstdint>

struct PhrScene {
    const uint8_t* gray;  // reduced gray page
    const uint8_t* mask;  // threshold mask, 255 where the page is not hole-coloured
    const uint8_t* edge;  // edge map, 255 on edges
    uint8_t* tag;         // 255 over accepted holes
    int32_t w, h;
    uint8_t bgColor;
    // The inner box; a point outside it lies in the band along an edge.
    int32_t yTop, yBottom, xLeft, xRight;
    const PHRCircleTemplate* templates;

    bool OutsideInnerBox(int32_t x, int32_t y) const
    {
        return y < yTop || y > yBottom || x < xLeft || x > xRight;
    }
    bool InTopOrBottomBand(int32_t y) const { return y < yTop || y > yBottom; }
    bool InLeftOrRightBand(int32_t x) const { return x < xLeft || x > xRight; }
    bool Tagged(int32_t x, int32_t y) const
    {
        return x >= 0 && x < w && y >= 0 && y < h && tag[static_cast<int64_t>(y) * w + x] != 0;
    }
};
