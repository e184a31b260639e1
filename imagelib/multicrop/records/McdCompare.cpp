// McdCompare - the crop's exported qsort comparators.
#include "multicrop/records/McdCompare.h"

extern "C" {

int32_t MCDcompare_double(const void* a, const void* b)
{
    const double d = *static_cast<const double*>(a) - *static_cast<const double*>(b);
    if (d > 0.0)
        return 1;
    if (d < 0.0)
        return -1;
    return 0;
}

int32_t MCDcompare_int(const void* a, const void* b)
{
    // In 64 bits: a 32-bit difference would wrap for values far apart.
    const int64_t d =
        static_cast<int64_t>(*static_cast<const int32_t*>(a)) - *static_cast<const int32_t*>(b);
    if (d > 0)
        return 1;
    if (d < 0)
        return -1;
    return 0;
}

}  // extern "C"
