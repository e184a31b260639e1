// IOThread.cpp - the I/O thread: its entry, the job object and the run of
// phases. The phases live beside it: IOThreadPackets.cpp (packets and
// dumps), IOThreadDownloads.cpp (once-per-job section), IOThreadPageSetup.cpp
// (page set-up), IOThreadReadLoop.cpp (read loop); the loop control of
// IOThreadCycleEnd.cpp decides after each transfer whether the cycle goes on.
//
// Every transfer is one ReadImage of at most dwReadBlockSize bytes into the
// transfer buffer(s); what it read goes straight from there into the I/O
// pipes. The device reports page ends, ends of file, blank pages,
// multifeeds and skews as statuses of the read; they become packets (or
// messages that ride on the next packet).
#include "engine/IOThread.h"

#include "device/CommandSet.h"
#include "device/DataTypes.h"
#include "device/IoObject.h"
#include "device/WindowDescriptor.h"
#include "engine/Background.h"
#include "engine/Calibration.h"
#include "engine/GammaDownload.h"
#include "engine/IOThreadJob.h"
#include "engine/PacketIo.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/ExtPipe.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"
#include "support/KwThread.h"

#include <new>

DuplexArrangement DuplexArrangementFor(uint16_t scanMethod, DeviceDuplexMode mode, bool feature37)
{
    DuplexArrangement a;
    if (scanMethod != kScanMethodDuplex) {
        a.readSides = scanMethod == kScanMethodFeederRear || scanMethod == 12
                          ? DuplexArrangement::kRearBuffer
                          : DuplexArrangement::kFrontBuffer;
        a.dropTailAfterContinuousEnd = feature37;
        return a;
    }
    if (!kHasDuplexArrangement7 && mode > kLastDuplexModeWithoutArrangement7)
        mode = 0;
    const uint32_t m = mode >= 1 && mode <= 7 ? mode : 7;
    a.readSides = m == 7 ? DuplexArrangement::kBothBuffers : DuplexArrangement::kFrontBuffer;
    a.separateSidePipes = m == 7;
    a.eofSeparatedSides = m == 6;
    a.countsSheets = m != 4 && m != 5;
    a.doubleLength = m <= 3;
    a.frontKeepsUnit = m == 5;
    a.wholeTransferAtPageEnd = m == 2 || m == 3;
    a.alternatingSidePages = m == 4 || m == 5;
    a.dropTailAfterContinuousEnd = m == 2 || m == 3;
    a.rearPackets = mode == 6 || mode == 7;
    return a;
}

IOThreadJob::IOThreadJob(CScannerManagerScannerItem *pItem)
    : m_item(pItem), m_io(pItem->pIoObject), m_model(pItem->pScanner), m_front(pItem->pFrontIOPipe),
      m_rear(pItem->pRearIOPipe), m_dumpSerial(pItem)
{
}

bool IOThreadJob::Feature(uint32_t id) const
{
    return m_model->GetFeature(id);
}

// KWStartRead marks host-image jobs: the host-image mode byte reserves and
// releases with parameter 3; the second byte (no callback) only feeds and
// withdraws the paper.
bool IOThreadJob::ReadControl() const
{
    return m_item->bHostImageMode != 0;
}

bool IOThreadJob::ReadControlNoCallback() const
{
    return m_item->bReadControl != 0;
}

// ------------------------------------------------------------------- run

void IOThreadJob::Run()
{
    try {
        Prepare();
        OncePerJob();
        for (;;) {
            PreparePage();
            if (!WaitForPageStart())
                return;
            FeedPage();
            ReadPage();
            if (EndCycle())
                return;
        }
    } catch (const StepFailure &failure) {
        StageException(failure.code);
    } catch (const std::bad_alloc &) {
        m_io->SetLastStatus(-QUIB_ALLOCATE_MEMORY_FAILED);
        StageException(m_stage);
    }
}

void RunIOThread(CScannerManagerScannerItem *pItem)
{
    DbgNewThread(GetCurrentKwThreadId());
    {
        const OutputsEndWithThread outputs({pItem->pFrontIOPipe, pItem->pRearIOPipe});
        IOThreadJob job(pItem);
        job.Run();
    }
    pItem->blIOThreadEnded = true;
    DbgDelThread(GetCurrentKwThreadId());
}

void *IOThread(void *pItem)
{
    RunIOThread(static_cast<CScannerManagerScannerItem *>(pItem));
    ExitKwThread();
}

void ReleaseIOThreadPageWait(CScannerManagerScannerItem *pItem)
{
    pItem->ReleasePageMode();
}
