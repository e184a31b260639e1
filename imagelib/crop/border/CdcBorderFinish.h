// CdcBorderFinish - the crop core's last touches to a found border.
//
//   cdcFinishVertical     top and bottom points: 0.02-inch trims, shadows,
//                         extra crops, clamps, source coordinates
//   cdcFinishHorizontal   left and right points likewise
//   cdcToSourcePoint      a sample point in source pixels of the strip
//   cdcExtendVertical, cdcExtendHorizontal   the extra crops outward
//   cdcClampVertical, cdcClampHorizontal     the border lines kept inside
//                                            the straightened image
//
// Both work on sample positions of the CDCInfo and first check the
// document's extent in their direction against the least extent (sample
// pixels): false, with nothing changed, when it is shorter. Shadows are
// the border searches' widths (0 or negative) unless keepShadow, then the
// side's margin in inches; the extra crops are the CDCInfo's ExtraCrop*
// (inches). Only in normal mode (not carrier) are the extra crops applied,
// the points clamped to the image under the skew and converted to source
// pixels (x times fScaleX, y less nSmpOriginLine times fScaleY, rounded).
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

struct CdcFinishFrame {
    double angle;   // degrees
    double cosine;  // of the turn by -angle
    double sine;
    double tangent;
    int32_t leastExtent;  // sample pixels
    int32_t edge15;       // no side trim this near the image side
    bool carrierMode;
    bool keepShadow;
    const int32_t* shadows;  // top, left, right, bottom (CdcBorderRecord)
};

// x times fScaleX, y less nSmpOriginLine times fScaleY, each rounded.
void cdcToSourcePoint(const CDCInfo& info, int32_t& x, int32_t& y);

// Moves T and B outward along the deskewed axis by extraT and extraB
// sample pixels when B_Y - T_Y + extraT + extraB reaches leastExtent;
// false, with nothing moved, otherwise. sine and cosine of the turn by
// -angle.
bool cdcExtendVertical(CDCInfo& info, int32_t extraT, int32_t extraB, int32_t leastExtent,
                       double sine, double cosine);
// L and R likewise with R_X - L_X + extraL + extraR.
bool cdcExtendHorizontal(CDCInfo& info, int32_t extraL, int32_t extraR, int32_t leastExtent,
                         double sine, double cosine);
// Pulls T_Y and B_Y (L_X and R_X) back so that the border line through
// each point keeps its inner end inside the sample image; angle in
// degrees, tangent of the turn by -angle.
void cdcClampVertical(CDCInfo& info, double angle, double tangent);
void cdcClampHorizontal(CDCInfo& info, double angle, double tangent);

// Also corrects the CDCInfo's dBottomGap by the bottom point's moves.
bool cdcFinishVertical(CDCInfo& info, const CdcFinishFrame& frame);

// In carrier mode the side positions get the same trims and shadows.
bool cdcFinishHorizontal(CDCInfo& info, const CdcFinishFrame& frame);

// True when the paper inside the found border (its median level on the
// sample image) lies so near the side's background level that the edge
// map cannot mark the step between them (edgesV: the map of the plain
// vertical test), and the border is not on the paper's edges
// (cdcBorderOnPaperEdges, with the shadows given): the border then lies on
// what the map did see, the document's content. A lumDiff below 0 (not
// known) answers false. angle: the skew in degrees.
bool cdcPaperLikeBackground(const CDCInfo& info, int backgroundVal, int lumDiff, bool edgesV,
                            double angle, const int32_t* shadows = nullptr);

// True when the found border (sample pixels, before the finish) lies on a
// sheet's edges: inside each side, past the edge and its shadow, lies a
// band of blank paper (the middle half of the side, 0.05 to 0.15 inch in,
// turned by the skew), where a border found on the content has ink at the
// paper's level less 40. paper: the paper's level. The band is measured
// from the side where the finish will put it: a search places its point
// outside the outermost edge pixels, which the 0.02-inch trim takes back,
// and outside the shadow it measured (shadows: the searches' widths in
// CdcBorderRecord order, 0 or negative; null: none measured).
bool cdcBorderOnPaperEdges(const CDCInfo& info, int paper, double angle,
                           const int32_t* shadows = nullptr);

// The border of such a document: the whole sample image, no shadows; the
// finishing then keeps it inside the straightened image.
void cdcKeepPaper(CDCInfo& info, int32_t* shadows);
