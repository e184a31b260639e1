// CdcRecordSets - the engine's two record sets and the process-wide
// selector between them.
//
//   cdcSetCarrierSheetMode(flag)   selects the carrier-sheet set (non-zero)
//                                  or the normal set (0)
//   cdcGetCarrierSheetMode()       the selector, 0 or 1
//   cdcGetRecordSet()              the selected set
//   cdcGetCDCBackground() ... cdcGetCDCOutputInfo()   its records
//   CdcCarrierSetScope             the carrier-sheet set for a scope, the
//                                  normal set again on every way out
//
// Both sets live in one engine object, zero at load, and each survives the
// other's use. Every engine function works on the selected set.
#pragma once

#include "crop/records/CdcRecords.h"

void cdcSetCarrierSheetMode(int flag);
int cdcGetCarrierSheetMode();

CDCRecordSet* cdcGetRecordSet();
CDCBackground* cdcGetCDCBackground();
CDCInputInfo* cdcGetCDCInputInfo();
CDCInfo* cdcGetCDCInfo();
CDCDocInfo* cdcGetCDCDocInfo();
CDCOutputInfo* cdcGetCDCOutputInfo();

// Held by every engine-level carrier-sheet function, so no early return
// leaves the carrier-sheet set selected.
class CdcCarrierSetScope {
public:
    CdcCarrierSetScope() { cdcSetCarrierSheetMode(1); }
    ~CdcCarrierSetScope() { cdcSetCarrierSheetMode(0); }
    CdcCarrierSetScope(const CdcCarrierSetScope&) = delete;
    CdcCarrierSetScope& operator=(const CdcCarrierSetScope&) = delete;

    // After a nested scope has ended and selected the normal set.
    void Reselect() { cdcSetCarrierSheetMode(1); }
};
