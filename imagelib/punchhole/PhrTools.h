// PhrTools - image tools on the 200-dpi working images (one byte a pixel,
// rows without padding).
//
//   PHRFixThreshold   0/255 mask of the levels outside a range
#pragma once

#include <cstdint>

// Sets to 255 every mask pixel whose gray level lies below low or above
// high (the others keep their value), then sets the first and last rows
// and columns to 0. A null *mask is replaced by a new zero-filled
// width x height block, the caller's to release with FreeMemory. 0, or
// ERR_LOWMEMORY (logged) when that block cannot be had. Sizes below 1
// write nothing.
int PHRFixThreshold(const uint8_t* gray, int32_t width, int32_t height, int32_t low, int32_t high,
                    uint8_t** mask);
