// FphrRemoval - the second method's whole run, with the holes it found.
//
//   FphrHoleList, FphrFound   the three lists of one run (general, small, large)
//   FphrRemoveHoles           FPHRMain, also handing back the lists
#pragma once

#include "punchhole/FphrHoles.h"

#include <cstdint>

struct FphrHoleList {
    FPHRHole holes[kFphrListCapacity];
    int32_t count = 0;
};

// Box test, radius-8 disc test and radius-12 disc test, each in the order found.
struct FphrFound {
    FphrHoleList general;
    FphrHoleList small;
    FphrHoleList large;
};

// As FPHRMain; when found is not null it receives the lists the search
// built (left empty when no search ran).
int32_t FphrRemoveHoles(const uint8_t* src, int32_t imageWidth, int32_t imageHeight, int32_t xRes,
                        int32_t yRes, int32_t scanMode, int32_t bgColor, uint8_t** ppDst,
                        FphrFound* found);
