// MCDCropOnly - an upright rectangle of the page copied into its own image.
#include "multicrop/outputs/McdProducers.h"

#include "multicrop/records/McdLog.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr const char* kMcdUnitCropOnly = "MCDCropOnly";

}  // namespace

// Copies columns x0 to x1 - 1 and rows y0 to y1 - 1, so x0 = 10, x1 = 14 gives w = 4.
int32_t MCDCropOnly(const uint8_t* page, int32_t xsize, int32_t ysize, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1, int32_t count, uint8_t* output, int32_t index,
                    int32_t n)
{
    static_cast<void>(ysize);
    static_cast<void>(count);
    static_cast<void>(index);
    McdStepLog log("MCDCropOnly", "MCDCropOnly", kMcdUnitCropOnly, __LINE__);
    const int32_t w = x1 - x0, h = y1 - y0;
    // Only grey (n = 1) or colour (n = 3) boxes that are not empty are copied; otherwise the
    // output is left as the caller gave it.
    if ((n == 1 || n == 3) && w > 0 && h > 0) {
        const size_t rowBytes = static_cast<size_t>(w) * n;
        const size_t stride = static_cast<size_t>(xsize) * n;
        // Output rows are packed with no padding, w * n bytes each: w = 4, n = 3 gives 12-byte
        // rows.
        for (int32_t r = 0; r < h; ++r)
            std::memcpy(output + r * rowBytes,
                        page + static_cast<size_t>(y0 + r) * stride + static_cast<size_t>(x0) * n,
                        rowBytes);
    }
    log.Finish(__LINE__);
    return 0;
}
