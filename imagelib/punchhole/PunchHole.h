// PunchHole - what the punch-hole module offers the interface (prefix PHR).
// Everything else in punchhole/ is the module's own, in rooms by phase:
//
//   PhrHoles.h          hole records, the bounded lists, list and tag functions
//   PhrCircleTemplate.h ring and disc templates, reading them around a centre
//   PhrMatch.h          the shape matchers that score one hole at one place
//   PhrTools.h          working-image tools (threshold, resampling, gray, edges)
//   PhrHoleDetection.h  the detection flow over the traced outlines
//   PhrRowAnalysis.h    rows of equally spaced holes along an edge
//   PhrHoleRepair.h     filling the holes in the full-resolution page
//   PhrMain.h           the pipeline from the page to the repaired copy
//   PhrPlotHole.h       the hole lists drawn over the working image in colour
//
// All searching runs on 200-dpi working images, one byte a pixel, rows
// without padding: the gray page, a 0/255 threshold mask, a 0/255 edge map
// and a tag map in which accepted holes are painted 255.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// Finds the punch holes near the edges of a gray (ScanMode 2) or colour
// (ScanMode 4, R, G, B) page of ImageWidth x ImageHeight pixels, rows
// without padding, at Res dpi, and repairs them in a copy: *ppDes when it
// holds a block of that size, else a new block of the library's allocator
// stored there (the caller's, released with FreeMemory). BGColor is the
// backing's gray level (below 104 dark); SensitiveLevel 0 is the default,
// 1..100 from least to most sensitive, negative the least.
// Returns 0; ERR_BADVALUE for another ScanMode, a Res below 50 (the
// 200-dpi working copy would outgrow the page by more than 16 times) or a
// size below 1 (nothing allocated, *ppDes untouched); ERR_LOWMEMORY when a block
// cannot be had (everything released, *ppDes untouched). Detection and
// repair failures are not passed on. A page whose 200-dpi copy has no
// pixel is copied unchanged.
int32_t PHRMain(const void* pSrc, int32_t ImageWidth, int32_t ImageHeight, uint16_t Res,
                uint8_t ScanMode, uint8_t BGColor, int32_t SensitiveLevel, void** ppDes);

// ---- Second method (prefix FPHR, helpers Fphr), exported ----------------
//
//   FphrHoles.h   the 100-dpi dark map's hole record, disc templates, FPHRHoleDetect
//   FphrRepair.h  FPHRHoleRepair, FPHRPlotHole, the repair's noise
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
