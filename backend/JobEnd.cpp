#include "JobEnd.h"

#include "BackendDebug.h"
#include "DriverBinding.h"
#include "LegacyDriver.h"
#include "LegacyCall.h"
#include "PageAcquisition.h"

#include <cstdlib>
#include <cstring>

void DoEndJob(Kwellan_Scanner *s)
{
    DBG(DBG_ENTRY, "=>DoEndJob()\n");
    if (s->deviceStart.joinable()) {
        // The job ends while its start still runs: the start gives up at
        // its next look at the request, and nothing is sent beside it.
        s->bCancelRequested.store(true);
        FinishDeviceStart(s);
    }
    long ret = 0;
    if (s->start_scan) {
        bool cancel = s->window_remain_size != 0;
        if (cancel)
            DBG(DBG_ENTRY, "Cancel\n");
        if (g_bNewKwApi) {
            if (s->bXferDone.load(std::memory_order_acquire) == 0) {
                // The page is still arriving: cancel it, then stop it, which
                // joins the driver's read thread before anything is freed.
                DBG(DBG_ENTRY, "Cancel the page in progress\n");
                CallKW("KWStopScan", pfnKWStopScan, kApplicationId, &g_HDevice, KWLONG{1});
                cancel = false;
            }
            ret = CallKW("KWStopScan", pfnKWStopScan, kApplicationId, &g_HDevice, KWLONG{cancel ? 1 : 0});
        } else {
            if (cancel && pfnDoCancel != nullptr)
                pfnDoCancel();
            ret = CallLegacy("StopScan", pfnStopScan);
        }
    }
    s->start_scan = SANE_FALSE;
    if (s->start_scan_job) {
        if (g_bNewKwApi)
            ret = CallKW("KWStopJob", pfnKWStopJob, kApplicationId, &g_HDevice);
        else
            ret = CallLegacy("EndScanJob", pfnEndScanJob);
    }
    s->start_scan_job = SANE_FALSE;
    DBG(DBG_ENTRY, "<=DoEndJob(), ret = %d\n", static_cast<int>(ret));
}

void FreeDriverBuffer(Kwellan_Scanner *s)
{
    std::free(s->driver_buffer.pBuffer);
    std::memset(&s->driver_buffer, 0, sizeof s->driver_buffer);
}

void EndScanAndFreeBuff(Kwellan_Scanner *s)
{
    s->scanning = SANE_FALSE;
    DoEndJob(s);
    FreeDriverBuffer(s);
}
