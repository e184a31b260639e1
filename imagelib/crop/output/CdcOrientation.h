// CdcOrientation - a page rotation reduced to a quarter turn.
#pragma once

#include <cstdint>

// Any angle in degrees reduced modulo 360 and rounded to the quarter turn
// of its 45-degree sector: [0,45) 0, [45,135) 90, [135,225) 180,
// [225,315) 270, [315,360) 0. -90 gives 270, 450 gives 90.
int32_t cdcReduceOrientation(int32_t degrees);
