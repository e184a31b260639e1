// PhrHoleRepair - fills the holes of the five lists in a full-resolution
// page, in place.
//
//   PHRHoleRepair           every hole, kind by kind
//   PHRGrayInterpolation    one gray hole pixel from its four known neighbours
//   PHRColorInterpolation   the same for a colour pixel (R, G, B)
//
// Method: for each hole a mask over its frame (the hole's box grown by one
// pixel) marks 1 outside the page, 2 for known pixels and 0 for hole
// pixels. Each hole pixel scans the mask up, down, left and right to the
// first non-zero byte; a 2 there is the nearest known pixel of that
// direction at distance d, a 1 means the direction has none (d = 0). A
// direction weighs the sum of the other three distances, so nearer
// neighbours weigh more. Neighbours whose levels lie 30 or more apart
// disagree; when exactly one pair, or exactly the three pairs of one
// triple, agree, only those neighbours are averaged, so an edge running
// past a hole is continued rather than blurred. The mask is not updated
// while a hole is filled: each pixel reads only the frame's known pixels.
#pragma once

#include "punchhole/PhrHoles.h"

#include <cstdint>

inline constexpr const char* kPhrRepairUnit = "PHRHoleRepair";

// Records are in page coordinates and may reach past the page: only hole
// pixels inside the w x h page change. The mask is one block of at least
// 20 mm square at res, larger when a frame needs it (frames are clipped to
// the page and its one-pixel surround first). bgColor is not read.
// Returns 0, or ERR_LOWMEMORY (logged) with the page unchanged.
int PHRHoleRepair(uint8_t* page, int32_t w, int32_t h, int32_t res, int32_t bytesPerPixel,
                  uint8_t bgColor, const PHRCircleHole* circles, int32_t circleCount,
                  const PHRSquareHole* squares, int32_t squareCount,
                  const PHREllipseHole* doublePunches, int32_t doublePunchCount,
                  const PHREllipseHole* ellipses, int32_t ellipseCount,
                  const PHRSquareHole* amoebas, int32_t amoebaCount);

// Writes pixel (x, y) of the page (w pixels a row; h is not read) as the
// weighted mean of the neighbours at the given distances that take part
// (weight above 0). A pixel whose weights are all 0 keeps its value.
void PHRGrayInterpolation(int32_t x, int32_t y, int32_t dUp, int32_t dDown, int32_t dLeft,
                          int32_t dRight, int32_t wUp, int32_t wDown, int32_t wLeft, int32_t wRight,
                          uint8_t* page, int32_t w, int32_t h);
void PHRColorInterpolation(int32_t x, int32_t y, int32_t dUp, int32_t dDown, int32_t dLeft,
                           int32_t dRight, int32_t wUp, int32_t wDown, int32_t wLeft,
                           int32_t wRight, uint8_t* page, int32_t w, int32_t h);
