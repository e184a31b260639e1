// BpPeaks - the working page's histogram and what its peaks say.
//
//   bpCountLevels     H over the first count pixels of G
//   bpCountExtreme    pixels at levels 0..2 and 240..255
//   bpFindPeaks       spikes flattened, H smoothed twice, peaks, valley,
//                     maximum and paper level (H is changed)
//   bpTrimmedHeight   the height without a bottom band at the spike level
//   bpLevelZeroPeak   level 0 taken as a peak of its own
//   bpPeakRoute       the route the peaks choose
//
// H holds 256 signed 32-bit counts. A peak is a level above two rising and
// two falling neighbours counting more than 100; a spike is one level
// more than 20000 above both neighbours, as a flat band of one level
// leaves it, and is flattened before the peaks are sought.
#pragma once

#include "blankpage/entry/BpCall.h"

#include <cstdint>

void bpCountLevels(const uint8_t* G, int64_t count, int32_t* H);
int32_t bpCountExtreme(const int32_t* H);

// Fills NumOfPeak, the first and second peak, ValleyLevel, SpikeLevel, the
// maximum and PaperLevel (the first peak when it is the only one, else 0).
// pLevels starts as a fresh BpLevels.
void bpFindPeaks(int32_t* H, BpLevels* pLevels);

// With a spike: the index of the lowest row, walking up from the last,
// whose first pixel is not at SpikeLevel, less one, so the band and the
// two rows above it go. h itself without a spike, when every row starts at
// the spike level, or when the trim would leave fewer than
// kBpLeastWorkingHeight rows.
int32_t bpTrimmedHeight(const uint8_t* G, int32_t w, int32_t h, int32_t SpikeLevel);

// Level 0 becomes the first peak when it counts more than half the
// maximum; the earlier first peak becomes the second.
void bpLevelZeroPeak(const int32_t* H, BpLevels* pLevels);

BpRoute bpPeakRoute(const BpLevels& levels);
