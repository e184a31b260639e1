// Shared steps of the export frame.
#include "api/ExportFrame.h"

// Cleared first, so it reads false whenever a missing driver or handle pointer returns nullptr.
CScannerManagerScannerItem *FindExportItem(const DWORD *phDevice, bool *pblBusy)
{
    *pblBusy = false;
    if (!pManager || !phDevice)
        return nullptr;
    return pManager->GetTargetScannerItem(*phDevice, pblBusy);
}

KWLONG StatusAfterFailure(CScannerManagerScannerItem &item)
{
    int32_t status = 0;
    // Only the status output is asked for, and it can stay 0.
    GetLastStatusCode(&item, nullptr, &status);
    return status;
}

void LogExportExit(const char *exitName, ExitLine style, KWLONG result)
{
    if (style == ExitLine::Out)
        DbgPrintf(1, "%s out = %i", exitName, result);
    else
        DbgPrintf(1, "%s ret=%d", exitName, result);
}
