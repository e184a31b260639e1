// CdcInitPositions - the first estimate of the document's extent on the
// strip's edge map (a byte of kCdcEdgePoint or more is an edge).
//
// Sets nDocPos_Top, _Left, _Right and _Bottom of the CDCInfo from the
// first edge rows of about 20 sampled columns (refined between the outer
// hits when fewer than 3 columns meet an edge), trimmed of lone columns at
// both ends, and from the first band of rows near the bottom where edges
// grow. An extent under 0.8 inch in either direction falls back to the
// whole sample in that direction. At dump level 5 the whole edge block
// (the map and its kCdcEdgeMargin margin, rows of nEdgeWidthStep bytes) is
// written as "LFDeskewCropCont_edgeWhole.tif".
//
// Returns CDC_SUCCESS, CDC_NO_EDGE (fewer than 3 columns meet an edge) or
// CDC_NO_MEMORY; the extent check runs for every one of them.
// CDC_BAD_PARAMETER for a missing map or a size, resolution or step
// below 1.
#pragma once

#include "crop/records/CdcRecords.h"

int cdcFindInitPositions(CDCInfo* pInfo);
