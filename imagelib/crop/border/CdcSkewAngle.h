// CdcSkewAngle - the skew of a document measured on its strip's edge map.
//
//   cdcGetSkewedAngle  collects edge points along the top edge and both side
//                      edges of the document's extent (nDocPos_*), lets
//                      every pair on one edge vote for its slope and writes
//                      the centroid of the strongest window of bins
//   cdcGetTanMtx       the pairwise voting into the tangent bins
//
// Slopes and bins are compared in 14-bit fixed point. The angle is in
// degrees, positive when the document is turned counter-clockwise with
// rows growing downwards (its top edge rises from left to right), a
// multiple of the bin width within -45 .. 45.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

constexpr int kCdcTangentShift = 14;
constexpr int32_t kCdcTangentOne = 1 << kCdcTangentShift;

// Half range H of the bins for a bin width (degrees): round(45 / h), with
// widths below kCdcLeastBinWidth raised to it. 0 for a width of 45 or more.
constexpr float kCdcLeastBinWidth = 0.05f;
int32_t cdcSkewHalfRange(float binWidth);

// Pairs i < j whose first coordinates differ by at least leastDistance
// vote for the bin of their slope. histogram and tangents are addressed by
// bin: entries -H - 1 .. H + 1 around the pointers are valid.
void cdcGetTanMtx(const int32_t* first, const int32_t* second, int32_t count, int32_t* histogram,
                  const int32_t* tangents, int32_t H, int32_t leastDistance);

// Returns 1 with *angle written, else 0 with *angle untouched. edgeMask
// selects the map bits that count; seamHalfWidth lines around
// nSmpOriginLine of a continued strip are not searched; pointsPerLine
// points at most per sampled column or line; window is the half-width of
// the voting window in bins and leastVotes the caller's least vote total.
int cdcGetSkewedAngle(uint8_t edgeMask, const CDCInfo& info, int32_t seamHalfWidth, double* angle,
                      float binWidth, int32_t pointsPerLine, int32_t window, int32_t leastVotes);
