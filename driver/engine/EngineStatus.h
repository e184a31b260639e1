// How an engine step that fails for a reason of its own (not the
// transport's) reports it: the code goes into the transport's last status,
// which the I/O thread reports for a failed step, and into the item.
#pragma once

#include "device/IoObject.h"
#include "engine/ScannerItem.h"

#include <cstdint>

inline bool FailEngineStep(CScannerManagerScannerItem *pItem, int32_t code)
{
    if (pItem->pIoObject)
        pItem->pIoObject->SetLastStatus(code);
    pItem->lStatus = code;
    return false;
}
