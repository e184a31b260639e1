// Background.h - the feeder background of a job and the padding values.
//
//   GetBackgroundToBuffer   reads the background lines of both sides, runs
//                           them through the model's background chains and
//                           keeps them in the item (skipped while the kept
//                           one still fits the request)
//   CountingPaddingValues   one padding value per side and channel, measured
//                           on the background or taken from the gamma tables
//   DoClearBackground       frees the kept background
//   ScanBackgroundToBuffer  the models that scan their background themselves
//
// The kept background belongs to the item and survives from job to job
// while its key (application XRes, ScanMode, ScanMethod, background lines),
// the pixel count and the gamma tables stay the same. Both capture
// functions run on the I/O thread; the background-ready event is the only
// state another thread waits on.
#pragma once

#include <cstdint>

struct CScannerManagerScannerItem;

// Always true: a failed capture leaves a zero background marked invalid,
// so the next job captures again.
bool GetBackgroundToBuffer(CScannerManagerScannerItem *pItem);
bool CountingPaddingValues(CScannerManagerScannerItem *pItem);
void DoClearBackground(CScannerManagerScannerItem *pItem);
bool ScanBackgroundToBuffer(CScannerManagerScannerItem *pItem);
