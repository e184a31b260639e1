/*
 * Shared helpers for the crop tests that put the engine's global record sets back to a start
 * state, look up identities in the identity run table, fill allocator blocks and drawn strips with
 * contents a test can recognise, and call the background measurement and a reference chroma
 * formula directly. ResetEngineRecords is the one that works on shared engine state.
 */
#include "CropTestSupport.h"

#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace croptest {

void ResetEngineRecords()
{
    // Mode 1 is reset first and mode 0 last, so the set that stays selected afterwards is the one
    // for mode 0.
    for (int mode : {1, 0}) {
        cdcSetCarrierSheetMode(mode);
        CDCRecordSet* set = cdcGetRecordSet();
        for (int side : {0, 1}) {
            // The side flag is set before each reset, and both sides of the set are reset in turn.
            set->in.IsRearSide = side;
            cdcResetInfo(side, &set->bg, &set->in, &set->info, &set->doc, &set->out);
        }
        // The set is left marked as front side, whichever side was reset last.
        set->in.IsRearSide = 0;
    }
}

Identity FindIdentity(int series, CDCIdentityGroup group)
{
    for (size_t i = 0; i < kCdcIdentityRunCount; ++i) {
        const CDCIdentityRun& run = kCdcIdentityRuns[i];
        if (run.nSeries == series && run.group == group)
            return {run.wVID, run.wFirstPID};
    }
    // ADD_FAILURE records a failure without stopping the test, so the caller goes on with {0, 0}.
    ADD_FAILURE() << "no identity of series " << series << " in group " << static_cast<int>(group);
    return {0, 0};
}

uint8_t* OwnedLines(int lines, int step, uint8_t first)
{
    auto* block =
        static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(lines * step), 0));
    // If the allocator returns null, the null is handed back and nothing is filled.
    if (block != nullptr)
        for (int i = 0; i < lines; ++i)
            std::memset(block + i * step, static_cast<uint8_t>(first + i),
                        static_cast<size_t>(step));
    return block;
}

MeasuredBackground MeasureBackground(const uint8_t* data, int bitsPerPixel, int width, int lines,
                                     int step, int dpi, int useLum, int useChr, int detectSide)
{
    // The seven outputs start at -1, so a test can tell which ones the call wrote.
    MeasuredBackground m{0, {-1, -1, -1, -1, -1, -1, -1}};
    m.result = cdcGetBackgroundValue(
        useLum, useChr, detectSide, data, nullptr, bitsPerPixel, width, lines, step, dpi, dpi,
        &m.v.DoDetectHorizontal, &m.v.backgroundVal, &m.v.backgroundValL, &m.v.backgroundValR,
        &m.v.BackgroundLumDiff, &m.v.BackgroundLumVDiff, &m.v.BackgroundChrDiff);
    return m;
}

int ChromaMagnitude(int r, int g, int b)
{
    // These are fixed-point coefficients over 1024, floored. For white (255, 255, 255) cb is 0,
    // because -172 - 338 + 510 = 0, and cr is floor(255 / 1024) = 0.
    const int cb = static_cast<int>(std::floor((-172.0 * r - 338.0 * g + 510.0 * b) / 1024.0));
    const int cr = static_cast<int>(std::floor((512.0 * r - 429.0 * g - 82.0 * b) / 1024.0));
    const int k = cb * cb + cr * cr;
    // At k = 33124 (182 squared) the root is exactly 182, so the cap keeps every larger k at that
    // same value.
    return k >= 33124 ? 182 : static_cast<int>(std::floor(std::sqrt(static_cast<double>(k))));
}

// Each line has five bytes of padding past its row: width 10 with 3 bytes gives step 35, of which
// 30 bytes are drawn and 5 hold 0xEE.
Strip::Strip(int width_, int lines_, int bytes_, const std::function<uint8_t(int, int, int)>& value)
    : width(width_), lines(lines_), bytes(bytes_), step(width_ * bytes_ + 5),
      pixels(static_cast<size_t>(step) * lines_, 0xEE)
{
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytes; ++c)
                Pixel(x, y)[c] = value(x, y, c);
}

}  // namespace croptest
