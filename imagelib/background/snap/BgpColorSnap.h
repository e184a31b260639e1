// BgpColorSnap - bgpColorSnap: the background pixels of the full page
// that match one of the detected colours take that colour.
//
// Each background pixel (page mask not 0) is decided on its 150-dpi
// sample: its grey level, or its LCC, hue ratio 100 x C1 / C2 and class
// (chromatic, neutral or weak), is compared with the records, starting
// from the colour its 50-dpi label names; the best record whose box,
// widened by a tolerance, holds the sample gives the pixel its RGB.
// Pixels near the page's border (within borderInches) are given the
// border tolerance, others the inner one. A pixel that maps to the same
// 150-dpi sample as its left or upper neighbour repeats that neighbour's
// decision instead of comparing again. Foreground pixels (page mask 0)
// always keep their source bytes.
#pragma once

#include "background/common/BgpRecords.h"

#include <cstdint>

// How far a sample may lie outside a colour's box in L, C1 and C2.
struct BgpTolerance {
    int32_t l, c1, c2;
};

// The page (bits 8, channels 1 or 3; rows srcStride and dstStride apart)
// into pDst, records 1..count. The 150-dpi plane, the page mask and the
// 50-dpi label mask are taken at their images' first samples and read
// through position tables (bgpGetPosition, 12 fraction bits) from the
// page's resolutions to res150, maskRes and res50.
//
// Grey pages: the record nearest the sample's level (below distanceBase,
// or below 80 % of it from the labelled colour) whose L box widened by
// the pixel's L tolerance holds the level gives its lR.
//
// Colour pages: with R = max(ratioBase + (17 - backgroundTolerance) / 3,
// 0) the hue-ratio tolerance, a record of the pixel's class is taken when
// its box holds the sample (chromatic) or its L box widened by the
// tolerance does (neutral); otherwise a weak match by LCC distance and
// hue ratio is kept. The candidate's RGB is taken when L, C1 and C2 lie in
// its box widened by its tolerance and the hue ratio within R of its own.
//
// 1 (also for count 0 or below: nothing is written); -2 for a NULL
// pointer, bits not 8, channels not 1 or 3, a size or resolution below 1,
// a stride below its rows' bytes or a count past the record array; -3
// when a position table or the row of decisions cannot be allocated.
// Nothing is written before the checks and allocations have passed.
int32_t bgpColorSnap(int32_t count, const BGPCOIRecord* pRecords, int32_t bits, int32_t channels,
                     const uint8_t* pSrc, uint8_t* pDst, int32_t width, int32_t height,
                     int32_t srcStride, int32_t dstStride, int32_t xRes, int32_t yRes,
                     const uint8_t* pPlane150, int32_t width150, int32_t height150,
                     int32_t stride150, int32_t res150, const uint8_t* pPageMask, int32_t maskWidth,
                     int32_t maskHeight, int32_t maskStride, int32_t maskRes,
                     const uint8_t* pLabelMask, int32_t width50, int32_t height50, int32_t stride50,
                     int32_t res50, double borderInches, int32_t chromaHigh, int32_t chromaLow,
                     int32_t backgroundTolerance, BgpTolerance innerTolerance,
                     BgpTolerance borderTolerance, int32_t distanceBase, int32_t ratioBase);
