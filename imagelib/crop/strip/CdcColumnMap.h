// CdcColumnMap - the column map that reads every source column as itself.
//
//   cdcFillIdentityMap   `before` entries of column 0, the identity over
//                        the width, `after` entries of the last column
//
// A column map holds uint16 source column indices (see cdcGetBadPixels_8u);
// its guard entries let a reader step past either end of a line and land
// on the outermost column.
#pragma once

#include <cstdint>

// Fills before + width + after entries of block and returns the entry of
// column 0 (block + before).
uint16_t* cdcFillIdentityMap(uint16_t* block, int32_t before, int32_t width, int32_t after);
