// PhrRowAnalysis - rows of equally spaced, equally sized holes along an
// edge, the pattern of a comb or wire binding punch.
//
//   PhrSquareRow, PhrCircleRow   the row through one candidate
//
// Method, for a starting candidate c and an axis (x along a top or bottom
// edge, y along a left or right one): gather the candidates in line with
// c and of its size; sort them along the axis; vote the pitch P from the
// distances of neighbours with a clear gap between them (ten bins 19
// apart, at least five votes); drop entries closer than P - 20 to the
// next; then look for the missing holes one pitch before the first entry,
// in the gaps and after the last entry, with the shape's matcher scoring
// above the row threshold. A row is accepted with at least six holes
// spanning at least 70 % of the edge. A row holds at most
// kPhrListCapacity entries; a step that would add past that ends.
#pragma once

#include "punchhole/PhrHoles.h"
#include "punchhole/PhrScene.h"

#include <cstdint>

enum class PhrAxis { X, Y };

// Builds the row through c from the candidates into row (capacity
// kPhrListCapacity, count in *rowCount); true when it is accepted.
bool PhrSquareRow(const PhrScene& scene, const PHRSquareHole* candidates, int32_t candidateCount,
                  const PHRSquareHole& c, PhrAxis axis, int32_t threshold, PHRSquareHole* row,
                  int32_t* rowCount);
bool PhrCircleRow(const PhrScene& scene, const PHRCircleHole* candidates, int32_t candidateCount,
                  const PHRCircleHole& c, PhrAxis axis, int32_t threshold, PHRCircleHole* row,
                  int32_t* rowCount);
