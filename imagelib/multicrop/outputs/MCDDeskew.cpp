// MCDDeskew - one document straightened into its own image: its frame
// rectangle sampled from the page (McdBilinear.h), the fill where the page
// ends.
#include "multicrop/outputs/McdProducers.h"

#include "multicrop/outputs/McdBilinear.h"
#include "multicrop/records/McdLog.h"

#include <cstddef>

namespace {

constexpr const char* kMcdUnitDeskew = "MCDDeskew";

}  // namespace

int32_t MCDDeskew(const uint8_t* page, int32_t xsize, int32_t ysize, int32_t str_x, int32_t str_y,
                  int32_t end_x, int32_t end_y, int32_t count, double theta, uint8_t* output,
                  int32_t index, int32_t n, int32_t backR, int32_t backG, int32_t backB,
                  int32_t backGrey)
{
    static_cast<void>(count);
    static_cast<void>(index);
    McdStepLog log("MCDDeskew", "MCDDeskew", kMcdUnitDeskew, __LINE__);
    // Any depth but colour is read and written as grey.
    const int32_t bytes = n == 3 ? 3 : 1;
    const uint8_t fill[3] = {static_cast<uint8_t>(n == 3 ? backR : backGrey),
                             static_cast<uint8_t>(backG), static_cast<uint8_t>(backB)};
    const McdBilinearPage sampler(page, xsize, ysize, bytes, theta);
    const int32_t A = sampler.A(), C = sampler.C();
    uint8_t* out = output;
    for (int32_t y = str_y; y < end_y; ++y) {
        int32_t X = str_x * A - y * C;
        int32_t Y = str_x * C + y * A;
        for (int32_t x = str_x; x < end_x; ++x, X += A, Y += C, out += bytes)
            if (!sampler.Sample(X, Y, out))
                for (int32_t b = 0; b < bytes; ++b)
                    out[b] = fill[b];
    }
    log.Finish(__LINE__);
    return 0;
}
