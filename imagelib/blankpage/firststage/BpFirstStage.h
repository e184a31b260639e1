// BpFirstStage - the first stage of the blank-page test: the page reduced
// to about 50 dpi, its paper and backing levels found, the visible backing
// painted white and the edge margin set, ready for the verdict.
//
// Reduction: every scale-th pixel of every scale-th line; grey and colour
// pages take the samples aligned to the page's last pixel (colour as luma
// (19595 R + 38470 G + 7471 B) >> 16), 1-bit pages from the first pixel,
// widths cut to whole bytes, a clear bit 0 and a set bit 255.
//
// Routes (BpRoute): an extreme page (more than 80 % of the working pixels
// at 0..2 or 240..255, every 1-bit page) and a page with two peaks go
// through the centre profile; a page with one peak and a spike more than
// 20 levels away through the spike split; both then build the backing mask
// and paint the backing white when the backing level and the caller's
// backing agree (both dark or both light). Pages with one peak, and the
// spike split after its fill, set the margin from the border blocks; all
// others keep 6.
//
// Dumps (image dumps on): "blank_scale.tif" (the reduction),
// "blank_BW_by_back.tif" (the mask), "blank_fill.tif" and "blank_fill2.tif"
// (G after the row and the column pass); level values at log level 1.
#pragma once

#include "blankpage/entry/BpCall.h"

#include <cstdint>

// On a call the entry has filled in. ERR_SUCCESS with the first-stage
// fields of *pCall set, or ERR_LOWMEMORY with everything the call held
// released.
int32_t bpPrepareWorkingPage(BpCall* pCall);
