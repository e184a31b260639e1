// MCDChangeBackground - one document carried from the page onto a
// page-sized output that the caller filled with the background: each
// frame position's page pixel and its right, lower and lower-right
// neighbours are copied to the same places, so that only the documents
// remain on the background.
#include "multicrop/outputs/McdProducers.h"

#include "multicrop/records/McdLog.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr const char* kMcdUnitChangeBackground = "MCDChangebackground";

}  // namespace

int32_t MCDChangeBackground(const uint8_t* page, int32_t xsize, int32_t ysize, int32_t str_x,
                            int32_t str_y, int32_t end_x, int32_t end_y, int32_t count,
                            double theta, uint8_t* output, int32_t index, int32_t n)
{
    static_cast<void>(count);
    static_cast<void>(index);
    McdStepLog log("MCDChangeBackground", "MCDChangBack", kMcdUnitChangeBackground, __LINE__);
    const double cs = std::cos(theta), sn = std::sin(theta);
    const auto copy = [&](int64_t x, int64_t y) {
        if (x >= xsize || y >= ysize)
            return;
        const size_t at = (static_cast<size_t>(y) * xsize + static_cast<size_t>(x)) * n;
        std::memcpy(output + at, page + at, static_cast<size_t>(n));
    };
    // The frame's last row and column are not visited.
    for (int32_t yf = str_y; yf <= end_y - 2; ++yf)
        for (int32_t xf = str_x; xf <= end_x - 2; ++xf) {
            double x = xf, y = yf;
            if (theta != 0.0) {
                x = xf * cs - yf * sn;
                y = xf * sn + yf * cs;
            }
            if (!(x >= 0.0 && x <= xsize - 1 && y >= 0.0 && y <= ysize - 1))
                continue;
            const auto xi = static_cast<int64_t>(x), yi = static_cast<int64_t>(y);
            copy(xi, yi);
            copy(xi + 1, yi);
            copy(xi, yi + 1);
            copy(xi + 1, yi + 1);
        }
    log.Finish(__LINE__);
    return 0;
}
