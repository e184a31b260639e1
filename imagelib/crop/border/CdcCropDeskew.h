// CdcCropDeskew - the crop-and-deskew core: one document's border and skew
// from the strip's sample image and edge map.
//
//   cdcCropDeskew   skew angle (or the front's, for a rear that refers to
//                   it), the four border searches in order, the rear's
//                   border mirrored from the front's, edge cleaning before
//                   the bottom search, the margins and the conversion to
//                   source coordinates, and the request lines
//
// The border points are written to the CDCInfo's nBorderPos_* in source
// pixels of the strip (sample pixels in carrier mode); width and height are
// the strip's width and scan height in source pixels; the end-of-page gap
// is in inches. The angle (degrees, the skew measurement's sign) is kept
// as the side's dAngleLast.
//
// Results: CDC_SUCCESS; CDC_WARNING when the document is under the least
// extent in either direction (its border there is the preprocessing box,
// angle 0); CDC_BAD_PARAMETER for a missing record, output or edge map;
// CDC_NO_MEMORY; a failing border search's result. Every failure sets the
// side's nNeedReset, takes the preprocessing box, angle 0 and no request
// lines. In carrier mode the edge map is as it was on every way out.
//
// With the side's BackgroundLumDiff and DoUseBackgroundLum (what chose the
// strip's edge map), a document whose paper the map cannot tell from the
// background keeps the whole image as its border instead of one found on
// its content; without them (BackgroundLumDiff below 0, as for a line-pairs
// background) no such check.
#pragma once

#include "crop/records/CdcRecords.h"

int cdcCropDeskew(int nIsBgReady, int backgroundVal, int carrierMode, int detectTopCorner,
                  int detectBottomCorner, int nIsNewPage, int IsRearSide, int IsPageMode,
                  int DoDetectHorizontal, CDCInfo* info, int* requestLines, int width, int height,
                  double SzEOPGap, int BackgroundLumDiff = -1, int DoUseBackgroundLum = 0);
