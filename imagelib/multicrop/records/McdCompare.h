// McdCompare - the crop's exported qsort comparators.
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// Ascending order for qsort: 1, -1, or 0 for equal values (and for a
// difference that is not a number).
LF_API int32_t MCDcompare_double(const void* a, const void* b);
LF_API int32_t MCDcompare_int(const void* a, const void* b);

}  // extern "C"
