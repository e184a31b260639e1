// PunchHole - what the punch-hole module offers the interface (prefix PHR).
// Everything else in punchhole/ is the module's own, in rooms by phase:
//
//   PhrHoles.h          hole records, the bounded lists, list and tag functions
//   PhrCircleTemplate.h ring and disc templates, reading them around a centre
//   PhrMatch.h          the shape matchers that score one hole at one place
//   PhrTools.h          working-image tools (the fixed threshold)
//   PhrHoleDetection.h  the detection flow over the traced outlines
//   PhrRowAnalysis.h    rows of equally spaced holes along an edge
//
// All searching runs on 200-dpi working images, one byte a pixel, rows
// without padding: the gray page, a 0/255 threshold mask, a 0/255 edge map
// and a tag map in which accepted holes are painted 255.
#pragma once

#include "lumenforge.h"

// ---- Second method (prefix FPHR, helpers Fphr), exported ----------------
//
//   FphrHoles.h   the 100-dpi dark map's hole record, disc templates, FPHRHoleDetect
//   FphrRepair.h  FPHRHoleRepair, FPHRPlotHole, the repair's noise
#include <cstdint>

extern "C" {

// Copies the 8-bit (ScanMode 2) or 24-bit RGB page (any other mode but 1)
// into *ppDst and paints over the punch holes found within 0.7 inch of its
// edges, on a dark backing. A null *ppDst asks for a new zero-filled block
// of the page's size (AllocateMemory; the caller frees it); otherwise it is
// the caller's buffer of that size. A 1-bit page (ScanMode 1, rows of
// (width + 7) / 8 bytes) is copied unchanged. BGColor is only logged.
// Returns 0, or -1 on a bad argument (XRes or YRes below 1, a negative
// size, a null pointer; *ppDst untouched) or a failed allocation (a new
// *ppDst then already holds the copy).
LF_API int32_t FPHRMain(const uint8_t* src, int32_t ImageWidth, int32_t ImageHeight, int32_t XRes,
                        int32_t YRes, int32_t ScanMode, int32_t BGColor, uint8_t** ppDst);

}  // extern "C"
