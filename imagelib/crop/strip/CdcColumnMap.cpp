/*
 * Writes zero guards, then the identity 0 .. width - 1, then guards of width - 1, and returns the
 * pointer past the leading guards.
 */
#include "crop/strip/CdcColumnMap.h"

#include <algorithm>

uint16_t* cdcFillIdentityMap(uint16_t* block, int32_t before, int32_t width, int32_t after)
{
    std::fill(block, block + before, uint16_t{0});
    uint16_t* map = block + before;
    for (int32_t j = 0; j < width; ++j)
        map[j] = static_cast<uint16_t>(j);
    std::fill(map + width, map + width + after, static_cast<uint16_t>(width - 1));
    return map;
}
