// Features - a reference record's shape features from a traced outer
// contour, by the library's own routines, and where the contour begins.
//
//   aot::StartCrossings   the candidate start points of an upright sample
//   aot::BegunAt          the contour's points begun at one of them
//   aot::MeasureFeatures  ft, ftNorm2, distanceFn, curve and the ratio
//                         window of the contour begun at a start point
//   aot::QueryFt          a contour's ft as the matcher's query holds it
//   aot::RatioWindow, aot::WindowOf
//                         the width-height window round a sample's ratio
//
// Start point. The reference's start lies straight above its centroid
// (startDirFlag 1) or straight below it (0). The points strictly on that
// side in the column nearest the centroid's x form crossings: maximal runs
// of consecutive contour points (the run through the contour's end joins
// the one at its beginning). Each crossing stands for its point farthest
// from the centroid, the first of equal ones; the crossings come in the
// tracer's order, and the first is the start unless its values break a
// rule of the row. The far end matters where a vertical edge lies on the
// column: its first point may sit next to the centroid.
//
// A contour is the tracer's list, its start point first and last; begun
// elsewhere the list is turned as a whole, so the doubled point stays.
#pragma once

#include "orientation/records/AORecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aot {

// Indices (0..n-2) of the crossings' points in the tracer's order; empty
// when the column holds no point on that side.
std::vector<int32_t> StartCrossings(const std::vector<AOPContourPoint>& points,
                                    uint8_t startDirFlag);

// The same list turned to begin at index start.
std::vector<AOPContourPoint> BegunAt(const std::vector<AOPContourPoint>& points, int32_t start);

struct RatioWindow {
    int32_t min = 0;
    int32_t max = 0;
};

// The window 0.8 R - 1000 .. 1.2 R + 1000 round R = 10000 W / H, in
// integers: (8000 W - 1000 H) / H and (12000 W + 1000 H) / H, halves
// rounded away from zero. H > 0.
RatioWindow WindowOf(int64_t w, int64_t h);

// Fills ft, ftNorm2, distanceFn, curve (from its start with the flag),
// whRatioMin, whRatioMax and startDirFlag of out from the contour begun at
// start; name, code and the bounds are left alone. False with error set
// when a routine refuses the contour or its height is 0.
bool MeasureFeatures(const std::vector<AOPContourPoint>& points, int32_t start,
                     uint8_t startDirFlag, AOCharRecord& out, std::string& error);

// The contour's ft (the start does not matter); false when the library
// finds no transform.
bool QueryFt(const std::vector<AOPContourPoint>& points, AOCharRecord& query);

// The sum of the squares of ft, exact.
int64_t FtNorm2(const AOCharRecord& record);

}  // namespace aot
