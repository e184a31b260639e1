// BpVerdict - the second stage of the blank-page test: whether the
// prepared working page is blank.
//
// Content points are counted on the working page (BpContentScan), taken
// back on a page of even shading (the symmetry override), and judged by the
// reference level nMaxHistIndex the first stage handed over: below 100 on
// the stretched page (BpDarkRoute), else on the normal route: an extreme
// page is blank with fewer than 21 points; fewer than 15 points are blank
// and more than 3000 are not; otherwise the points are grouped with the
// isolation filter (BpGroups), a largest group below 15 points is blank,
// and the groups are looked at again on the source page
// (BpFullResolution).
//
// Dumps (image dumps on): K as "blank_Info.tif" after the scan, and on the
// normal route as "blank_pInfoArea.tif" (decided by the count) or
// "blank_pInfoArea3.tif" (after grouping). Log lines at level 1 and, for
// NumInfo and the elapsed time with the result, at the interface level.
#pragma once

#include "blankpage/entry/BpCall.h"

#include <cstdint>

// On a call the first stage has prepared: 1 blank, 0 not blank, or
// ERR_LOWMEMORY when K or S cannot be allocated. Every exit releases the
// call's blocks (tables, G, K, S) and writes the exit lines; the values
// found stay in verdict.
int32_t bpJudgeWorkingPage(BpCall* pCall);
