// Scan control exports: KWStartJob, KWStartScan, KWStopScan, KWStopJob.
//
// A job as the exports see it: KWStartJob (a reset) -> KWSetParameter and
// KWSetGamma -> KWStartScan (the engine's job on the first page, then the
// page and its read thread) -> the read thread delivers the page ->
// KWStopScan(0) (the read thread joined, the page ended, the job ended when
// it is over) -> KWStartScan for the next page ... -> KWStopJob. A cancel,
// KWStopScan(1), only raises the flag and returns; the engine ends the page
// and the job, and the next KWStopScan(0) or KWStopJob collects the result.
#include "api/ExportExchange.h"
#include "api/ExportFrame.h"
#include "device/DataTypes.h"
#include "device/DeviceFeatures.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/APReadThread.h"
#include "engine/JobStartEnd.h"
#include "engine/PageStartEnd.h"
#include "engine/ScanCancel.h"
#include "engine/ScannerItem.h"
#include "support/DriverLine.h"
#include "support/KwThread.h"

#include <cstring>

namespace {

constexpr KWLONG kStopPage = 0;
constexpr KWLONG kStopCancel = 1;

constexpr uint32_t kHWImageProcessBlockSize = 68;

SCANPARAMETER_VER200 ApplicationRequest(const CScannerManagerScannerItem &item)
{
    SCANPARAMETER_UNION ap = {};
    item.pScanner->GetAPScanParameter(&ap);
    return ap.Ver200;
}

// Joins the page's read thread (asking it to stop after its current
// delivery) and forgets its handle.
void JoinReadThread(CScannerManagerScannerItem &item)
{
    item.blStopRead = true;
    if (IsValidKwThread(&item.hAPReadThread)) {
        WaitKwThread(&item.hAPReadThread);
        DestroyKwThread(&item.hAPReadThread);
    }
    item.blStopRead = false;
}

// KWStartScan's page-mode release: in page mode the I/O thread waits before every page
// after the first; this page's start releases it by the gate's release
// rule. The start that goes on with a page cut by an end of file releases
// nothing: a pending release would feed the next sheet before it is asked
// for.
void ReleasePageModeWait(CScannerManagerScannerItem &item, const SCANPARAMETER_VER200 &ap)
{
    if (!IsPageModeScan(&item) || !item.blPageModeArmed || item.blEOFPagePart)
        return;
    PageModeGate::PageStart start;
    start.duplexSheets = ap.ScanMethod == kScanMethodDuplex;
    start.pagesStarted = static_cast<uint32_t>(item.lPagesStarted.load());
    start.endOfFilePages = item.dwEOFPageCount;
    start.endOfFileStreams = item.blEOFDuplexRearPipe || item.bTwoSideRead;
    item.ReleaseForPageStart(start);
}

KWLONG StopPage(CScannerManagerScannerItem &item)
{
    JoinReadThread(item);
    item.blStopWithMessage = false;

    KWLONG result = 0;
    if (item.blJobActive) {
        const bool pageOk = EndPage(&item);
        DbgPrintf(1, "  %d page end", static_cast<int>(item.lPagesStarted.load()));
        if (!item.blJobActive) {
            DbgPrintf(1, "Do End Job ");
            const bool jobOk = EndJob(&item);
            if (!pageOk || !jobOk)
                result = StatusAfterFailure(item);
        } else if (!pageOk) {
            result = StatusAfterFailure(item);
        }
    } else {
        DbgPrintf(1, " not in scanning state do nothing");
    }
    if (item.blStopWithMessage)
        result = StatusAfterFailure(item);
    return result;
}

} // namespace

namespace {

// The job's reset and, with hardware image processing, its cleared block.
KWLONG ResetJob(CScannerManagerScannerItem &item)
{
    item.ResetPageModeFlags();
    // A release posted outside a job (a cancel between jobs) must not feed
    // this job's second sheet.
    item.ClearPageModePending();
    item.blJobEndedOnEmptyFeeder = false;
    item.blIOThreadEnded = false;
    item.JobByte0 = 0;
    item.JobByte1 = 0;
    item.JobWord0 = 0;
    std::memset(item.JobBlock, 0, sizeof item.JobBlock);
    item.JobWord1 = 0;
    item.bHostImageMode = 0;
    item.bReadControl = 0;
    std::memset(item.JobTable, 0xFF, sizeof item.JobTable);
    if (!item.blHWImageProcess)
        return 0;

    const HWIMAGEPROCPARAMETER_UNION cleared = {};
    item.pScanner->SetAPHWImageProcParm(cleared, 0);
    item.pScanner->SetAPHWImageProcParm(cleared, 1);
    item.pScanner->SetHWImageProcessSet(false);
    uint8_t block[kHWImageProcessBlockSize] = {};
    block[2] = 100;
    block[3] = kHWImageProcessBlockSize;
    ExportIoBracket bracket(item);
    bracket.Check(bracket.io().Send(block, sizeof block, kDataTypeHWImageProcess));
    return 0;
}

// The second line's reset between the scan-job semaphore hooks: the wait
// before it (a release when it gives nothing), the wait again when the
// start fails.
[[maybe_unused]] KWLONG ResetJobInSemaphore(CScannerManagerScannerItem &item)
{
    IoObject *io = item.pIoObject;
    if (io && !io->WaitSemaphoreInScanJob())
        io->ReleaseSemaphoreInScanJob();
    KWLONG result = 0;
    try {
        result = ResetJob(item);
    } catch (...) {
        if (io)
            io->WaitSemaphoreInScanJob();
        throw;
    }
    if (result != 0 && io)
        io->WaitSemaphoreInScanJob();
    return result;
}

// KWStopJob's part while a job runs: the cancel unless an error is
// recorded, then the page's and the job's end.
KWLONG StopRunningJob(DWORD APID, DWORD *phDevice, CScannerManagerScannerItem &item)
{
    if (!item.blJobActive)
        return 0;
    DbgPrintf(1, "KWStopJob have job stop");
    if (item.lStatus == 0)
        KWStopScan(APID, phDevice, kStopCancel);
    return KWStopScan(APID, phDevice, kStopPage);
}

} // namespace

KWLONG KWStartJob(DWORD, DWORD *phDevice)
{
    return RunDeviceExport("=>KWStartJob", "<=KWStartJob", ExitLine::Out, phDevice,
                           [](CScannerManagerScannerItem &item) -> KWLONG {
        if constexpr (kCallsScanJobSemaphore)
            return ResetJobInSemaphore(item);
        return ResetJob(item);
    });
}

KWLONG KWStartScan(DWORD APID, DWORD *phDevice, ImageBackFunc pfnCallback, KWLONG lBlockSize)
{
    return RunDeviceExport("=> KWStartScan", "<= KWStartScan", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        DbgPrintf(1, " block size = %d", lBlockSize);
        // A page started without its stop: its read thread ends first.
        JoinReadThread(item);

        const SCANPARAMETER_VER200 ap = ApplicationRequest(item);
        if (!item.blBlockSizeFixed)
            item.dwBlockSize = static_cast<uint32_t>(lBlockSize);
        item.pfnImageBack = pfnCallback;
        item.dwAPID = APID;
        item.phDevice = phDevice;

        const uint16_t ctrlMode = ap.CtrlMode;
        item.blZeroFillAtPageEnd = (ctrlMode & 0x2) == 0 || IsEncodedFamily(ScanModeFamily(ap.ScanMode)) ||
                                   item.pScanner->IsHWImageProcessSet();

        ReleasePageModeWait(item, ap);

        if (!item.blJobActive && !item.blJobStarted)
            ForgetCancelOutsideJob(&item);
        if (!item.blJobActive && !StartJob(&item)) {
            EndJob(&item);
            item.lPagesStarted = 0;
            item.dwEOFPageCount = 0;
            FailExport();
        }

        StartPage(&item);
        item.lPagesStarted += 1;
        DbgPrintf(1, kSecondLineLogTexts ? " Start scan pge %d" : " Start scan page %d",
                  static_cast<int>(item.lPagesStarted.load()));
        DbgPrintf(1, "Create AP read thread");

        item.blStopRead = false;
        unsigned long threadId = 0;
        if (!CreateKwThread(&item.hAPReadThread, APReadThread, &item, &threadId))
            return -QUIB_SYSTEM_ERROR;
        return 0;
    });
}

KWLONG KWStopScan(DWORD, DWORD *phDevice, KWLONG lCtrl)
{
    return RunDeviceExport("=> KWStopScan", "<= KWStopScan", ExitLine::Ret, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        DbgPrintf(1, " Ctrl = %ld", static_cast<long>(lCtrl));
        if (lCtrl == kStopPage)
            return StopPage(item);
        if (lCtrl == kStopCancel)
            DoCancel(&item);
        return 0;
    });
}

KWLONG KWStopJob(DWORD APID, DWORD *phDevice)
{
    return RunDeviceExport("=>KWStopJob", "<=KWStopJob", ExitLine::Out, phDevice,
                           [&](CScannerManagerScannerItem &item) -> KWLONG {
        const KWLONG result = StopRunningJob(APID, phDevice, item);
        // The job is over for the application: its next feeder check asks
        // the device.
        item.blJobEndedOnEmptyFeeder = false;
        if constexpr (kCallsScanJobSemaphore) {
            if (item.pIoObject)
                item.pIoObject->WaitSemaphoreInScanJob();
        }
        return result;
    });
}

