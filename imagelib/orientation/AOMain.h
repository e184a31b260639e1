// AOMain - the orientation engine's entry and its page driver.
//
//   KWDetectAngle        the detector the DetectAngle hook points to: area
//                        mode to areas, AOP_Main, degree to the caller's angle
//   KWRotateAngle        the rotation stub the RotateAngle hook points to
//   AOP_Main             the page driver: blocks, passes, votes, the degree
//                        (AOPreprocessMain.cpp)
//   aoDetectionLock      the one lock of the engine's process-wide state
//
// The entry's and the driver's own steps are in AOMainSteps.h.
//
// Angles handed to callers are in 1/128 degree (11520 is 90 degrees),
// turns of the page clockwise; the driver's degree is whole degrees 0..359.
#pragma once

#include "lumenforge.h"

#include <cstdint>
#include <mutex>

// Angle types of the entry.
inline constexpr int32_t AO_ANGLE_QUARTERS = 0;  // 0, 11520, 23040 or 34560
// Any other value: whole degrees x 128.

inline constexpr int32_t AO_ANGLE_UNIT_SHIFT = 7;  // 128 units a degree

extern "C" {

// Finds the text orientation of the page (1, 8 or 24 bits; only the low 8
// bits of lBitsPerPixel and the low 16 of lXRes are used) and writes it
// through pAngle, only on success. ulAOMode 0..5 chooses the area and the
// exhaustive run (see aoAreaMode); any other mode acts as 0. The result
// sizes are only logged. Returns AOP_Main's code: 0, ERR_LOWMEMORY or
// ERR_BADVALUE; ERR_BADVALUE without a run for a NULL page or angle.
// Detections are serialised by aoDetectionLock.
LF_API int32_t KWDetectAngle(void* pSrc, int32_t* pAngle, int32_t lBitsPerPixel, int32_t lWidth,
                             int32_t lHeight, int32_t lBytesPerLine, int32_t lXRes,
                             int32_t* pResultWidth, int32_t* pResultHeight, int32_t lAOAngleType,
                             uint32_t ulAOMode, int32_t lAreaLeft, int32_t lAreaTop,
                             int32_t lAreaRight, int32_t lAreaBottom);

// Reads nothing and returns 0.
LF_API int32_t KWRotateAngle(void);

// The orientation of one page in whole degrees 0..359, stored in
// *AODegree. quality 1 runs every block of both passes (no early stop).
// The areas are inclusive page pixels: contours count inside the assigned
// area and clear of the avoided one. Logs its start, input and end lines
// to "AOP_Debug.txt" and its trace lines ("[AO_P]") to the default log.
// Rows lie BytesPerLine apart, 0 meaning packed rows; padded rows are
// packed once for the passes. Returns 0 (a page where nothing votes
// answers 0 with degree 0), ERR_LOWMEMORY after a failed work area or
// packing (degree 0, every area released), ERR_BADVALUE for an empty
// assigned area, a non-zero BytesPerLine below the row or a negative one
// (nothing allocated, the degree not written, no end lines) or a NULL page
// or degree.
LF_API int32_t AOP_Main(const uint8_t* pSrc, int32_t ImgW, int32_t ImgH, int32_t Res,
                        int32_t BitsPerPixel, int32_t BytesPerLine, int32_t quality,
                        int32_t AssignedAreaStrX, int32_t AssignedAreaStrY,
                        int32_t AssignedAreaEndX, int32_t AssignedAreaEndY, int32_t AvoidAreaStrX,
                        int32_t AvoidAreaStrY, int32_t AvoidAreaEndX, int32_t AvoidAreaEndY,
                        double* AODegree);

}  // extern "C"

// --- Internal to the library --------------------------------------------------

// Held by KWDetectAngle for a whole detection and by TerminateLib while it
// releases the engine's tables: the lazily built tables, the matcher's
// results and the font-position table are process-wide.
std::mutex& aoDetectionLock();
