// IOThreadDownloads.cpp - the I/O thread's once-per-job section: job
// preparation, tuning words, JPEG tables and the downloads made once a job.
#include "device/CommandSet.h"
#include "device/DataTypes.h"
#include "device/IoObject.h"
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

#include <cstring>

namespace {

// The Compression value for which the item's own quantisation tables are sent; with any other
// value they are read from the device.
constexpr uint16_t kJpegCompression = 0x84;

}  // namespace

void IOThreadJob::Prepare()
{
    // Starts from the sensor's feeder status, so the first loop control of a continuous job sees
    // the paper state before any media check replaces it.
    m_jobADFStatus = m_item->bSensorADFStatus;
    m_pendingMessage = 0;
    m_stage = kStageOncePerJob;

    m_model->GetInquiryData(m_inquiry);
    m_model->GetNewScanParameter(&m_parameters);
    const SCANPARAMETER_VER200& p = m_parameters.Ver200;
    const uint32_t scanMode = p.ScanMode;
    // Done in 64 bits so bits times pixels cannot overflow before the division; e.g. 24 bits x
    // 2550 pixels gives 7650 bytes.
    m_bytesPerLine = static_cast<uint32_t>(uint64_t{p.BitsPerPixel} * p.PixelNum / 8);
    m_modeType = ScanModeFamily(scanMode);
    m_compressed = IsCompressedFamily(m_modeType);
    m_adf = IsFeederMethod(p.ScanMethod);
    m_hwProcess = m_model->IsHWImageProcessSet();
    m_continuous = m_item->blContinuousScan;
    // Multifeed forwarding stays off for continuous scans whatever the feature says.
    m_forwardMultifeed = !m_continuous && Feature(kFeatureForwardMultifeed);
    m_arrangement = DuplexArrangementFor(
        p.ScanMethod, p.ScanMethod == kScanMethodDuplex ? m_model->GetDuplexMode() : 0,
        Feature(kFeatureDropTailAfterContinuousEnd));
    const uint32_t jobPages = p.JobPages;
    // When sheets are counted, each sheet holds two pages and the limit rounds up: 5 job pages
    // give 3 sheets, while 0 stays 0.
    m_pageLimit = m_arrangement.countsSheets && jobPages != 0 ? (jobPages + 1) / 2 : jobPages;
}

void IOThreadJob::SendTuningWords()
{
    const SCANPARAMETER_VER200& p = m_parameters.Ver200;
    const uint8_t which = m_inquiry[kInquiryTuning];
    // Side 0 pairs Bottom with Right, side 1 Top with Left; INQUIRY byte 91 picks which words go
    // in as 15-bit values, flag bit 0 carries the first word's top bit, flag bit 1 marks differing
    // top bits, and unpicked words stay 0.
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
        if (!m_io->Send(block, kTuningBlockSize,
                        side == 0 ? kDataTypeTuningFront : kDataTypeTuningRear))
            throw StepFailure{kStageOncePerJob};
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
            throw StepFailure{kStageOncePerJob};
    } else if (!m_io->Read(block, kJpegTableBlockSize, kDataTypeJpegTables)) {
        throw StepFailure{kStageOncePerJob};
    }
    // Both branches leave the tables at byte 4, so the job keeps a copy whichever side supplied
    // them.
    std::memcpy(m_quantTables, block + 4, sizeof m_quantTables);
}

// Each failing download throws StepFailure with the once-per-job stage, which Run turns into a
// stage exception; the background is scanned before calibration when the no-background-read
// feature is set, and read after the gamma tables otherwise.
void IOThreadJob::OncePerJob()
{
    const SCANPARAMETER_VER200& p = m_parameters.Ver200;
    const bool backgroundLines = p.byBackgroundLines != 0;
    if (m_adf && Feature(kFeatureNoBackgroundRead) && backgroundLines) {
        DbgPrintf(1, "IOThread: ScanBackground");
        if (!ScanBackgroundToBuffer(m_item))
            throw StepFailure{kStageOncePerJob};
    }
    if constexpr (kKeepsJobWindow)
        KeepJobWindow();
    if (m_adf && (m_inquiry[kInquiryTuning] & 0x03))
        SendTuningWords();
    if (IsJpegFamily(m_modeType))
        SendOrReadJpegTables();
    if (!Feature(kFeatureNoCalibration) && !DoCalibration(m_item, &m_parameters))
        throw StepFailure{kStageOncePerJob};
    if ((IsYccFamily(m_modeType) || Feature(kFeatureContinuousMatrix)) && !DoSendYCCMatrix(m_item))
        throw StepFailure{kStageOncePerJob};
    // Gamma is skipped only when already sent, unchanged, and INQUIRY byte 88 bit 4 says the
    // tables survive between jobs.
    if (!m_item->blGammaSent || m_item->blGammaChanged ||
        !(m_inquiry[kInquiryJobFlags] & kInquiryGammaKept)) {
        DbgPrintf(1, "IOThread:Send Gamma");
        if (!DoSendGammaTable(m_item))
            throw StepFailure{kStageOncePerJob};
        m_item->blGammaSent = true;
    }
    if (m_adf && !Feature(kFeatureNoBackgroundRead) && backgroundLines) {
        DbgPrintf(1, "IOThread: ReadBackground");
        if (!GetBackgroundToBuffer(m_item))
            throw StepFailure{kStageOncePerJob};
    }
    if (m_adf) {
        DbgPrintf(1, "IOThread: Counting Padding Values");
        if (!CountingPaddingValues(m_item))
            throw StepFailure{kStageOncePerJob};
    }
    // The page counters and flags are reset only once every download succeeded, so the page loop
    // starts from page 0.
    m_page = 0;
    m_sideEndCounter = 0;
    m_carry = 0;
    m_shift = 0;
    m_pageEndSeen = m_eofSeen = m_multifeedSeen = m_blankPage = m_skewError = false;
    m_cancelled = m_hardwareCancel = m_ioErrorCancel = false;
    m_stage = kStageOncePerJob;
}
