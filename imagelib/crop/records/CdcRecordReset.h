// CdcRecordReset - clearing the engine's records: the per-call clean-ups
// and the reset of one side.
//
//   cdcDeleteInputInfo    bad-pixel block, the current side's carried block
//   cdcReleaseSample      the four analysis buffers of CDCInfo and the
//                         sample geometry
//   cdcDeleteCDCInfo      the per-strip part of CDCInfo (kept values stay)
//   cdcDeleteDocInfo      the whole record
//   cdcDeleteOutputInfo   all but the values kept from the front
//   cdcDeleteStripRecords the four above on one record set
//   cdcResetInfo          one side afresh: the four above, the side's
//                         background defaults and carried lines
//
// Each releases the blocks it clears; none can fail.
#pragma once

#include "crop/records/CdcRecords.h"

void cdcDeleteInputInfo(CDCInputInfo* pIn);
void cdcReleaseSample(CDCInfo* pInfo);
void cdcDeleteCDCInfo(CDCInfo* pInfo);
void cdcDeleteDocInfo(CDCDocInfo* pDoc);
void cdcDeleteOutputInfo(CDCOutputInfo* pOut);
void cdcDeleteStripRecords(CDCRecordSet& set);

void cdcResetInfo(int IsRearSide, CDCBackground* pBg, CDCInputInfo* pIn, CDCInfo* pInfo,
                  CDCDocInfo* pDoc, CDCOutputInfo* pOut);
