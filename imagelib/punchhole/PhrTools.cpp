// PhrTools - see the header.
#include "punchhole/PhrTools.h"

#include "frame/Public.h"
#include "frame/debug.h"
#include "punchhole/PhrHoles.h"

#include <algorithm>

int PHRFixThreshold(const uint8_t* gray, int32_t width, int32_t height, int32_t low, int32_t high,
                    uint8_t** mask)
{
    if (width < 1 || height < 1)
        return 0;
    // The size is kept in 64 bits so that width * height cannot overflow.
    const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // A caller's mask is used as it is, must hold width * height bytes, and keeps its earlier 255s
    // wherever the gray lies in range.
    if (*mask == nullptr) {
        *mask = static_cast<uint8_t*>(LFAllocateSize(nullptr, size, LF_ALLOC_ZEROFILL));
        if (*mask == nullptr) {
            MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] Error! Allocate memory fail.\n",
                 kPhrToolsUnit, __LINE__);
            return ERR_LOWMEMORY;
        }
    }
    uint8_t* out = *mask;
    for (uint64_t i = 0; i < size; ++i) {
        if (gray[i] < low || gray[i] > high)
            out[i] = 255;
    }
    const int64_t w = width;
    // The frame is cleared after thresholding, so it ends at 0 whatever the gray levels there are.
    std::fill(out, out + w, 0);
    std::fill(out + (height - 1) * w, out + height * w, 0);
    for (int64_t y = 0; y < height; ++y) {
        out[y * w] = 0;
        out[y * w + w - 1] = 0;
    }
    return 0;
}
