// MCDErosion - trims the dilated documents back on one side: an inner
// pixel of 255 whose right neighbour is 0 becomes 0, so every inner
// horizontal run loses its right end; nothing changes vertically, and the
// ring is copied.
#include "multicrop/prepare/McdPreparation.h"

#include "multicrop/prepare/McdMarkImage.h"
#include "multicrop/records/McdLog.h"

#include <cstddef>

extern "C" int32_t MCDErosion(const uint8_t* in, int32_t W, int32_t H, uint8_t* out)
{
    McdStepLog log("MCDErosion", "MCDEro", kMcdUnitErosion, __LINE__);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(y) * W + x;
            const bool rightEnd =
                mcdIsInner(x, y, W, H) && in[at] == kMcdDocument && in[at + 1] == 0;
            out[at] = rightEnd ? 0 : in[at];
        }
    }
    log.Finish(__LINE__);
    return 0;
}
