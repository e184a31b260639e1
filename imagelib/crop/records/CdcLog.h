// CdcLog - the crop engine's log levels, source unit names and log lines.
//
//     CDC_LOG(kCdcLogError, kCdcUnitSettings, "Error!! Not support.\n");
//
// writes "[CDCInfoSettings:<line>] <function> Error!! Not support.\n". The
// engine's functions log their arguments and results as value lists, one
// line a value, "In: name=value" or "Out: ...", through the frame's
// LFLogArguments:
//
//     LFLogArguments(CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "In"), {{"IsRearSide",
//     side}});
#pragma once

#include "frame/ArgumentLog.h"
#include "frame/debug.h"

#include <cstdint>

constexpr uint32_t kCdcLogError = 0x80000001u;     // errors and busy waits
constexpr uint32_t kCdcLogCall = 0x80000002u;      // the front's parameter and result lines
constexpr uint32_t kCdcLogPipeline = 0x80000003u;  // entry and exit of the two pipelines
constexpr uint32_t kCdcLogReader = 0x80000003u;    // the carrier-sheet readers' steps
constexpr uint32_t kCdcLogSeries = 0x80000004u;    // the device series of a call
constexpr uint32_t kCdcLogHelper = 0x80000004u;    // entry and exit of the pipeline's helpers
constexpr uint32_t kCdcLogSettings = 0x80000005u;  // settings in and out
constexpr uint32_t kCdcLogStage = 0x80000006u;     // the steps inside an analysis function
constexpr uint32_t kCdcLogClear = 0x80000007u;     // record clean-up

// Source unit names printed at the head of the engine's log lines.
constexpr const char* kCdcUnitCommon = "CDCCommon";
constexpr const char* kCdcUnitFront = "CDCInterface";
constexpr const char* kCdcUnitSettings = "CDCInfoSettings";
constexpr const char* kCdcUnitResize = "CDCResizeImage";
constexpr const char* kCdcUnitEdges = "CDCEdgeProcessing";
constexpr const char* kCdcUnitBackground = "CDCGetBackground";
constexpr const char* kCdcUnitCropping = "CDCCropping";
constexpr const char* kCdcUnitReadData = "CDCReadData";
constexpr const char* kCdcUnitSkewAngle = "CDCGetSkewedAngle";
constexpr const char* kCdcUnitFindBoundary = "CDCFindBoundary";
constexpr const char* kCdcUnitCropDeskew = "CDCCropDeskew";
constexpr const char* kCdcUnitCsReadData = "CDCSReadData";
constexpr const char* kCdcUnitCsCarrierSheet = "CDCSCarrierSheet";
constexpr const char* kCdcUnitCSRecognition = "CDCSRecognition";
constexpr const char* kCdcUnitCSCropDeskew = "CDCSCropDeskew";
constexpr const char* kCdcUnitCsSettings = "CDCSInfoSettings";
constexpr const char* kCdcUnitCsFront = "CDCSMergeTwoSides";

#define CDC_LOG(level, unit, fmt, ...)                                                             \
    MDBG((level), "", "", "[%s:%d] %s " fmt, (unit), __LINE__, __func__, ##__VA_ARGS__)

// Where a value list is written from: unit, line, function and direction.
using CdcLogSite = LFLogSite;

// A per-side pair as "nameA" (front) and "nameB" (rear).
void cdcLogSides(const CdcLogSite& site, const char* name, const int32_t (&pair)[2]);

// For helpers that log on behalf of the function that called them: a line
// "[unit:line] function " + the formatted text at the given level, and the
// result line "MSGOut: <result>" at the site's level (returns the result).
void cdcLogLine(const CdcLogSite& site, uint32_t level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t cdcLogResult(const CdcLogSite& site, int32_t result);

#define CDC_LOG_SITE(level, unit, direction) LF_LOG_SITE(level, unit, direction)
