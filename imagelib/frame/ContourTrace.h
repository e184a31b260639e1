// ContourTrace - contour tracers and sketchers of the SCSketchContour unit.
//
//   SCGetContour_Internal   trace without bounds tests, into caller's points
//   SCGetContour_Safe       trace into a store's point array, growing it
//   SCGetContour            trace in any image, outside is background
//   SCCalculateBoundingBox  inclusive box of a chain
//   SCSketchContour, SCSketchContourWithFilter
//                           every contour of an image into a store
//   (all in lumenforge.h)
//
// Method: the outline is followed clockwise from a start direction. After
// a step in direction d the search starts at the restart entry of d (two
// back for a diagonal, one back for a straight step), so the outline keeps
// the background on its left. The trace closes when it stands on the start
// pixel and would leave it in the first direction again. The sketchers
// clear the image border first, so no tracer step leaves the image, and a
// visited map keeps each outline from being traced twice.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// Direction table: 0 up-left, 1 up, 2 up-right, 3 right, 4 down-right,
// 5 down, 6 down-left, 7 left. The search goes on clockwise (d + 1 mod 8).
inline constexpr int kContourDirections = 8;
inline constexpr int32_t kContourDx[kContourDirections] = {-1, 0, 1, 1, 1, 0, -1, -1};
inline constexpr int32_t kContourDy[kContourDirections] = {-1, -1, -1, 0, 1, 1, 1, 0};
inline constexpr int kContourRestart[kContourDirections] = {6, 0, 0, 2, 2, 4, 4, 6};
inline constexpr int kContourUp = 1;
inline constexpr int kContourDown = 5;

// The byte offsets of the eight directions for a row stride.
void ContourOffsets(int32_t stride, int32_t offsets[kContourDirections]);
