// McdLog - the multi-document crop's log levels and the entry, exit and
// run-time lines of the steps the crop calls.
//
//     McdStepLog log("MCDScaleImage", "MCDScale", kMcdUnitScale, __LINE__);
//     ...
//     log.Finish(__LINE__);
//
// writes, in the default log with the prefix "\t",
//     "\n =>In MCDScaleImage <MCDScale> \n [MCDScaleImage:<line>]  \n"
// at once, and at Finish
//     "\n <=Out MCDScaleImage <MCDScale> \n [MCDScaleImage:<line>]  \n"
//     "\n[MCDScaleImage:<line>] Time=<ms> ms\n"
// the last at the run-time level, written whenever logging is on. A step
// that gives up early does not call Finish: it writes no exit line.
#pragma once

#include "frame/debug.h"

#include <cstdint>

constexpr uint32_t kMcdLogDriver = 1;  // the crop's own lines and the result access
constexpr uint32_t kMcdLogStep = 2;    // the steps it calls
constexpr const char* kMcdStepPrefix = "\t";
constexpr uint32_t kMcdLogEdge = 3;  // the edge detector
constexpr const char* kMcdEdgePrefix = "\t\t";
constexpr uint32_t kMcdLogFit = 4;  // the edge-line fit
constexpr const char* kMcdFitPrefix = "\t\t\t\t";

// Source unit names at the head of the lines.
constexpr const char* kMcdUnitGray = "MCDRGBToGray";  // also the result access
constexpr const char* kMcdUnitScale = "MCDScaleImage";
constexpr const char* kMcdUnitReduce = "MCDReduceTestArea";
constexpr const char* kMcdUnitMark = "MCDMarkBackground";
constexpr const char* kMcdUnitDilation = "MCDDilation";
constexpr const char* kMcdUnitErosion = "MCDErosion";
constexpr const char* kMcdUnitEdge = "MCDDetectEdgePartition";
constexpr const char* kMcdUnitBoundary = "MCDBoundaryFollowingAlgorithm";
constexpr const char* kMcdUnitFit = "MCDLeastSquare";

// A message line of a step: "\n [<unit>:<line>]  \n <text> \n".
void mcdLogStepMessage(const char* unit, int line, const char* text);

// Takes the end tick and writes "\n[<unit>:<line>] Time=<ms> ms\n", the
// milliseconds since start, at the run-time level.
void mcdLogElapsed(const char* prefix, const char* unit, int line, int32_t start);

class McdStepLog {
public:
    McdStepLog(const char* function, const char* tag, const char* unit, int line);
    void Finish(int line);

private:
    const char* function_;
    const char* tag_;
    const char* unit_;
    int32_t start_ = 0;
};
