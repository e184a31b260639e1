/*
 * Reduces a rotation angle to a quarter turn.
 */
#include "crop/output/CdcOrientation.h"

int32_t cdcReduceOrientation(int32_t degrees)
{
    // The second +360 and modulo lift negatives into [0,360), so -90 becomes 270.
    const int64_t reduced = ((static_cast<int64_t>(degrees) % 360) + 360) % 360;
    return static_cast<int32_t>((reduced + 45) / 90 % 4 * 90);
}
