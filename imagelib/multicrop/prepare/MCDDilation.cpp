// MCDDilation - closes one-pixel gaps in the marked documents. An inner
// pixel of 255 spreads to its left and upper neighbours only (what writing
// the four-neighbour cross in row order leaves, every later pixel's own
// write replacing what an earlier one put to its right or below); inner
// pixels become 0 or 255, ring pixels keep their value unless an inner
// 255 lies to their right or below.
#include "multicrop/prepare/McdPreparation.h"

#include "multicrop/prepare/McdMarkImage.h"
#include "multicrop/records/McdLog.h"

#include <cstddef>

extern "C" int32_t MCDDilation(const uint8_t* in, int32_t W, int32_t H, uint8_t* out)
{
    McdStepLog log("MCDDilation", "MCDDil", kMcdUnitDilation, __LINE__);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(y) * W + x;
            const bool fromRight = mcdIsInner(x + 1, y, W, H) && in[at + 1] == kMcdDocument;
            const bool fromBelow = mcdIsInner(x, y + 1, W, H) && in[at + W] == kMcdDocument;
            if (fromRight || fromBelow)
                out[at] = kMcdDocument;
            else if (mcdIsInner(x, y, W, H))
                out[at] = in[at] == kMcdDocument ? kMcdDocument : 0;
            else
                out[at] = in[at];
        }
    }
    log.Finish(__LINE__);
    return 0;
}
