// IOThread.cpp - the I/O thread: once-per-job downloads, page set-up, the
// read loop and the packets it writes.
//
// Every transfer is one ReadImage of at most dwReadBlockSize bytes into the
// transfer buffer(s); what it read goes straight from there into the I/O
// pipes. The device reports page ends, ends of file, blank pages,
// multifeeds and skews as statuses of the read; they become packets (or
// messages that ride on the next packet), and the loop control of
// IOThreadCycleEnd.cpp decides after each transfer whether the cycle goes on.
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
#include "support/KwThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr uint16_t kJpegCompression = 0x84;
constexpr uint32_t kMultipleEndOfPageMultifeed = 0xFF008005;
// INQUIRY byte 88: bit 3 the window and calibration stay for the whole
// job; bit 4 the gamma tables survive from job to job.
constexpr uint32_t kInquiryJobFlags = 88;
constexpr uint8_t kInquiryWindowPerJob = 0x08;
constexpr uint8_t kInquiryGammaKept = 0x10;
// INQUIRY byte 91: bit 0 and bit 1 the two tuning words per side.
constexpr uint32_t kInquiryTuning = 91;
// Window bytes 39-42: the IR/UV plane bits of feature 62.
constexpr uint32_t kWindowPlaneWord = 39;

} // namespace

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

// ---------------------------------------------------------------- packets

PIPE_PACKET_HEADER IOThreadJob::Header(int32_t type) const
{
    PIPE_PACKET_HEADER h = {};
    h.type = type;
    h.bADFStatus = m_jobADFStatus;
    return h;
}

int32_t IOThreadJob::TakePendingMessage()
{
    const int32_t m = m_pendingMessage;
    m_pendingMessage = 0;
    return m;
}

void IOThreadJob::Write(CExtPipe *pipe, const void *data, uint32_t size)
{
    if (size == 0)
        return;
    if (pipe->Write(size, static_cast<const uint8_t *>(data)))
        return;
    if (!m_brokenPipe) {
        m_brokenPipe = true;
        DbgPrintf(1, "IOThread: pipe broken, end the job");
        RecordBrokenPipe(m_item);
    }
    if (!m_bestEffortWrites)
        throw IOThreadStageFailure{m_stage};
}

void IOThreadJob::WriteHeader(CExtPipe *pipe, const PIPE_PACKET_HEADER &header)
{
    Write(pipe, &header, sizeof header);
}

void IOThreadJob::WriteImage(const uint8_t *front, const uint8_t *rear, uint32_t size,
                             uint32_t effective, bool last)
{
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_IMAGE);
    h.dwSize = size;
    h.dwEffectiveSize = effective;
    h.lMessageStatusLong = TakePendingMessage();
    h.blLastImagePacket = last ? 1 : 0;
    WriteHeader(m_front, h);
    Write(m_front, front, size);
    if (m_arrangement.separateSidePipes && m_rear) {
        // The rear side of a page waits in its pipe until the front is read
        // out: the pipe grows instead of blocking its own writer.
        const uint32_t needed = size + (m_arrangement.rearPackets ? sizeof h : 0);
        // Where it cannot grow, the write below waits for the reader.
        if (needed > 0)
            GrowPipeFor(m_rear, needed);
        if (m_arrangement.rearPackets)
            WriteHeader(m_rear, h);
        Write(m_rear, rear, size);
    }
    AppendDumps(front, m_arrangement.separateSidePipes ? rear : nullptr, size);
}

void IOThreadJob::WriteEOFDuplexRawData(uint32_t counter, bool last, uint32_t size,
                                        uint32_t effective, uint32_t offset)
{
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_IMAGE);
    h.dwSize = size;
    h.dwEffectiveSize = effective;
    h.lMessageStatusLong = TakePendingMessage();
    h.blLastImagePacket = last ? 1 : 0;
    CExtPipe *pipe = m_front;
    if ((counter & 1) != 0 && m_rear) {
        DbgPrintf(1, "IOThread: EOF duplex write data to (Rear) pipe.");
        pipe = m_rear;
    } else {
        DbgPrintf(1, "IOThread: EOF duplex write data to (Front) pipe.");
    }
    WriteHeader(pipe, h);
    Write(pipe, m_item->pTransferBuffer + offset, size);
    if (RawDumpsOn() && size > 0)
        AppendDebugRawFile(m_frontDump, m_item->pTransferBuffer + offset, size);
}

void IOThreadJob::WriteStatusPacket(CExtPipe *pipe, int32_t type, int32_t status, int32_t message,
                                    bool jobEnd)
{
    PIPE_PACKET_HEADER h = Header(type);
    h.lStatusLong = status;
    h.lMessageStatusLong = message;
    h.blJobEnd = jobEnd ? 1 : 0;
    WriteHeader(pipe, h);
}

void IOThreadJob::WritePageInfo(CExtPipe *pipe)
{
    const SenseImageInformation &sense = m_io->ImageInformation();
    PIPE_PAGE_INFO info = {};
    info.dwWidth = sense.dwWidth;
    info.dwHeight = sense.dwHeight;
    info.dwImageSize = sense.dwImageSize;
    info.wJpegRestartInterval = sense.wJPEGDRI;
    info.dwBytesPerLine = sense.dwBytesPerLine;
    info.dwModeBits = sense.dwScanMode;
    std::memcpy(info.bLumaQuantTable, m_quantTables, 64);
    std::memcpy(info.bChromaQuantTable, m_quantTables + 64, 64);
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_PAGE_INFO);
    h.dwSize = sizeof info;
    WriteHeader(pipe, h);
    Write(pipe, &info, sizeof info);
}

void IOThreadJob::WriteSideEnd(CExtPipe *pipe, int32_t type, int32_t message)
{
    WritePageInfo(pipe);
    WriteStatusPacket(pipe, type, 0, message, false);
    pipe->IncreasePageCount();
}

void IOThreadJob::WriteMicr(CExtPipe *pipe)
{
    T_MICR_DATA record = {};
    m_io->GetMicrData(&record);
    uint8_t payload[kPipeMicrPayloadSize] = {};
    std::memcpy(payload, record.bytes, kPipeMicrRecordSize);
    PIPE_PACKET_HEADER h = Header(PIPE_PACKET_MICR);
    h.dwSize = kPipeMicrPayloadSize;
    WriteHeader(pipe, h);
    Write(pipe, payload, kPipeMicrPayloadSize);
}

void IOThreadJob::AppendDumps(const uint8_t *front, const uint8_t *rear, uint32_t size)
{
    if (!RawDumpsOn() || size == 0)
        return;
    AppendDebugRawFile(m_frontDump, front, size);
    if (rear)
        AppendDebugRawFile(m_rearDump, rear, size);
}

void IOThreadJob::NameDumps()
{
    if (!RawDumpsOn())
        return;
    const bool uv = HasUltravioletPlane(m_modeType) && m_page % 2 == 0;
    std::snprintf(m_frontDump, sizeof m_frontDump, uv ? "%s-IORawFront%03u_UV.raw" : "%s-IORawFront%03u.raw",
                  m_dumpSerial.text, m_page);
    std::snprintf(m_rearDump, sizeof m_rearDump, uv ? "%s-IORawRear%03u_UV.raw" : "%s-IORawRear%03u.raw",
                  m_dumpSerial.text, m_page);
    DeleteDebugRawFile(m_frontDump);
    if (m_arrangement.separateSidePipes)
        DeleteDebugRawFile(m_rearDump);
}

void IOThreadJob::RenameFrontDumpForSideEnd()
{
    if (!RawDumpsOn())
        return;
    if (!m_arrangement.eofSeparatedSides)
        std::snprintf(m_frontDump, sizeof m_frontDump, "%s-IORawFront%03u_EOF%03u.raw", m_dumpSerial.text, m_page,
                      m_sideEndCounter);
    else if (m_sideEndCounter & 1)
        std::snprintf(m_frontDump, sizeof m_frontDump, "%s-IORawFront%03u_EOF%03u.raw", m_dumpSerial.text, m_page,
                      m_sideEndCounter / 2 + 1);
    else
        std::snprintf(m_frontDump, sizeof m_frontDump, "%s-IORawRear%03u_EOF%03u.raw", m_dumpSerial.text, m_page,
                      m_sideEndCounter / 2);
    DeleteDebugRawFile(m_frontDump);
}

// ------------------------------------------------------ once-per-job section

void IOThreadJob::Prepare()
{
    m_jobADFStatus = m_item->bSensorADFStatus;
    m_pendingMessage = 0;
    m_stage = 0;

    m_model->GetInquiryData(m_inquiry);
    m_model->GetNewScanParameter(&m_parameters);
    const SCANPARAMETER_VER200 &p = m_parameters.Ver200;
    const uint32_t scanMode = p.ScanMode;
    m_bytesPerLine = static_cast<uint32_t>(uint64_t{p.BitsPerPixel} * p.PixelNum / 8);
    m_modeType = ScanModeFamily(scanMode);
    m_compressed = IsCompressedFamily(m_modeType);
    m_adf = IsFeederMethod(p.ScanMethod);
    m_hwProcess = m_model->IsHWImageProcessSet();
    m_continuous = m_item->blContinuousScan;
    m_forwardMultifeed = !m_continuous && Feature(kFeatureForwardMultifeed);
    m_arrangement = DuplexArrangementFor(p.ScanMethod, p.ScanMethod == kScanMethodDuplex ? m_model->GetDuplexMode() : 0,
                                         Feature(kFeatureDropTailAfterContinuousEnd));
    const uint32_t jobPages = p.JobPages;
    m_pageLimit = m_arrangement.countsSheets && jobPages != 0 ? (jobPages + 1) / 2 : jobPages;
}

void IOThreadJob::SendTuningWords()
{
    const SCANPARAMETER_VER200 &p = m_parameters.Ver200;
    const uint8_t which = m_inquiry[kInquiryTuning];
    for (int side = 0; side < 2; ++side) {
        const uint16_t a = side == 0 ? p.TuneScanLengthBottom : p.TuneScanLengthTop;
        const uint16_t b = side == 0 ? p.TuneScanLengthRight : p.TuneScanLengthLeft;
        uint16_t flags = 0, wordA = 0, wordB = 0;
        if (which & 0x01) {
            wordA = a & 0x7FFF;
            flags |= (a >> 15) & 1;
        }
        if (which & 0x02) {
            wordB = b & 0x7FFF;
            if ((a ^ b) & 0x8000)
                flags |= 0x02;
        }
        uint8_t block[kTuningBlockSize] = {};
        block[2] = 1;
        block[3] = kTuningBlockSize;
        PutDeviceWORD(block + 4, flags);
        PutDeviceWORD(block + 6, wordA);
        PutDeviceWORD(block + 8, wordB);
        if (!m_io->Send(block, kTuningBlockSize, side == 0 ? kDataTypeTuningFront : kDataTypeTuningRear))
            throw IOThreadStageFailure{0};
    }
}

void IOThreadJob::SendOrReadJpegTables()
{
    uint8_t block[kJpegTableBlockSize] = {};
    if (m_parameters.Ver200.Compression == kJpegCompression) {
        block[2] = 1;
        block[3] = 0x84;
        std::memcpy(block + 4, m_item->DQT_Y, 64);
        std::memcpy(block + 68, m_item->DQT_C, 64);
        if (!m_io->Send(block, kJpegTableBlockSize, kDataTypeJpegTables))
            throw IOThreadStageFailure{0};
    } else if (!m_io->Read(block, kJpegTableBlockSize, kDataTypeJpegTables)) {
        throw IOThreadStageFailure{0};
    }
    std::memcpy(m_quantTables, block + 4, sizeof m_quantTables);
}

void IOThreadJob::OncePerJob()
{
    const SCANPARAMETER_VER200 &p = m_parameters.Ver200;
    const bool backgroundLines = p.byBackgroundLines != 0;
    if (m_adf && Feature(kFeatureNoBackgroundRead) && backgroundLines) {
        DbgPrintf(1, "IOThread: ScanBackground");
        if (!ScanBackgroundToBuffer(m_item))
            throw IOThreadStageFailure{0};
    }
    if (m_adf && (m_inquiry[kInquiryTuning] & 0x03))
        SendTuningWords();
    if (IsJpegFamily(m_modeType))
        SendOrReadJpegTables();
    if (!Feature(kFeatureNoCalibration) && !DoCalibration(m_item, &m_parameters))
        throw IOThreadStageFailure{0};
    if ((IsYccFamily(m_modeType) || Feature(kFeatureContinuousMatrix)) && !DoSendYCCMatrix(m_item))
        throw IOThreadStageFailure{0};
    if (!m_item->blGammaSent || m_item->blGammaChanged || !(m_inquiry[kInquiryJobFlags] & kInquiryGammaKept)) {
        DbgPrintf(1, "IOThread:Send Gamma");
        if (!DoSendGammaTable(m_item))
            throw IOThreadStageFailure{0};
        m_item->blGammaSent = true;
    }
    if (m_adf && !Feature(kFeatureNoBackgroundRead) && backgroundLines) {
        DbgPrintf(1, "IOThread: ReadBackground");
        if (!GetBackgroundToBuffer(m_item))
            throw IOThreadStageFailure{0};
    }
    if (m_adf) {
        DbgPrintf(1, "IOThread: Counting Padding Values");
        if (!CountingPaddingValues(m_item))
            throw IOThreadStageFailure{0};
    }
    m_page = 0;
    m_sideEndCounter = 0;
    m_carry = 0;
    m_shift = 0;
    m_pageEndSeen = m_eofSeen = m_multifeedSeen = m_blankPage = m_skewError = false;
    m_cancelled = m_hardwareCancel = m_ioErrorCancel = false;
    m_stage = 0;
}

// ------------------------------------------------------------- page set-up

bool IOThreadJob::WaitForPageStart()
{
    if (!(m_parameters.Ver200.CtrlMode & 0x1) || !Feature(kFeaturePageMode))
        return true;
    if (!m_item->ArmPageMode())
        return true; // the job's first page never waits
    const uint16_t method = m_parameters.Ver200.ScanMethod;
    bool wait = method == kScanMethodFeederFront || method == kScanMethodFeederRear;
    if (method == kScanMethodDuplex)
        wait = !(m_arrangement.alternatingSidePages && (m_page & 1) != 0);
    if (!wait)
        return true;

    DbgPrintf(1, "IOTHREAD: waiting for StartScan");
    m_item->WaitPageMode();

    if (!CancelRequested())
        return true;
    DbgPrintf(1, "IOTHREAD: Do End Job , Reason=(User/IoError) Cancel");
    m_bestEffortWrites = true;
    ForPacketPipes([&](CExtPipe *pipe) { WriteStatusPacket(pipe, PIPE_PACKET_END_JOB, 0, 0, true); });
    return false;
}

bool IOThreadJob::CancelRequested()
{
    KwSectionLock lock(&m_item->CancelSection);
    return m_item->blCancel;
}

void IOThreadJob::SendPageWindow(int stageOnFailure)
{
    KW_WindowDataSet_VER2 window = {};
    m_model->GetWindowDescriptor(m_item, &window);
    uint8_t *bytes = reinterpret_cast<uint8_t *>(&window);
    DbgPrintf(1, "Dump Window Descriptor");
    DbgDump(2, bytes, kWindowSize);
    if (Feature(kFeatureIrUv)) {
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
        throw IOThreadStageFailure{stageOnFailure};
}

int64_t IOThreadJob::PageRemaining() const
{
    if (m_compressed || m_hwProcess)
        return kUncountedRemaining;
    if (m_arrangement.alternatingSidePages && m_page % 2 == 0)
        return m_bytesWritten; // the rear side is as long as its front
    const int64_t pageSize = m_item->qwPageImageSize;
    if (HasUltravioletPlane(m_modeType) && m_page % 2 == 0) {
        const bool ir = HasInfraredPlane(m_modeType);
        if ((m_parameters.Ver200.ScanMode & 0xFFFFFF) == 4)
            return pageSize / (ir ? 4 : 3);
        return ir ? pageSize / 2 : pageSize;
    }
    return m_arrangement.doubleLength ? pageSize * 2 : pageSize;
}

void IOThreadJob::SetUpPage()
{
    ++m_page;
    m_stage = 1;
    NameDumps();
    DbgPrintf(1, "IOThread: Wait Pipe");
    if (m_front->IsHighUsage())
        m_front->WaitToLowUsage();

    const bool windowPerJob = (m_inquiry[kInquiryJobFlags] & kInquiryWindowPerJob) != 0;
    if (!(m_arrangement.alternatingSidePages && m_page % 2 == 0)) {
        if (m_page >= 2 && !windowPerJob)
            SendPageWindow(1);
        if (m_page >= 2 && Feature(kFeatureCalibratePerWindow) && !Feature(kFeatureNoCalibration) &&
            !windowPerJob && !DoCalibration(m_item, &m_parameters))
            throw IOThreadStageFailure{1};
        m_micr = m_io->IsMicrReady();
        if (ReadControl()) {
            DbgPrintf(1, "IOThread: Reserve Unit(3)");
            if (!m_io->ReserveUnit(3))
                throw IOThreadStageFailure{1};
            if (ReadControlNoCallback()) {
                m_readControlThrow = true; // feed and withdraw only
                throw IOThreadStageFailure{1};
            }
        } else {
            DbgPrintf(1, "IOThread: Reserve Unit(0)");
            if (!m_io->ReserveUnit(0))
                throw IOThreadStageFailure{1};
        }
    }

    m_stage = 2;
    m_remaining = PageRemaining();
    if (m_item->blR2EOPStyle && m_carry != 0) {
        DbgPrintf(1, "IOThread: R2 EOP Mark=> put last result in first block , from shift %d size %d", m_shift,
                  m_carry);
        m_remaining -= m_carry;
        DbgPrintf(1, "IOThread: Remain %lld bytes", static_cast<long long>(m_remaining));
        m_bytesWritten = m_carry;
        WriteImage(m_item->pTransferBuffer + m_shift, m_item->pRearTransferBuffer + m_shift, m_carry, m_carry,
                   false);
    } else {
        m_bytesWritten = 0;
    }
    m_shift = 0;
    m_carry = 0;
    m_multifeedSeen = m_blankPage = m_eofSeen = m_pageEndSeen = false;
}

// --------------------------------------------------------------- read loop

void IOThreadJob::ReadPage()
{
    // Reads of whole read blocks (whole lines, whole interleaved pairs), so
    // the page end's rounding to whole lines never cuts data.
    const uint32_t readSize = m_item->dwReadBlockSize != 0 ? m_item->dwReadBlockSize : m_item->dwTransferSize;
    for (;;) {
        uint32_t transfer = readSize;
        const bool counted = !(m_continuous || m_item->blUnknownLength || m_compressed || m_hwProcess ||
                               IsRearSideOfSeparatedSides());
        if (counted) {
            if (m_remaining < transfer)
                transfer = static_cast<uint32_t>(std::max<int64_t>(m_remaining, 0));
            m_remaining -= transfer;
        }
        DbgPrintf(1, "IOThread: Read image %d Bytes remain %lld bytes", transfer,
                  static_cast<long long>(m_remaining));

        uint8_t *front = nullptr, *rear = nullptr;
        switch (m_arrangement.readSides) {
        case DuplexArrangement::kRearBuffer:
            rear = m_item->pTransferBuffer;
            break;
        case DuplexArrangement::kBothBuffers:
            front = m_item->pTransferBuffer;
            rear = m_item->pRearTransferBuffer;
            break;
        default:
            front = m_item->pTransferBuffer;
            break;
        }
        uint32_t size = 0;
        m_readOk = m_io->ReadImage(m_item, front, rear, transfer, kDataTypeImage, &size);
        if (!m_readOk)
            HandleReadFailure(size, transfer);
        // A page-end size never reaches past the transfer.
        size = std::min(size, transfer);

        if (m_pageEndSeen)
            PageEnd(size, transfer);
        else if (m_eofSeen)
            EndOfFile(size, transfer);
        else if (m_readOk)
            PlainData(transfer);
        else
            ErrorReport();
        if (!LoopControl())
            return;
    }
}

// A multifeed the job reports as a message: it rides on the next packet,
// or, forwarded, on the unit release at the cycle end.
void IOThreadJob::NoteMultifeedMessage()
{
    if (m_forwardMultifeed) {
        DbgPrintf(1, "IOThread: Foward multifeed to release uit");
        m_multifeedSeen = true;
    } else {
        m_pendingMessage = -QUIB_MULTI_FEED;
        DbgPrintf(1, "IOThread: set multi feed message");
    }
}

void IOThreadJob::HandleReadFailure(uint32_t &size, uint32_t transfer)
{
    const int32_t status = m_io->GetLastStatus();
    switch (status) {
    case -QUIB_INTERNAL_MULTI_EOP:
    case -QUIB_INTERNAL_MULTI_EOPSOP:
        DbgPrintf(1, "IOThread: Get Multiple EOP");
        MultipleEndOfPage(size, transfer);
        break;
    case -QUIB_INTERNAL_SOP:
        DbgPrintf(1, "IOThread: Get SOP");
        m_io->SetLastStatus(0);
        m_pageEndSeen = true;
        break;
    case KW_STATUS_EOP_MULTI_FEED:
        DbgPrintf(1, "IOThread: Get EOP with multi feed in read image");
        if (m_item->blMultiFeedAsMessage) {
            m_io->SetLastStatus(0);
            NoteMultifeedMessage();
            m_pageEndSeen = true;
        } else {
            m_multifeedSeen = true;
            if (m_forwardMultifeed) {
                DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
                m_pageEndSeen = true;
            }
        }
        break;
    case -QUIB_MULTI_FEED:
        DbgPrintf(1, "IOThread: Get multi feed in read image");
        if (m_item->blMultiFeedAsMessage) {
            m_io->SetLastStatus(0);
            NoteMultifeedMessage();
            m_readOk = true;
        } else if (m_forwardMultifeed) {
            size = 0;
            DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
            m_multifeedSeen = true;
            m_pageEndSeen = true;
        }
        break;
    case KW_STATUS_BLANK_PAGE:
        DbgPrintf(1, "IOThread: Set BlankPaper as EOP");
        m_blankPage = true;
        m_pageEndSeen = true;
        m_io->SetLastStatus(0);
        break;
    case KW_STATUS_END_OF_FILE:
        DbgPrintf(1, "IOThread: Set EOF for get EOF");
        if (m_parameters.Ver200.ScanMethod != kScanMethodDuplex)
            m_item->blEOFSeen = true;
        m_eofSeen = true;
        m_io->SetLastStatus(0);
        break;
    case -QUIB_SKEW_ERROR:
        DbgPrintf(1, "IOThread: Get skew error in read image");
        if (m_item->blSkewAsMessage) {
            m_io->SetLastStatus(0);
            m_pendingMessage = -QUIB_SKEW_ERROR;
            DbgPrintf(1, "IOThread: set skew error message");
            m_readOk = true;
        }
        break;
    case -QUIB_END_OF_PAGE:
        DbgPrintf(1, "IOThread: Set EOP for get EOP");
        m_pageEndSeen = true;
        m_io->SetLastStatus(0);
        break;
    default:
        break;
    }
}

void IOThreadJob::ErrorReport()
{
    const int32_t status = m_multifeedSeen ? -QUIB_MULTI_FEED : m_io->GetLastStatus();
    WriteStatusPacket(m_front, PIPE_PACKET_IMAGE, status, 0, false);
    DbgPrintf(1, "IOThread: get error %ld (Endorser error=%d)", static_cast<long>(status),
              m_io->IsEndorserError() ? 1 : 0);
}

void IOThreadJob::PlainData(uint32_t transfer)
{
    const uint32_t shift = std::min(m_shift, transfer);
    const uint32_t length = transfer - shift;
    const bool last = m_remaining == 0;
    if (m_arrangement.eofSeparatedSides) {
        WriteEOFDuplexRawData(m_sideEndCounter, last, length, length, shift);
        if (m_sideEndCounter & 1) {
            DbgPrintf(1, "IOThread: get image OK");
            return;
        }
    } else {
        WriteImage(m_item->pTransferBuffer + shift, m_item->pRearTransferBuffer + shift, length, length, last);
    }
    m_bytesWritten += length;
    DbgPrintf(1, "IOThread: get image OK");
}

// The device lists the page ends inside one transfer (READ 0x42, one
// value per end, 0 after the last). Segments are bounded by the transfer;
// a failed list read or a position outside the transfer ends the series
// like its last value.
void IOThreadJob::MultipleEndOfPage(uint32_t &size, uint32_t transfer)
{
    const int32_t kind = m_io->GetLastStatus();
    m_io->SetLastStatus(0);
    m_readOk = true;
    uint32_t previous = transfer;
    bool writeSwitch = true;
    for (;;) {
        uint8_t value[4] = {};
        const bool listed = m_io->Read(value, sizeof value, kDataTypeEndOfPageList);
        const uint32_t v = GetDeviceDWORD(value);
        if (!listed || v == 0 || (v != kMultipleEndOfPageMultifeed && v > transfer)) {
            if (!listed)
                m_io->SetLastStatus(0);
            size = previous;
            m_pageEndSeen = true;
            return;
        }
        if (v == kMultipleEndOfPageMultifeed) {
            DbgPrintf(1, "IOThread: Multiple EOP Get multi feed in read image");
            if (m_item->blMultiFeedAsMessage) {
                NoteMultifeedMessage();
            } else {
                m_multifeedSeen = true;
                if (m_forwardMultifeed) {
                    size = 0;
                    DbgPrintf(1, "IOThread: Foward multifeed status and virtual set EOP");
                } else {
                    size = previous;
                }
                m_pageEndSeen = true;
                return;
            }
        } else if (writeSwitch) {
            const uint32_t from = std::min(m_shift + previous, transfer);
            const uint32_t length = transfer - from;
            WriteImage(m_item->pTransferBuffer + from, m_item->pRearTransferBuffer + from, length, length, true);
            const int32_t message = m_multifeedSeen && m_item->blMultiFeedAsMessage ? -QUIB_MULTI_FEED : 0;
            ForPacketPipes([&](CExtPipe *pipe) { WriteSideEnd(pipe, PIPE_PACKET_EOP, message); });
            m_multifeedSeen = false;
            m_shift = v;
            previous = v;
        } else {
            previous = v;
        }
        if (kind == -QUIB_INTERNAL_MULTI_EOPSOP)
            writeSwitch = !writeSwitch;
    }
}

void IOThreadJob::PageEnd(uint32_t size, uint32_t transfer)
{
    if (!IsRearSideOfSeparatedSides())
        m_bytesWritten += size;
    DbgPrintf(1, "IOThread: Get EOP size=%d", size);
    if (m_parameters.Ver200.ScanMode <= 5 && !m_hwProcess && m_bytesPerLine != 0)
        size = size / m_bytesPerLine * m_bytesPerLine;

    const uint32_t shift = std::min(m_shift, transfer);
    const uint32_t data = std::min(m_arrangement.wholeTransferAtPageEnd ? transfer : size, transfer - shift);
    const uint32_t effective = std::min(size, data);
    if (m_arrangement.eofSeparatedSides)
        WriteEOFDuplexRawData(m_sideEndCounter, true, data, effective, shift);
    else
        WriteImage(m_item->pTransferBuffer + shift, m_item->pRearTransferBuffer + shift, data, effective, true);

    if (m_sideEndCounter != 0 || m_arrangement.eofSeparatedSides) {
        ++m_sideEndCounter;
        RenameFrontDumpForSideEnd();
    }
    const int32_t blank = m_blankPage ? KW_STATUS_BLANK_PAGE : 0;
    if (m_continuous) {
        ContinuousPageEnd(size, transfer);
        return;
    }
    if (m_arrangement.eofSeparatedSides) {
        const bool frontEnded = (m_sideEndCounter & 1) != 0;
        WriteSideEnd(frontEnded || !m_rear ? m_front : m_rear, PIPE_PACKET_EOP, blank);
        if (frontEnded) {
            m_pageEndSeen = false; // the rear side follows in this cycle
        } else {
            m_sideEndCounter = 0;
            m_remaining = 0;
        }
    } else {
        ForPacketPipes([&](CExtPipe *pipe) { WriteSideEnd(pipe, PIPE_PACKET_EOP, blank); });
        m_sideEndCounter = 0;
        m_remaining = 0;
    }
    m_readOk = true;
    if (m_item->blR2EOPStyle) {
        m_shift = shift + size <= transfer ? shift + size : transfer;
        m_carry = transfer - m_shift;
        DbgPrintf(1, "IOThread: R2 EOP Mark=> Shift from %d size %d", m_shift, m_carry);
    }
}

void IOThreadJob::ContinuousPageEnd(uint32_t size, uint32_t transfer)
{
    const bool unitCycling = Feature(kFeatureSimulatedContinuous) || Feature(kFeatureSimulatedContinuous2);
    if (unitCycling) {
        m_stage = 3;
        if (!m_io->ReleaseUnit(0))
            throw IOThreadStageFailure{3};
    }
    DbgPrintf(1, "IOThread: Continuous scan media check ");
    uint8_t media[kMediaCheckSize] = {};
    if (!m_io->MediaCheck(media, kMediaCheckSize, 0)) {
        const int32_t status = m_io->GetLastStatus();
        if (status == -QUIB_MULTI_FEED && m_item->blMultiFeedAsMessage) {
            DbgPrintf(1, "IOThread: Continuous scan get multi feed and continue");
            m_io->SetLastStatus(0);
            m_pendingMessage = -QUIB_MULTI_FEED;
        } else if (status == -QUIB_SKEW_ERROR && m_item->blSkewAsMessage) {
            DbgPrintf(1, "IOThread: Continuous scan get skew error and continue");
            m_io->SetLastStatus(0);
            m_pendingMessage = -QUIB_SKEW_ERROR;
        } else {
            throw IOThreadStageFailure{m_stage};
        }
    }
    m_jobADFStatus = media[4];

    ForPacketPipes([&](CExtPipe *pipe) {
        WritePageInfo(pipe);
        if (m_micr && pipe == m_front)
            WriteMicr(pipe);
        WriteStatusPacket(pipe, PIPE_PACKET_EOP, 0, m_blankPage ? KW_STATUS_BLANK_PAGE : 0, false);
        pipe->IncreasePageCount();
    });

    const uint32_t shift = std::min(m_shift, transfer);
    if (!m_arrangement.dropTailAfterContinuousEnd) {
        const uint32_t from = std::min(shift + size, transfer);
        const uint32_t tail = transfer - from;
        WriteImage(m_item->pTransferBuffer + from, m_item->pRearTransferBuffer + from, tail, tail, false);
    }
    if (m_jobADFStatus & 1) {
        DbgPrintf(1, "IOThread: Continuous scan in EOP Wait Pipe");
        if (m_front->IsHighUsage())
            m_front->WaitToLowUsage();
        ++m_page;
        NameDumps();
        if (unitCycling) {
            m_stage = 1;
            if (Feature(kFeatureContinuousWindow)) {
                DbgPrintf(1, "IOThread: continuous scan simulate Set Window");
                SendPageWindow(1);
                if (Feature(kFeatureCalibratePerWindow) && !DoCalibration(m_item, &m_parameters))
                    throw IOThreadStageFailure{1};
                if ((m_parameters.Ver200.ScanMode == 6 || Feature(kFeatureContinuousMatrix)) &&
                    !DoSendYCCMatrix(m_item))
                    throw IOThreadStageFailure{1};
            }
            m_micr = m_io->IsMicrReady();
            DbgPrintf(1, "IOThread: Reserve Unit");
            if (!m_io->ReserveUnit(0))
                throw IOThreadStageFailure{1};
            m_stage = 2;
        }
    }
    m_blankPage = false;
    // Without paper the cycle ends here, with this page ended; only a next
    // page opens a new one (else the cycle end would end an empty page).
    if (m_jobADFStatus & 1)
        m_pageEndSeen = false;
    m_readOk = true;
    if (m_item->blR2EOPStyle) {
        m_shift = std::min(shift + size, transfer);
        m_carry = transfer - m_shift;
        DbgPrintf(1, "IOThread: R2 EOP Mark=> Shift from %d size %d", m_shift, m_carry);
    }
}

void IOThreadJob::EndOfFile(uint32_t size, uint32_t transfer)
{
    const bool rearSide = IsRearSideOfSeparatedSides();
    if (rearSide) {
        DbgPrintf(1, "IOThread: Get EOF(R) size=%d", size);
    } else {
        m_bytesWritten += size;
        DbgPrintf(1, "IOThread: Get EOF(F) size=%d", size);
    }
    if (m_parameters.Ver200.ScanMode <= 4 && !m_hwProcess && m_bytesPerLine != 0)
        size = size / m_bytesPerLine * m_bytesPerLine;

    const uint32_t shift = std::min(m_shift, transfer);
    const uint32_t data = std::min(m_arrangement.wholeTransferAtPageEnd ? transfer : size, transfer - shift);
    const uint32_t effective = std::min(size, data);
    if (m_arrangement.eofSeparatedSides) {
        WriteEOFDuplexRawData(m_sideEndCounter, true, data, effective, shift);
        WriteSideEnd(rearSide && m_rear ? m_rear : m_front, PIPE_PACKET_EOF, 0);
    } else {
        WriteImage(m_item->pTransferBuffer + shift, m_item->pRearTransferBuffer + shift, data, effective, true);
        ForPacketPipes([&](CExtPipe *pipe) { WriteSideEnd(pipe, PIPE_PACKET_EOF, 0); });
    }
    ++m_sideEndCounter;
    m_eofSeen = false;
    m_readOk = true;
    RenameFrontDumpForSideEnd();
}

// ------------------------------------------------------------------- run

void IOThreadJob::Run()
{
    try {
        Prepare();
        OncePerJob();
        for (;;) {
            if (!WaitForPageStart())
                return;
            SetUpPage();
            ReadPage();
            if (EndCycle())
                return;
        }
    } catch (const IOThreadStageFailure &failure) {
        StageException(failure.stage);
    } catch (const std::bad_alloc &) {
        m_io->SetLastStatus(-QUIB_ALLOCATE_MEMORY_FAILED);
        StageException(m_stage);
    }
}

void RunIOThread(CScannerManagerScannerItem *pItem)
{
    DbgNewThread(GetCurrentKwThreadId());
    {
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
