// JobEnd.cpp - the job end: EndJob stops what StartJob built, frees
// whatever exists and always releases the unit and the I/O lock.
#include "engine/JobStartEnd.h"

#include "device/IoObject.h"
#include "engine/IOThread.h"
#include "engine/JobUnit.h"
#include "engine/PacketIo.h"
#include "engine/ReadScan.h"
#include "engine/ScannerItem.h"
#include "pipeline/ExtPipe.h"
#include "pipeline/ImageProcess.h"
#include "support/DebugLog.h"
#include "support/EntryExitLog.h"
#include "support/KwThread.h"

namespace {

bool IOThreadRunning(CScannerManagerScannerItem* pItem)
{
    return IsValidKwThread(&pItem->hIOThread) && !pItem->blIOThreadEnded;
}

// The job's last packet, for a thread whose input will get no more.
void WriteEndOfJob(CExtPipe* pipe)
{
    if (pipe == nullptr)
        return;
    PIPE_PACKET_HEADER header = {};
    header.type = PIPE_PACKET_END_JOB;
    header.blJobEnd = 1;
    pipe->Write(sizeof header, reinterpret_cast<const uint8_t*>(&header));
}

// Drops a continuous job's packets up to the end-of-cycle packet, whose
// status becomes the job's result.
bool DrainContinuousJob(CScannerManagerScannerItem* pItem)
{
    DbgPrintf(1, "  EndJob continuous scan withdraw image data in pipe.");
    ReadScanWithdrawBuffer(pItem);
    PIPE_PACKET_HEADER header = {};
    for (;;) {
        const HeaderRead read = ReadPacketHeader(pItem->pFrontReadPipe, &header);
        // The read thread took the job's last packet: the job's status is
        // what it left.
        if (read == HeaderRead::kWriterEnded)
            break;
        if (read != HeaderRead::kOk) {
            RecordBrokenPipe(pItem);
            break;
        }
        if (header.dwSize != 0) {
            pItem->pFrontReadPipe->Read(header.dwSize, nullptr);
            if (pItem->blDuplexContinuous && pItem->pRearReadPipe != nullptr)
                pItem->pRearReadPipe->Read(header.dwSize, nullptr);
        }
        if (header.type == PIPE_PACKET_END_JOB) {
            pItem->lStatus = header.lStatusLong;
            break;
        }
    }
    pItem->blJobStarted = false;
    return pItem->lStatus == 0;
}

void JoinThread(pthread_t* phThread)
{
    if (!IsValidKwThread(phThread))
        return;
    WaitKwThread(phThread);
    DestroyKwThread(phThread);
}

template <typename T>
void DeleteArray(T*& p)
{
    delete[] p;
    p = nullptr;
}

template <typename T>
void DeleteObject(T*& p)
{
    delete p;
    p = nullptr;
}

void ForgetPipeRoles(ScannerJobState* job)
{
    for (CExtPipe** role :
         {&job->pFrontIOPipe, &job->pRearIOPipe, &job->pFrontDeDuplexPipe, &job->pRearDeDuplexPipe,
          &job->pDeIRNormalPipe, &job->pDeIRPipe, &job->pDeIRUVPipe, &job->pFrontIPInputPipe,
          &job->pRearIPInputPipe, &job->pFrontIPOutputPipe, &job->pRearIPOutputPipe,
          &job->pFrontReadPipe, &job->pRearReadPipe})
        *role = nullptr;
}

}  // namespace

bool EndJob(CScannerManagerScannerItem* pItem)
{
    EntryExitLog log("=>EndJob()", "<=EndJob()", EntryExitLog::Result::kRet);
    bool result = true;

    // Threads whose input will get no job end from an I/O thread that never
    // ran (or has ended) get one each.
    if (IsValidKwThread(&pItem->hImageProcessThread) && !IOThreadRunning(pItem))
        WriteEndOfJob(pItem->pFrontIPInputPipe);
    if (IsValidKwThread(&pItem->hDeIRThread) && !IOThreadRunning(pItem))
        WriteEndOfJob(pItem->pFrontIOPipe);
    if (IsValidKwThread(&pItem->hDeDuplexThread) && !IOThreadRunning(pItem))
        WriteEndOfJob(pItem->pFrontIOPipe);

    if (pItem->blContinuousScan && IOThreadRunning(pItem) && pItem->pFrontReadPipe != nullptr)
        result = DrainContinuousJob(pItem);

    // An I/O thread still reading (a later thread ended the job with an
    // error) is told to stop, also when it waits for a page start.
    if (IOThreadRunning(pItem)) {
        pItem->SetCancel();
        ReleaseIOThreadPageWait(pItem);
    }

    JoinThread(&pItem->hIOThread);
    JoinThread(&pItem->hDeIRThread);
    JoinThread(&pItem->hDeDuplexThread);
    JoinThread(&pItem->hImageProcessThread);
    JoinThread(&pItem->hAPReadThread);

    DeleteArray(pItem->pJobBuffer);
    DeleteArray(pItem->pIRBuffer);
    DeleteArray(pItem->pAPBuffer);
    pItem->qwAPBufferSize = 0;

    pItem->blRearPageOfSheet = false;
    {
        // Together, as a cancel tests them (DoCancel).
        KwSectionLock lock(&pItem->CancelSection);
        pItem->lPagesStarted = 0;
        pItem->blCancel = false;
    }
    pItem->dwEOFPageCount = 0;
    pItem->blBlockSizeFixed = false;
    pItem->ResetPageModeFlags();
    pItem->blIOThreadEnded = false;
    pItem->ClearPageModePending();
    pItem->pTransferBuffer = nullptr;
    pItem->pRearTransferBuffer = nullptr;
    pItem->pImageBuffer = nullptr;
    for (uint8_t*& plane : pItem->pIRPlane)
        plane = nullptr;

    // Every slot: a start that failed part-way may leave one empty before
    // a filled one.
    for (CExtPipe*& pipe : pItem->pJobPipes)
        DeleteObject(pipe);
    ForgetPipeRoles(pItem);
    pItem->pCurrentReadPipe = nullptr;
    pItem->pCurrentRearReadPipe = nullptr;

    DeleteObject(pItem->pFrontImageProcess);
    DeleteObject(pItem->pRearImageProcess);
    DeleteObject(pItem->pIRUVImageProcess);

    // The closing release still sees the cancel: its late status must not
    // hold a cancelled job's end.
    IoObject* io = pItem->pIoObject;
    io->ReleaseUnit(kUnitJob);
    io->IoLockEnd();
    io->FinishReadImage();
    pItem->ResumeDeviceWaits();
    return log.Return(result);
}
