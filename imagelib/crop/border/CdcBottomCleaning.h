// CdcBottomCleaning - erasing the edges beyond a document before its
// bottom border is searched.
//
//   cdcCleanBeforeBottom   with an end-of-page gap beyond 0.2 inch (not in
//                          page mode): the side edges outside the border
//                          nearest the lower corner; beyond 0.4 inch (or in
//                          page mode) the gap's bottom rows
//
// Works on the CDCInfo's edge map with its left and right border points
// (sample pixels); gap in inches, angle in degrees, tangent that of the
// turn by -angle. A gap of at most 0.2 inch leaves the map as it is.
#pragma once

#include "crop/records/CdcRecords.h"

void cdcCleanBeforeBottom(CDCInfo& info, double gap, bool pageMode, double angle, double tangent);
