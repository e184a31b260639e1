// BpPaperLevels - which of the page's two levels is paper and which the
// scanner's backing.
//
//   bpCentreProfile   two peaks (or an extreme page): decided by the rows
//                     of the page's centre column
//   bpSpikeSplit      one peak and a spike far from it: the spike is the
//                     backing
#pragma once

#include "blankpage/entry/BpCall.h"

#include <cstdint>

// Classes each row dark or light by G at column w / 2 + 10 against
// ValleyLevel (the midpoint of the two peaks when it is still 0), counts
// the class changes and the crossings of ValleyLevel at column w / 2 + 20
// between neighbouring rows, and sets PaperLevel and BackLevel: a page
// whose three first and three last rows share a class is read as paper in
// the middle when the profile shows exactly one band of the other class
// (two changes, two crossings, more than 20 rows); otherwise, and on an
// extreme page, the class of most rows is paper. NumOfPeak becomes 2.
// profile holds h bytes of scratch. Needs w >= 41 and h >= 6.
void bpCentreProfile(const uint8_t* G, int32_t w, int32_t h, bool bExtreme, uint8_t* profile,
                     BpLevels* pLevels);

// BackLevel = SpikeLevel, PaperLevel = the peak; the valley one level from
// the spike towards the peak, and the first and second peaks the lower and
// the higher of the two.
void bpSpikeSplit(BpLevels* pLevels);
