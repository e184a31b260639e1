// CdcBottomCorner - the lower corners of a document inside a carrier
// sheet.
//
//   cdcDetectBottomCorner   refine the left and right border from the
//                           ends of the bottom edge
//
// Each column is searched for an edge pixel within searchRange rows of the
// bottom border line (through B along the skew, a fixed-point slope of
// fractionBits bits). The left corner is the first column of the first run
// of hit columns longer than minRun, at its hit row; the right corner the
// column after the last such run, at its expected row (or the last column
// at its hit row when that run reaches it). A corner beyond the side
// border projected to its row, or a side whose corner flag is still 0,
// takes the corner's column moved along the skew to the border's row and
// sets the flag. `corners` is the caller's four-entry found record (top,
// left, right, bottom).
//
// Results: CDC_SUCCESS; CDC_BAD_PARAMETER for a missing record, map or
// record pointer, a size below 1 or fraction bits outside 1 .. 30;
// CDC_NO_MEMORY.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

int cdcDetectBottomCorner(uint32_t edgeMask, CDCInfo* info, int32_t* corners, const uint8_t* pEdge,
                          int columns, int rows, int edgeStep, double tangent, int fractionBits,
                          int searchRange, int minRun);
