// PcrCommon - the patch types, bar patterns and sheet measures that the
// creator and the reader share, and the module's log line.
//
//   pcrTypeToPattern, pcrPatternToType   the type tables
//   pcrPatternOfType, pcrTypeOfPattern   checked look-ups
//   pcrInchesToPixels                    a length at a resolution, rounded
//
// A bar pattern has one bit a bar, bit 3 for the first (topmost, leftmost)
// bar down to bit 0 for the last; a set bit is a wide bar. Type code
// -1024 - k is the sheet labelled "Patch k".
#pragma once

#include "frame/debug.h"

#include "lumenforge.h"

#include <cstdint>

constexpr int32_t kPcrTypeFirst = -1034;  // Patch 10
constexpr int32_t kPcrTypeLast = -1025;   // Patch 1
constexpr int32_t kPcrTypeCount = 10;
constexpr int32_t kPcrPatternFirst = 3;  // pcrPatternToType covers patterns 3 ... 14
constexpr int32_t kPcrPatternCount = 12;
constexpr int32_t kPcrPatternValues = 16;

// Drawing and reading results below the fronts.
enum : int32_t {
    kPcrOk = 1,
    kPcrTooSmall = 2,
    kPcrBadParameter = -2,
    kPcrNoMemory = -3,
    kPcrNotSupported = -4,
    kPcrNoEdge = 601  // a sample line without a starting edge
};

constexpr int32_t kPcrMinResolution = 50;
constexpr int32_t kPcrDefaultResolution = 200;

// Sheet measures in inches.
constexpr double kPcrNarrowBar = 1.0 / 16;
constexpr double kPcrWideBar = 1.0 / 8;
constexpr double kPcrBarPitch = 3.0 / 16;
constexpr double kPcrMargin = 0.6;
constexpr double kPcrMinSheet = 3.45;
constexpr double kPcrSampleLineStep = 0.4;

extern const int32_t pcrTypeToPattern[kPcrTypeCount];     // index: type + 1034
extern const int32_t pcrPatternToType[kPcrPatternCount];  // index: pattern - 3

// The pattern of a type code, or 0 outside -1034 ... -1025.
int32_t pcrPatternOfType(int32_t lType);
// The type code of a pattern, 0 for patterns 4 and 8 and any value
// outside 3 ... 14.
int32_t pcrTypeOfPattern(int32_t lPattern);

// The page checks of the drawing and the reading, logged for the calling
// unit and function: kPcrBadParameter for no buffer, a size below 1 or a
// stride short of a packed row, kPcrNotSupported for a depth other than
// 1 x 1, 8 x 1 or 8 x 3 bits or a resolution below 50 dpi; else kPcrOk.
int32_t pcrCheckPage(const char* pUnit, const char* pFunction, const void* pBuffer,
                     int32_t lBitsPerChannel, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                     int32_t lStride, int32_t lXResolution, int32_t lYResolution);

// (int)(resolution x inches + 0.5).
inline int32_t pcrInchesToPixels(int32_t lResolution, double inches)
{
    return static_cast<int32_t>(lResolution * inches + 0.5);
}

// Resolutions of 0 or less count as 200 dpi.
inline int32_t pcrResolutionOrDefault(int32_t lResolution)
{
    return lResolution > 0 ? lResolution : kPcrDefaultResolution;
}

constexpr uint32_t kPcrLogError = LF_LV_INTERFACE;  // refusals and failures
constexpr uint32_t kPcrLogTrace = LF_LV_MODULE;     // entry, arguments, results

#define PCR_LOG(level, unit, fmt, ...)                                                             \
    MDBG((level), "", "", "[%s:%d] %s " fmt, (unit), __LINE__, __func__, ##__VA_ARGS__)

struct PcrFrontResult {
    LF_MSG msg;
    LF_STATUS status;
};

// How the fronts report a drawing or reading result: success (status 0,
// which the reader replaces by the type found), the small-page warning, or
// a failure.
inline PcrFrontResult pcrMapResult(int32_t lResult)
{
    switch (lResult) {
    case kPcrTooSmall:
        return {ERR_SUCCESS, SS_WARNING};
    case kPcrNotSupported:
        return {ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED};
    case kPcrNoMemory:
        return {ERR_LOWMEMORY, SS_LOWMEMORY};
    case kPcrBadParameter:
        return {ERR_BADVALUE, SS_ILLEGALDATA};
    default:
        break;
    }
    if (lResult > 0)
        return {ERR_SUCCESS, SS_SUCCESS};
    return {ERR_UNKNOWN, SS_ILLEGALDATA};
}
