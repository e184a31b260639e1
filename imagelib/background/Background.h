// Background - what the background module offers the other modules: the
// record of one colour of interest found on a page's foreground.
#pragma once

#include <cstddef>
#include <cstdint>

struct BGPColorOfInterest {
    int32_t lLabel;        // the colour's number: its value in the mask
    int32_t lGroup;        // colours merged as one share a group
    int32_t lType;         // 0 unclassified, 1 chromatic, 2 neutral
    int32_t lAreaPercent;  // of the foreground pixels
    int32_t lHueRatio;     // 100 x C1 / C2
    uint8_t byR;
    uint8_t byG;
    uint8_t byB;
    int32_t lL;  // centre in the luminance-chrominance space
    int32_t lC1;
    int32_t lC2;
    int32_t lLMin;  // lower bounds of the colour's box
    int32_t lC1Min;
    int32_t lC2Min;
    int32_t lLMax;  // upper bounds
    int32_t lC1Max;
    int32_t lC2Max;
};
static_assert(sizeof(BGPColorOfInterest) == 60, "five words, three bytes, nine words");
static_assert(offsetof(BGPColorOfInterest, byR) == 20, "");
static_assert(offsetof(BGPColorOfInterest, lL) == 24, "");
