// MCDDeskewOnly - the whole page straightened: a frame rectangle sampled
// from the page (McdBilinear.h) into an output the caller prefilled, which
// shows wherever the page ends.
#include "multicrop/outputs/McdProducers.h"

#include "multicrop/outputs/McdBilinear.h"
#include "multicrop/records/McdLog.h"

namespace {

constexpr const char* kMcdUnitDeskewOnly = "MCDDeskewOnly";

}  // namespace

int32_t MCDDeskewOnly(const uint8_t* page, int32_t xsize, int32_t ysize, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1, double theta, uint8_t* output, int32_t n, int32_t gx,
                      int32_t gy)
{
    McdStepLog log("MCDDeskewOnly", "MCDDesOnly", kMcdUnitDeskewOnly, __LINE__);
    const int32_t bytes = n == 3 ? 3 : 1;  // any depth but colour is grey
    const McdBilinearPage sampler(page, xsize, ysize, bytes, theta);
    const int32_t A = sampler.A(), C = sampler.C();
    uint8_t* out = output;
    for (int32_t y = y0 + gy; y < y1 + gy; ++y) {
        const int32_t left = x0 + gx;
        int32_t X = left * A - y * C;
        int32_t Y = left * C + y * A;
        for (int32_t x = left; x < x1 + gx; ++x, X += A, Y += C, out += bytes)
            sampler.Sample(X, Y, out);
    }
    log.Finish(__LINE__);
    return 0;
}
