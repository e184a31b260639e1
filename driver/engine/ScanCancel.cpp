// The cancel of a scan (engine/ScanCancel.h).
#include "engine/ScanCancel.h"

#include "device/DeviceFeatures.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/ScannerItem.h"
#include "support/EntryExitLog.h"

bool IsPageModeScan(const CScannerManagerScannerItem *pItem)
{
    SCANPARAMETER_UNION ap = {};
    pItem->pScanner->GetAPScanParameter(&ap);
    const uint16_t ctrlMode = ap.Ver200.CtrlMode;
    return (ctrlMode & 0x1) != 0 && pItem->pScanner->GetFeature(kFeaturePageMode);
}

void DoCancel(CScannerManagerScannerItem *pItem)
{
    EntryExitLog log("=> DoCancel", "<= DoCancel ");
    if (pItem->lPagesStarted != 0)
        pItem->SetCancel();
    // Also before the first page and while the job ends: a late status of
    // the job start or of the closing release gives way.
    pItem->CancelDeviceWaits();
    // Posted, never waited for: the caller may be the read thread that the
    // I/O thread feeds.
    if (pItem->pScanner && IsPageModeScan(pItem))
        pItem->ReleaseForCancel();
}
