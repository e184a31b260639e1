// IOThreadPageSetup.cpp - the I/O thread's page set-up: the page window
// and calibration, the page-mode wait with its cancel check, the
// reservation that feeds the sheet and the page's byte budget. The wait
// comes after the commands that move no paper, so that a page start finds
// the device set up and only the sheet's feed left to do.
#include "device/CommandSet.h"
#include "device/DataTypes.h"
#include "device/IoObject.h"
#include "device/ScanParameter.h"
#include "device/WindowDescriptor.h"
#include "engine/Background.h"
#include "engine/Calibration.h"
#include "engine/GammaDownload.h"
#include "engine/IOThread.h"
#include "engine/IOThreadConstants.h"
#include "engine/IOThreadJob.h"
#include "engine/PacketIo.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/ExtPipe.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"
#include "support/KwThread.h"

#include <chrono>
#include <cstring>
#include <thread>

bool IOThreadJob::WaitForPageStart()
{
    if (!(m_parameters.Ver200.CtrlMode & 0x1) || !Feature(kFeaturePageMode))
        return true;
    if (!m_item->ArmPageMode())
        return true;  // the job's first page never waits
    const uint16_t method = m_parameters.Ver200.ScanMethod;
    bool wait = method == kScanMethodFeederFront || method == kScanMethodFeederRear;
    if (method == kScanMethodDuplex)
        wait = !IsRearPageOfSheet();  // a sheet's rear follows its front
    if (!wait)
        return true;

    DbgPrintf(1, "IOTHREAD: waiting for StartScan");
    m_item->WaitPageMode();

    if (!m_item->IsCancelled())
        return true;
    DbgPrintf(1, "IOTHREAD: Do End Job , Reason=(User/IoError) Cancel");
    m_bestEffortWrites = true;
    ForPacketPipes(
        [&](CExtPipe* pipe) { WriteStatusPacket(pipe, PIPE_PACKET_END_JOB, 0, 0, true); });
    return false;
}

void IOThreadJob::KeepJobWindow()
{
    KW_WindowDataSet_VER2 window = {};
    static_assert(sizeof window == kWindowSize, "the window block is 96 bytes");
    m_model->GetWindowDescriptor(m_item, &window);
    std::memcpy(m_keptWindow, &window, kWindowSize);
}

// The window kept at the job's start, or a fresh one.
void IOThreadJob::SendPageWindow(IOThreadStage stageOnFailure)
{
    KW_WindowDataSet_VER2 window = {};
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&window);
    if constexpr (kKeepsJobWindow)
        std::memcpy(bytes, m_keptWindow, kWindowSize);
    else
        m_model->GetWindowDescriptor(m_item, &window);
    DbgPrintf(1, "Dump Window Descriptor");
    DbgDump(2, bytes, kWindowSize);
    if (kHasIrUvPlanes && Feature(kFeatureIrUv)) {
        const bool odd = (m_page & 1) != 0;
        uint32_t word = GetDeviceDWORD(bytes + kWindowPlaneWord);
        if (m_modeType == kFamilyInfraredUltraviolet)
            word = odd ? word | 0x03000000 : 0x800;
        else if (m_modeType == kFamilyInfrared)
            word |= 0x01000000;
        else if (m_modeType == kFamilyUltraviolet && !odd)
            word = 0x800;
        PutDeviceDWORD(bytes + kWindowPlaneWord, word);
    }
    DbgPrintf(1, "IOThread:Set Window");
    if (!m_io->SetWindow(bytes, kWindowSize))
        throw StepFailure{stageOnFailure};
}

int64_t IOThreadJob::PageRemaining() const
{
    if (m_compressed || m_hwProcess)
        return kUncountedRemaining;
    if (IsRearPageOfSheet())
        return m_bytesWritten;  // the rear side is as long as its front
    const int64_t pageSize = m_item->qwPageImageSize;
    if (HasUltravioletPlane(m_modeType) && m_page % 2 == 0) {
        const bool ir = HasInfraredPlane(m_modeType);
        if (ScanModeKind(m_parameters.Ver200.ScanMode) == kKindColor)
            return pageSize / (ir ? 4 : 3);
        return ir ? pageSize / 2 : pageSize;
    }
    return m_arrangement.doubleLength ? pageSize * 2 : pageSize;
}

bool IOThreadJob::ReserveSheet(uint8_t unit)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWarmUpLimitMs);
    for (;;) {
        if (m_io->ReserveUnit(unit))
            return true;
        if (m_io->GetLastStatus() != -QUIB_SCANNER_WARM_UP || m_item->IsCancelled() ||
            std::chrono::steady_clock::now() >= deadline)
            return false;
        DbgPrintf(1, "IOThread: lamp warming up, Reserve Unit(%d) again in %u ms", unit,
                  kWarmUpRetryMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(kWarmUpRetryMs));
    }
}

bool IOThreadJob::IsRearPageOfSheet() const
{
    return m_arrangement.alternatingSidePages && m_page % 2 == 0;
}

void IOThreadJob::PreparePage()
{
    ++m_page;
    m_stage = kStagePageSetUp;
    NameDumps();
    DbgPrintf(1, "IOThread: Wait Pipe");
    if (m_front->IsHighUsage())
        m_front->WaitToLowUsage();

    const bool windowPerJob = (m_inquiry[kInquiryJobFlags] & kInquiryWindowPerJob) != 0;
    if (IsRearPageOfSheet())
        return;  // the rear page reuses its front's set-up
    if (m_page >= 2 && !windowPerJob)
        SendPageWindow(kStagePageSetUp);
    if (m_page >= 2 && Feature(kFeatureCalibratePerWindow) && !Feature(kFeatureNoCalibration) &&
        !windowPerJob && !DoCalibration(m_item, &m_parameters))
        throw StepFailure{kStagePageSetUp};
    m_micr = m_io->IsMicrReady();
}

void IOThreadJob::FeedPage()
{
    if (!IsRearPageOfSheet()) {
        // A cancel before the feed, also one passed on before the job's
        // first page started (it only cut the waits), leaves the sheet in
        // the feeder.
        if (m_item->DeviceWaitsCancelled()) {
            DbgPrintf(1, "IOThread: cancelled before the sheet's feed");
            m_cancelled = true;
            throw StepFailure{kStagePageSetUp};
        }
        if (ReadControl()) {
            DbgPrintf(1, "IOThread: Reserve Unit(3)");
            if (!ReserveSheet(3))
                throw StepFailure{kStagePageSetUp};
            if (ReadControlNoCallback()) {
                m_readControlThrow = true;  // feed and withdraw only
                throw StepFailure{kStagePageSetUp};
            }
        } else {
            DbgPrintf(1, "IOThread: Reserve Unit(0)");
            if (!ReserveSheet(0))
                throw StepFailure{kStagePageSetUp};
        }
    }

    m_stage = kStageReading;
    m_remaining = PageRemaining();
    if (m_item->blR2EOPStyle && m_carry != 0) {
        DbgPrintf(1,
                  "IOThread: R2 EOP Mark=> put last result in first block , from shift %d size %d",
                  m_shift, m_carry);
        m_remaining -= m_carry;
        DbgPrintf(1, "IOThread: Remain %lld bytes", static_cast<long long>(m_remaining));
        m_bytesWritten = m_carry;
        WriteImage(m_item->pTransferBuffer + m_shift, m_item->pRearTransferBuffer + m_shift,
                   m_carry, m_carry, false);
    } else {
        m_bytesWritten = 0;
    }
    m_shift = 0;
    m_carry = 0;
    m_multifeedSeen = m_blankPage = m_eofSeen = m_pageEndSeen = false;
}
