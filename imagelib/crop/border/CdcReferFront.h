// CdcReferFront - the rear's border taken from the front's.
//
//   cdcMirrorFrontBorder   the front's kept border (nFrontBorderPos, source
//                          pixels; sample pixels in carrier mode) mirrored
//                          over the width and shifted to the rear's own
//                          document, with the front's bottom gap, request
//                          lines and nNeedReset
//
// On entry the CDCInfo holds the rear's own top and left points in sample
// pixels (converted here outside carrier mode); width is the strip's in
// source pixels (the sample width is used in carrier mode). cosine and
// sine are those of the turn by -angle. With searchFailed no shift is
// applied.
#pragma once

#include "crop/records/CdcRecords.h"

void cdcMirrorFrontBorder(CDCInfo& info, int side, bool carrierMode, int width, double cosine,
                          double sine, bool searchFailed, int* requestLines);
