// BgpMaskDilation - bgpMaskDilation: one value of a mask grown by one
// sample in the four main directions (contract in BgpPipeline.h).
//
// The mask is rewritten row by row; the row above (already rewritten) and
// the current row are read from copies of their values before the call,
// the row below from the mask itself, which is still untouched there.
#include "background/pipelines/BgpPipeline.h"

#include "background/common/BgpCommon.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kUnit = "BGPBackgroundProcessingLib";
constexpr int32_t kLeastHeight = 3;

}  // namespace

int32_t bgpMaskDilation(uint8_t* pMask, int32_t width, int32_t height, int32_t stride,
                        int32_t value)
{
    const BgpLog log(kUnit, __func__, kBgpHelperLevel, __LINE__);
    if (pMask == nullptr || height < kLeastHeight || width < 1 || stride < width)
        return log.WrongParameters(__LINE__);
    BgpBlock<uint8_t> rows(2 * uint64_t(width));
    if (!rows)
        return log.NoMemory(__LINE__, rows.bytes());

    const auto v = static_cast<uint8_t>(value);
    uint8_t* before[2] = {rows.get(), rows.get() + width};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pMask + int64_t{y} * stride;
        uint8_t* current = before[y & 1];
        const uint8_t* above = y > 0 ? before[(y - 1) & 1] : current;
        std::memcpy(current, row, size_t(width));
        const uint8_t* below = y + 1 < height ? row + stride : current;
        auto grow = [&](int32_t x) {
            if (current[x] == v)
                return;
            const bool left = x > 0 && current[x - 1] == v;
            const bool right = x + 1 < width && current[x + 1] == v;
            if (left || right || above[x] == v || below[x] == v)
                row[x] = v;
        };
        grow(0);
        // Inside the row every sample has both neighbours: written whole,
        // without branches, so that the loop runs in vectors.
        for (int32_t x = 1; x + 1 < width; ++x) {
            const bool near = (current[x - 1] == v) | (current[x + 1] == v) | (above[x] == v) |
                              (below[x] == v) | (current[x] == v);
            row[x] = near ? v : current[x];
        }
        if (width > 1)
            grow(width - 1);
    }
    return log.Return(__LINE__, kBgpOk);
}
