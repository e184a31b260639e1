// ContourStore - the contour store of the SCSketchContour unit.
//
//   SCInitContourGroup, SCResetContourGroup, SCReleaseContourGroup
//   SCInsertContour, SCDeleteContour      records (lumenforge.h)
//   SCContourStorageInfo, SCPlotContour   occupancy report and debug painter
//
// Helpers the tracer and the nesting share with the store:
//   ContourArray<T>(count, flags)       an array on the library's allocator,
//                                       NULL when count x size passes its reach
//   LogContourAllocationFailure(line)   the unit's "Allocate memory failed" line
//
// Records live in flat arrays that grow in large steps; deleting moves the
// last record into the gap, so record order is not kept.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// Every log line of the unit names it.
inline constexpr const char* kContourUnit = "SCSketchContour";

// Growth steps of the record lists and the point array.
inline constexpr int32_t kContourRecordGrowth = 1024;
inline constexpr int32_t kContourPointGrowth = 65536;

void* ContourAllocate(int64_t count, int64_t elementSize, uint16_t flags);

template <typename T>
T* ContourArray(int64_t count, uint16_t flags = 0)
{
    return static_cast<T*>(ContourAllocate(count, static_cast<int64_t>(sizeof(T)), flags));
}

// "[SCSketchContour:<line>] Error! Allocate memory failed.\n"
void LogContourAllocationFailure(int line);
