// CdcBorderSearch - what the four border searches share.
//
//   CdcBorderRecord       indices of the caller's found and shadow records
//   CdcEdgeMapView        the edge map of a CDCInfo, tested against a mask
//   cdcRefusalDistance    the 0.8-inch minimum between opposite border points
//   cdcTooClose           whether two border points are within that distance
//   cdcSkewStep           trunc(d x tangent + 0.5), a skew shift over d pixels
//
// The edge map holds one byte a sample pixel with a cleared margin of
// kCdcEdgeMargin pixels all round; the searches read only inside the map
// or skip the position. Positions are sample pixels, x to the right and y
// down.
#pragma once

#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcRecords.h"
#include "crop/strip/CdcEdges.h"

#include <cstdint>

// The caller's two records of four ints (found flags and shadow widths).
enum CdcBorderRecord : int { kCdcBorderTop = 0, kCdcBorderLeft, kCdcBorderRight, kCdcBorderBottom };

// The side searches keep the totals of at most this many columns.
constexpr int32_t kCdcColumnHistory = 64;
// The top and bottom searches keep 2 x shadowRows rows, at most this many.
constexpr int32_t kCdcRowHistory = 256;
// Edge-map bytes above this count as strong in the rotated-border profiles.
constexpr uint8_t kCdcStrongEdge = 15;
// Opposite border points closer than this (inch) are refused.
constexpr float kCdcMinimumBorderDistance = 0.8f;

struct CdcEdgeMapView {
    const uint8_t* origin;
    int32_t width;
    int32_t height;
    int32_t step;

    bool Inside(int64_t x, int64_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    uint8_t At(int64_t x, int64_t y) const { return origin[y * step + x]; }
    // An edge pixel for the mask; positions outside the map never are.
    bool Edge(int64_t x, int64_t y, uint32_t mask) const
    {
        return Inside(x, y) && (At(x, y) & mask) != 0;
    }
};

inline CdcEdgeMapView cdcEdgeMapOf(const CDCInfo& info)
{
    return CdcEdgeMapView{info.pEdgeOrigin, info.SampleWidth, info.SampleHeight,
                          info.nEdgeWidthStep};
}

// A usable analysis: map and sizes present.
inline bool cdcSampleReady(const CDCInfo* info)
{
    return info != nullptr && info->pEdgeOrigin != nullptr && info->SampleWidth >= 1 &&
           info->SampleHeight >= 1 && info->nEdgeWidthStep >= info->SampleWidth &&
           info->SampleResolution >= 1;
}

inline bool cdcFractionBitsValid(int bits)
{
    return bits >= 1 && bits <= kCdcFixedMaxBits;
}

// trunc(0.8 x R) with 0.8 in single precision.
inline int64_t cdcRefusalDistance(int32_t resolution)
{
    return static_cast<int64_t>(kCdcMinimumBorderDistance * static_cast<float>(resolution));
}

inline bool cdcTooClose(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t resolution)
{
    const int64_t limit = cdcRefusalDistance(resolution);
    return (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) <= limit * limit;
}

inline int32_t cdcSkewStep(double distance, double tangent)
{
    return cdcRound(distance * tangent);
}
