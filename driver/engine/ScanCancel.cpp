// The cancel of a scan (engine/ScanCancel.h).
#include "engine/ScanCancel.h"

#include "device/DeviceFeatures.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/ScannerItem.h"
#include "support/EntryExitLog.h"
#include "support/KwThread.h"

bool IsPageModeScan(const CScannerManagerScannerItem* pItem)
{
    SCANPARAMETER_UNION ap = {};
    pItem->pScanner->GetAPScanParameter(&ap);
    const uint16_t ctrlMode = ap.Ver200.CtrlMode;
    return (ctrlMode & 0x1) != 0 && pItem->pScanner->GetFeature(kFeaturePageMode);
}

void DoCancel(CScannerManagerScannerItem* pItem)
{
    EntryExitLog log("=> DoCancel", "<= DoCancel ");
    {
        // Tested and set in one hold of the section, where the job's end
        // zeroes the count and clears the flag: a cancel racing the job's
        // end either comes first and is cleared, or finds no pages.
        KwSectionLock lock(&pItem->CancelSection);
        if (pItem->lPagesStarted != 0)
            pItem->blCancel = true;
    }
    // Also before the first page and while the job ends: a late status of
    // the job start or of the closing release gives way.
    pItem->CancelDeviceWaits();
    // Posted, never waited for: the caller may be the read thread that the
    // I/O thread feeds.
    if (pItem->pScanner && IsPageModeScan(pItem))
        pItem->ReleaseForCancel();
}

void ForgetCancelOutsideJob(CScannerManagerScannerItem* pItem)
{
    pItem->ClearCancel();
    pItem->ClearPageModePending();
}

namespace {

// From the job's start to its end, also after the engine ended it and
// before EndJob's closing release, which still sees the job's cancel.
bool JobHoldsDevice(const CScannerManagerScannerItem& item)
{
    return item.blJobActive || item.blJobStarted || item.lPagesStarted != 0;
}

}  // namespace

CallCancelScope::CallCancelScope(CScannerManagerScannerItem& item)
    : m_outsideJob(JobHoldsDevice(item) ? nullptr : &item)
{
    if (m_outsideJob)
        m_outsideJob->EnterCallOutsideJob();
}

CallCancelScope::~CallCancelScope()
{
    if (m_outsideJob)
        m_outsideJob->LeaveCallOutsideJob();
}
