// AOMainSteps - the entry's and the page driver's own steps behind
// KWDetectAngle, AOP_Main and AOFourier (AOMain.h, matcher/AOdatabase.h):
//
//   AOAreaRequest, aoAreaMode   what an area mode asks of the driver
//   aoDegreeToAngle             the driver's degree to the caller's angle
//                               (AOMain.cpp)
//   aoPageDriver                the body of AOP_Main
//   aoSizeWindow, aoSelectCandidates, aoSelectCharShapes, aoFourAngles
//                               the page driver's choices over a block's
//                               contour tables (AOPreprocessMain.cpp)
//   g_aoSlotInitialisers        the initialiser AOFourier runs on each slot
//                               (AOMain.cpp)
#pragma once

#include "orientation/AOMain.h"
#include "orientation/records/AORecords.h"

#include <cstdint>

// What an area mode asks of the driver.
struct AOAreaRequest {
    int32_t quality;  // 1: exhaustive
    int32_t assignedStrX, assignedStrY, assignedEndX, assignedEndY;
    int32_t avoidStrX, avoidStrY, avoidEndX, avoidEndY;
};

// Mode 0 / 1 the whole page, 2 / 3 only the area, 4 / 5 the page but the
// area; odd modes exhaustive; every other mode as 0.
AOAreaRequest aoAreaMode(uint32_t ulAOMode, int32_t lWidth, int32_t lHeight, int32_t lAreaLeft,
                         int32_t lAreaTop, int32_t lAreaRight, int32_t lAreaBottom);

// The caller's angle of a degree: quarters for AO_ANGLE_QUARTERS (sectors
// [45, 135), [135, 225), [225, 315) give 11520, 23040, 34560, the rest 0),
// else trunc(degree) x 128. A degree that is not a number gives 0.
int32_t aoDegreeToAngle(double dDegree, int32_t lAOAngleType);

// The body of AOP_Main, the areas and quality as a request.
int32_t aoPageDriver(const uint8_t* pSrc, int32_t ImgW, int32_t ImgH, int32_t Res,
                     int32_t BitsPerPixel, int32_t BytesPerLine, int32_t quality,
                     const AOAreaRequest& area, double* AODegree);

// Character sizes in canvas samples, both bounds inclusive: one to fifteen
// millimetres at the page resolution, truncated (11..177 at 300 dpi).
struct AOPSizeWindow {
    int32_t smallest;
    int32_t largest;
};
AOPSizeWindow aoSizeWindow(int32_t Res);

// The outer contours, in table order, whose width and height lie in the
// window, that touch no canvas edge row or column (1 and 598) and hold at
// most 20 inner contours within their box; writes one candidate each
// (room for the outer count) and returns their number.
int32_t aoSelectCandidates(const AOPContourTable& outer, const AOPContourTable& inner,
                           const AOPSizeWindow& window, AOPCandidate* pCandidates);

// The outer contours, in table order, that touch no canvas edge and hold
// at most 19 inner contours within their box (no size test), each with
// those holes in inner-table order; returns their number.
int32_t aoSelectCharShapes(const AOPContourTable& outer, const AOPContourTable& inner,
                           AOPCharShape* pShapes);

// The readings of a text-line degree d handed to the contour-position
// recognition: a0 = (360 - d) mod 360 and a0 turned by 180, 270 and 90.
struct AOPFourAngles {
    int32_t a0, a180, a270, a90;
};
AOPFourAngles aoFourAngles(int32_t lLineDegree);

using AOSlotInitialiser = int32_t (*)(AOLangSupport* pSlot);

// The initialiser AOFourier runs on each slot: by default the four table
// initialisers of matcher/AOdatabase.h, in slot order; tests put their own
// in.
extern AOSlotInitialiser g_aoSlotInitialisers[AO_LANG_SLOTS];
