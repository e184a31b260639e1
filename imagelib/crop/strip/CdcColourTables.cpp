/*
 * Precomputes each weight times every byte value, so each conversion is three lookups and a shift,
 * and fills Q with integer square roots.
 */
#include "crop/strip/CdcColourTables.h"

namespace {

// Q[k] for k from here on is the largest magnitude the Cb, Cr ranges give.
constexpr int32_t kMagnitudeCapStart = 182 * 182;
constexpr uint8_t kMagnitudeCap = 182;

}  // namespace

CdcColourTables::CdcColourTables()
{
    for (int32_t v = 0; v < 256; ++v) {
        lumR[v] = kCdcLumWeightR * v;
        lumG[v] = kCdcLumWeightG * v;
        lumB[v] = kCdcLumWeightB * v;
        cbR[v] = kCdcCbWeightR * v;
        cbG[v] = kCdcCbWeightG * v;
        cbB[v] = kCdcCbWeightB * v;
        crR[v] = kCdcCrWeightR * v;
        crG[v] = kCdcCrWeightG * v;
        crB[v] = kCdcCrWeightB * v;
    }
}

void cdcFillChromaMagnitudeTable(uint8_t* table)
{
    int32_t root = 0;
    for (int32_t k = 0; k < kCdcChromaTableSize; ++k) {
        // Without this cap the last entry, k = 33489 = 183 * 183, would read 183 instead of 182.
        if (k >= kMagnitudeCapStart) {
            table[k] = kMagnitudeCap;
            continue;
        }
        // root only grows with k, so the whole table fills in one pass.
        while ((root + 1) * (root + 1) <= k)
            ++root;
        table[k] = static_cast<uint8_t>(root);
    }
}
