// JobStart.cpp - the job start: its steps as an ordered table of named
// steps (kStartSteps), RunStartSteps, which runs the table, and StartJob.
//
// StartJob fails through one of three kinds: a command of the transport
// failed (I/O), a check, a cancel or a thread creation failed (status, the
// code set where it failed), or an allocation failed (-2006). It frees nothing
// itself; EndJob (JobEnd.cpp), which the caller runs after a failed start,
// frees whatever exists and always releases the unit and the I/O lock.
#include "engine/JobStartEnd.h"

#include "device/DataTypes.h"
#include "device/DeviceFeatures.h"
#include "device/IoObject.h"
#include "device/NvmAccess.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "device/WindowDescriptor.h"
#include "engine/HostImageSend.h"
#include "engine/IOThread.h"
#include "engine/JobBuffers.h"
#include "engine/JobSizing.h"
#include "engine/JobUnit.h"
#include "engine/PacketIo.h"
#include "engine/PipeGraph.h"
#include "engine/ReadScan.h"
#include "engine/ScanChecks.h"
#include "engine/ScannerItem.h"
#include "engine/StepFailure.h"
#include "pipeline/ExtPipe.h"
#include "pipeline/ImageProcess.h"
#include "pipeline/JfifQuantTables.h"
#include "pipeline/StageVariableDump.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"
#include "support/EntryExitLog.h"
#include "support/KwThread.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

// MediaCheck reply length; byte 4 becomes bSensorADFStatus, and bit 0 of that byte is tested for
// paper.
constexpr uint32_t kMediaCheckSize = 5;
// Length of each hardware image-process block, which is also written into the block's byte 3.
constexpr uint32_t kHWBlockSize = 68;
// Length of the duplex-mode reply: byte 4 holds the arrangement and bytes 5-6 the de-multiplex
// word.
constexpr uint32_t kDuplexModeSize = 7;
// Byte of the window descriptor that takes the IR/UV family offset.
constexpr uint32_t kWindowImageKindByte = 39;
// An interleaved block must leave room for a job buffer of 32 blocks.
constexpr uint64_t kDeMuxBlocksPerJobBuffer = 32;

// How a start step failed: the code its StepFailure carries.
enum class Failure : int32_t { kIo, kStatus };

// StartJob's catch uses the carried kind to tell a transport failure from a status failure.
[[noreturn]] void Fail(Failure kind)
{
    throw StepFailure{static_cast<int32_t>(kind)};
}

// The status is set before the throw, so StartJob's status branch reports this code.
void FailWithStatus(CScannerManagerScannerItem* pItem, int32_t status)
{
    pItem->lStatus = status;
    Fail(Failure::kStatus);
}

// On failure the transport's last status is copied here; for kIo, StartJob reads it again in its
// catch.
void FailOnTransport(CScannerManagerScannerItem* pItem, bool ok, Failure kind)
{
    if (!ok) {
        pItem->lStatus = pItem->pIoObject->GetLastStatus();
        Fail(kind);
    }
}

// What the start steps share: the item and the scan parameters, the
// application's once the feeder step read it, the device's once the
// parameter step made it.
struct StartContext {
    CScannerManagerScannerItem* item;
    // Steps that run before CheckFeeder see these zero-initialized.
    SCANPARAMETER_UNION app = {};
    SCANPARAMETER_UNION device = {};
};

void LogDeviceParameter(const SCANPARAMETER_VER200& d)
{
    DbgPrintf(1, "IO.ScanParameter.Size    = %i", d.Size);
    DbgPrintf(1, "IO.ScanParameter.BaseRes    = %i", d.BaseRes);
    DbgPrintf(1, "IO.ScanParameter.Left    = %i", d.Left);
    DbgPrintf(1, "IO.ScanParameter.Top    = %i", d.Top);
    DbgPrintf(1, "IO.ScanParameter.Width    = %i", d.Width);
    DbgPrintf(1, "IO.ScanParameter.Length    = %i", d.Length);
    DbgPrintf(1, "IO.ScanParameter.XRes    = %i", d.XRes);
    DbgPrintf(1, "IO.ScanParameter.YRes    = %i", d.YRes);
    DbgPrintf(1, "IO.ScanParameter.PixelNum    = %i", d.PixelNum);
    DbgPrintf(1, "IO.ScanParameter.LineNum    = %i", d.LineNum);
    DbgPrintf(1, "IO.ScanParameter.BytesPerLine    = %i", d.BytesPerLine);
    DbgPrintf(1, "IO.ScanParameter.ScanMode     = 0x%08X", d.ScanMode);
    DbgPrintf(1, "IO.ScanParameter.ScanMethod    = %i", d.ScanMethod);
    DbgPrintf(1, "IO.ScanParameter.Compression    = 0x%04X", d.Compression);
    DbgPrintf(1, "IO.ScanParameter.BitsPerPixel    = %i", d.BitsPerPixel);
    DbgPrintf(1, "IO.ScanParameter.SpeedMode    = %i", d.SpeedMode);
    DbgPrintf(1, "IO.ScanParameter.Contrast    = %i", d.Contrast);
    DbgPrintf(1, "IO.ScanParameter.Brightness    = %i", d.Brightness);
    DbgPrintf(1, "IO.ScanParameter.DitherIndex    = %i", d.DitherIndex);
    DbgPrintf(1, "IO.ScanParameter.Highlight    = %i", d.Highlight);
    DbgPrintf(1, "IO.ScanParameter.Shadow    = %i", d.Shadow);
    DbgPrintf(1, "IO.ScanParameter.ColorFilter    = %i", d.ColorFilter);
    DbgPrintf(1, "IO.ScanParameter.Invert    = %i", d.Invert);
    DbgPrintf(1, "IO.ScanParameter.CtrlMode    = %i", d.CtrlMode);
    DbgPrintf(1, "IO.ScanParameter.CacheMode    = %i", d.CacheMode);
    DbgPrintf(1, "IO.ScanParameter.CacheSize    = %i", d.CacheSize);
    DbgPrintf(1, "IO.ScanParameter.JobPages    = %i", d.JobPages);
    DbgPrintf(1, "IO.ScanParameter.DetectFeedLength    = %i", d.DetectFeedLength);
    DbgPrintf(1, "IO.ScanParameter.byBackgroundLines    = %i", d.byBackgroundLines);
    DbgPrintf(1, "IO.ScanParameter.TuneScanLengthBottom    = %i", d.TuneScanLengthBottom);
    DbgPrintf(1, "IO.ScanParameter.TuneScanLengthTop    = %i", d.TuneScanLengthTop);
    DbgPrintf(1, "IO.ScanParameter.TuneScanLengthLeft    = %i", d.TuneScanLengthLeft);
    DbgPrintf(1, "IO.ScanParameter.TuneScanLengthRight    = %i", d.TuneScanLengthRight);
    DbgPrintf(1, "IO.ScanParameter.ExtParam0    = 0x%08X", d.ExtParam0);
    DbgPrintf(1, "IO.ScanParameter.ExtParam1    = 0x%08X", d.ExtParam1);
    DbgPrintf(1, "IO.ScanParameter.ExtParam2    = 0x%08X", d.ExtParam2);
    DbgPrintf(1, "IO.ScanParameter.ExtParam3    = 0x%08X", d.ExtParam3);
    DbgPrintf(1, "IO.ScanParameter.ExtParam4    = 0x%08X", d.ExtParam4);
}

// Quality index of the JPEG tables by the horizontal resolution.
int32_t JpegQualityFor(uint32_t xRes)
{
    // For example, 200 dpi gives 3, 600 gives 6, and anything above 600 gives 2, the same as the
    // lowest range.
    if (xRes <= 100)
        return 2;
    if (xRes <= 300)
        return 3;
    if (xRes <= 500)
        return 5;
    if (xRes <= 600)
        return 6;
    return 2;
}

void ComputeQuantTables(CScannerManagerScannerItem* pItem, const SCANPARAMETER_VER200& d)
{
    // Colour with subsampling 0 is the default; only the three JPEG modes below change it.
    int32_t kind = kJfifKindColour;
    int32_t subsampling = 0;
    switch (d.ScanMode) {
    case kScanModeJpegGray:
        kind = kJfifKindGrey;
        break;
    case kScanModeJpegColor3:
        subsampling = 3;
        break;
    case kScanModeJpegColor4:
        subsampling = 1;
        break;
    default:
        break;
    }
    // The tables are written into DQT_Y and DQT_C; any result other than 1 refuses the job.
    const int result = KWJFIFGetQuantTb(
        JpegQualityFor(d.XRes), kind, subsampling, static_cast<int32_t>(d.PixelNum),
        static_cast<int32_t>(d.LineNum), pItem->DQT_Y, pItem->DQT_C);
    if (result != 1) {
        DbgPrintf(1, "KWJFIF Get Quantization Table return = %i", result);
        FailWithStatus(pItem, -QUIB_PARAMETER_CHECK_ERROR);
    }
}

void SetJobFlags(StartContext& c)
{
    CScannerManagerScannerItem* pItem = c.item;
    const SCANPARAMETER_VER200& d = c.device.Ver200;
    // Resets the previous job's page and end-of-file state; this runs after MakeDeviceParameter
    // because the flags below read the device parameters.
    pItem->bRearADFStatus = 0;
    pItem->blEOFPagePart = false;
    pItem->dwEOFLinesDelivered = 0;
    pItem->dwEOFPartLines = 0;
    pItem->blEOFSeen = false;
    pItem->blSplitPageEnded = false;
    pItem->lPagesStarted = 0;
    pItem->dwEOFPageCount = 0;
    {
        // dwAPEndPage is written under the cancel section, the same lock EndJob takes for its
        // cancel fields.
        KwSectionLock lock(&pItem->CancelSection);
        pItem->dwAPEndPage = 0;
    }
    pItem->lStatus = 0;
    pItem->lMessage = 0;
    const uint32_t family = ScanModeFamily(d.ScanMode);
    pItem->blContinuousScan = IsContinuousScan(d.CtrlMode);
    // Set when bits 4-5 are both clear; skew becomes a message only when bits 6-8 equal exactly
    // 0x40.
    pItem->blMultiFeedAsMessage = (d.ExtParam0 & 0x30) == 0;
    pItem->blSkewAsMessage = (d.ExtParam0 & 0x1C0) == 0x40;
    // A line count of all ones marks an unknown length, which PageImageSize sizes with
    // kUnknownLengthPageBytes.
    pItem->blUnknownLength = d.LineNum == 0xFFFFFFFFu;
    pItem->blJPEGMode = IsJpegFamily(family);
    // Without kHasIrUvPlanes these two flags are not touched here.
    if constexpr (kHasIrUvPlanes) {
        pItem->blIRUV = HasInfraredPlane(family);
        pItem->blUVPlane = HasUltravioletPlane(family);
    }
    // The model's value; ReadDuplexArrangement, which runs later, overrides it for arrangements 2
    // and 3.
    pItem->blR2EOPStyle = pItem->pScanner->IsR2EOPStyle();
}

void SetWindow(StartContext& c)
{
    CScannerManagerScannerItem* pItem = c.item;
    const SCANPARAMETER_VER200& d = c.device.Ver200;
    KW_WindowDataSet_VER2 window = {};
    pItem->pScanner->GetWindowDescriptor(pItem, &window);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&window);
    // Applies only with the feature and an IR/UV family: family 8 ORs in 1 and family 10 ORs in 3.
    if (kHasIrUvPlanes && pItem->pScanner->GetFeature(kFeatureIrUv)) {
        const uint32_t family = ScanModeFamily(d.ScanMode);
        if (IsIrUvFamily(family))
            bytes[kWindowImageKindByte] |= static_cast<uint8_t>(family - 7);
    }
    DbgPrintf(1, "Dump Window Descriptor");
    DbgDump(1, bytes, sizeof window);
    DbgPrintf(1, "IOThread:Set Window");
    FailOnTransport(pItem, pItem->pIoObject->SetWindow(bytes, sizeof window), Failure::kIo);
    pItem->blGammaSent = false;
}

// The 68-byte block of one side from a hardware image-process record.
void BuildHWBlock(const HWIMAGEPROCPARAMETER_UNION& record, uint16_t side,
                  uint8_t block[kHWBlockSize])
{
    const uint8_t* r = reinterpret_cast<const uint8_t*>(&record);
    // Layout: bytes 0-1 stay zero, byte 2 is 100, byte 3 is the length, and bytes 4-5 hold the
    // side, low byte first.
    std::memset(block, 0, kHWBlockSize);
    block[2] = 100;
    block[3] = kHWBlockSize;
    block[4] = static_cast<uint8_t>(side);
    block[5] = static_cast<uint8_t>(side >> 8);
    // Record bytes 4-14 are copied raw; the next 16-bit and 32-bit fields are read in host order
    // and rewritten in device order.
    std::memcpy(block + 6, r + 4, 11);
    for (int i = 0; i < 4; ++i) {
        uint16_t v;
        std::memcpy(&v, r + 15 + 2 * i, sizeof v);
        PutDeviceWORD(block + 17 + 2 * i, v);
    }
    block[25] = r[23];
    for (int i = 0; i < 2; ++i) {
        uint32_t v;
        std::memcpy(&v, r + 24 + 4 * i, sizeof v);
        PutDeviceDWORD(block + 26 + 4 * i, v);
    }
    // Record bytes 32-34 go to block bytes 34-36; the remaining bytes stay zero.
    std::memcpy(block + 34, r + 32, 3);
}

void SendHWImageProcess(StartContext& c)
{
    CScannerManagerScannerItem* pItem = c.item;
    const SCANPARAMETER_VER200& d = c.device.Ver200;
    CScanner* model = pItem->pScanner;
    if (!model->IsHWImageProcessSet())
        return;
    HWIMAGEPROCPARAMETER_UNION front = {};
    HWIMAGEPROCPARAMETER_UNION rear = {};
    model->GetAPHWImageProcParm(&front, 0);
    model->GetAPHWImageProcParm(&rear, 1);
    // Two blocks are sent only for a duplex scan whose sides differ; otherwise one block is sent,
    // the rear one for a rear-feeder scan and the front one for every other scan.
    const bool twoBlocks =
        d.ScanMethod == kScanMethodDuplex && std::memcmp(&front, &rear, sizeof front) != 0;
    uint8_t block[kHWBlockSize];
    if (twoBlocks) {
        BuildHWBlock(front, 0, block);
        FailOnTransport(pItem, pItem->pIoObject->Send(block, kHWBlockSize, kDataTypeHWImageProcess),
                        Failure::kIo);
        BuildHWBlock(rear, 1, block);
    } else if (d.ScanMethod == kScanMethodFeederRear) {
        BuildHWBlock(rear, 1, block);
    } else {
        BuildHWBlock(front, 0, block);
    }
    FailOnTransport(pItem, pItem->pIoObject->Send(block, kHWBlockSize, kDataTypeHWImageProcess),
                    Failure::kIo);
}

void ReadDuplexArrangement(StartContext& c)
{
    CScannerManagerScannerItem* pItem = c.item;
    const SCANPARAMETER_VER200& d = c.device.Ver200;
    // These are cleared first, so a non-duplex job leaves with every duplex flag false.
    pItem->dwDuplexMode = 0;
    pItem->blRearPage = false;
    pItem->blDeMuxDuplex = false;
    pItem->blEOFDuplexRearPipe = false;
    pItem->bTwoSideRead = false;
    if (d.ScanMethod != kScanMethodDuplex)
        return;
    CScanner* model = pItem->pScanner;
    uint8_t reply[kDuplexModeSize] = {};
    FailOnTransport(pItem, pItem->pIoObject->Read(reply, kDuplexModeSize, kDataTypeDuplexMode),
                    Failure::kIo);
    model->SetDuplexMode(reply[4]);
    model->SetDeMuxDuplex(GetDeviceWORD(reply + 5));
    // The arrangement is read back from the model after SetDuplexMode, not taken from reply byte 4
    // directly.
    pItem->dwDuplexMode = model->GetDuplexMode();
    // A JPEG continuous duplex job is refused.
    if (pItem->blJPEGMode && pItem->blContinuousScan)
        FailWithStatus(pItem, -QUIB_PARAMETER_CHECK_ERROR);
    if (!kHasDuplexArrangement7 && pItem->dwDuplexMode > kLastDuplexModeWithoutArrangement7) {
        DbgPrintf(1, "Duplex mode %u is scanned as mode 0", pItem->dwDuplexMode);
        pItem->dwDuplexMode = 0;
    }
    // Arrangements 1-3 interleave both sides and differ only in the end-of-page style; 4-5 set no
    // rear page and refuse continuous scans; 6 uses the EOF duplex rear pipe; 7 reads two sides; 0
    // and any other value are a plain rear page.
    switch (pItem->dwDuplexMode) {
    case 1:
        pItem->blRearPage = pItem->blDeMuxDuplex = true;
        break;
    case 2:
    case 3:
        pItem->blRearPage = pItem->blDeMuxDuplex = true;
        pItem->blR2EOPStyle = pItem->dwDuplexMode == 2;
        break;
    case 4:
    case 5:
        if (pItem->blContinuousScan)
            FailWithStatus(pItem, -QUIB_PARAMETER_CHECK_ERROR);
        break;
    case 6:
        pItem->blRearPage = pItem->blEOFDuplexRearPipe = true;
        break;
    case 7:
        pItem->blRearPage = pItem->bTwoSideRead = true;
        break;
    default:
        pItem->blRearPage = true;
        break;
    }
}

void SetDeMuxBlockSize(StartContext& c)
{
    CScannerManagerScannerItem* pItem = c.item;
    const SCANPARAMETER_VER200& d = c.device.Ver200;
    if (!pItem->blDeMuxDuplex)
        return;
    bool inLines = false;
    uint16_t value = 0;
    pItem->pScanner->GetDeMuxDuplexInformation(&inLines, &value);
    // For example, 16 lines of 15300 bytes give 244800, and 32 x 244800 = 7,833,600 fits 32 bits.
    const uint64_t size = inLines ? value * DeviceBytesPerLine(d) : value;
    // Zero would never advance the split; a block whose job buffer cannot
    // be had in 32 bits is refused as well.
    if (size == 0 || size * kDeMuxBlocksPerJobBuffer > std::numeric_limits<uint32_t>::max()) {
        DbgPrintf(1, "De-multiplex block size %llu refused", static_cast<unsigned long long>(size));
        FailWithStatus(pItem, -QUIB_PARAMETER_CHECK_ERROR);
    }
    pItem->dwDeMuxBlockSize = static_cast<uint32_t>(size);
}

CImageProcess* BuildChain(CScannerManagerScannerItem* pItem, const char* what, uint32_t count,
                          const CImageProcess_InitializeParameter* list, CImageProcess** pSlot)
{
    // A count of 0 leaves the slot untouched and builds no chain.
    if (count == 0)
        return nullptr;
    DbgPrintf(1, "%s Image Process Count = %i", what, count);
    DumpImageProcessVariables(1, count, list);
    *pSlot = new CImageProcess;
    if (!(*pSlot)->Initialize(count, list))
        FailWithStatus(pItem, (*pSlot)->GetLastError());
    return *pSlot;
}

void BuildChains(StartContext& c)
{
    CScannerManagerScannerItem* pItem = c.item;
    CScanner* model = pItem->pScanner;
    uint32_t count = 0;
    const CImageProcess_InitializeParameter* list = nullptr;
    model->GetImageProcessVariable(CScanner::kImageListFront, &count, &list);
    BuildChain(pItem, "Front Page", count, list, &pItem->pFrontImageProcess);
    // A rear chain is built only with a rear page, and the IR & UV chain when either plane is
    // present.
    if (pItem->blRearPage) {
        model->GetImageProcessVariable(CScanner::kImageListRear, &count, &list);
        BuildChain(pItem, "Rear Page", count, list, &pItem->pRearImageProcess);
    }
    if (pItem->blIRUV || pItem->blUVPlane) {
        model->GetIRUVImageProcessVariable(&count, &list);
        BuildChain(pItem, "IR & UV", count, list, &pItem->pIRUVImageProcess);
    }
}

void LockDevice(StartContext& c)
{
    IoObject* io = c.item->pIoObject;
    // IoLockStart is not called when PrepareReadImage fails; either failure takes the transport's
    // status.
    FailOnTransport(c.item, io->PrepareReadImage() && io->IoLockStart(), Failure::kStatus);
}

void ReserveJobUnit(StartContext& c)
{
    FailOnTransport(c.item, c.item->pIoObject->ReserveUnit(kUnitJob), Failure::kIo);
}

void SendHostImage(StartContext& c)
{
    if (c.item->bHostImageMode)
        FailOnTransport(c.item, SendPendingHostImage(*c.item), Failure::kIo);
}

void ReadNvmPerJob(StartContext& c)
{
    if (!c.item->pScanner->GetFeature(kFeatureNvmPerJob))
        return;
    uint8_t version = 0;
    // A failure keeps whatever lStatus the NVM read left, since no status is set here.
    if (!ReadNVMDataInternal(c.item, nullptr, &version, 0))
        Fail(Failure::kStatus);
}

void CheckFeeder(StartContext& c)
{
    CScannerManagerScannerItem* pItem = c.item;
    // The application parameters first exist here; host-image mode sets the sensor status to 1
    // without a media check.
    pItem->pScanner->GetAPScanParameter(&c.app);
    if (pItem->bHostImageMode) {
        pItem->bSensorADFStatus = 1;
    } else if (IsFeederMethod(c.app.Ver200.ScanMethod)) {
        uint8_t media[kMediaCheckSize] = {};
        FailOnTransport(pItem, pItem->pIoObject->MediaCheck(media, kMediaCheckSize, 0),
                        Failure::kStatus);
        pItem->bSensorADFStatus = media[4];
        // A clear bit 0 of the media byte refuses the job as no paper in the feeder.
        if ((media[4] & 1) == 0)
            FailWithStatus(pItem, -QUIB_NO_PAPER_IN_ADF);
    }
}

void CheckLamp(StartContext& c)
{
    if (!DoLightCheck(c.item))
        Fail(Failure::kStatus);
}

void MakeDeviceParameter(StartContext& c)
{
    CScanner* model = c.item->pScanner;
    // The device parameters are derived from the item and then copied into the context; JPEG modes
    // also need their quantization tables.
    if (!model->TransformScanParameter(c.item))
        FailWithStatus(c.item, -QUIB_PARAMETER_CHECK_ERROR);
    model->GetNewScanParameter(&c.device);
    const SCANPARAMETER_VER200& d = c.device.Ver200;
    LogDeviceParameter(d);
    if (IsJpegFamily(ScanModeFamily(d.ScanMode)))
        ComputeQuantTables(c.item, d);
}

void CheckDuplexSides(StartContext& c)
{
    CScannerManagerScannerItem* pItem = c.item;
    const SCANPARAMETER_VER200& d = c.device.Ver200;
    // With the continuous-duplex feature the flag stays false and the job goes on.
    pItem->blDuplexContinuous = d.ScanMethod == kScanMethodDuplex && pItem->blContinuousScan &&
                                !pItem->pScanner->GetFeature(kFeatureContinuousDuplex);
    // The read-out cannot deliver both sides of a continuous duplex scan
    // side by side; no caller asks for it.
    if (pItem->blDuplexContinuous) {
        DbgPrintf(1, "Continuous duplex scan refused");
        FailWithStatus(pItem, -QUIB_PARAMETER_CHECK_ERROR);
    }
    // The device scans both sides while the application asked only for the rear one.
    pItem->blRearOnly =
        d.ScanMethod == kScanMethodDuplex && c.app.Ver200.ScanMethod == kScanMethodFeederRear;
}

void BuildBuffersAndPipes(StartContext& c)
{
    if (!BuildJobBuffers(c.item))
        Fail(Failure::kStatus);
}

void StartThreads(StartContext& c)
{
    // Cleared before any thread starts, so EndJob's running test sees this job's I/O thread.
    c.item->blIOThreadEnded = false;
    if (!CreateJobThreads(c.item))
        Fail(Failure::kStatus);
}

using StartStep = void (*)(StartContext& c);

// The job start, in order; a step that fails throws and ends the start.
// clang-format off
constexpr StartStep kStartSteps[] = {
    LockDevice,
    ReserveJobUnit,
    SendHostImage,
    ReadNvmPerJob,
    CheckFeeder,
    CheckLamp,
    MakeDeviceParameter,
    SetJobFlags,
    SetWindow,
    SendHWImageProcess,
    ReadDuplexArrangement,
    CheckDuplexSides,
    SetDeMuxBlockSize,
    BuildChains,
    BuildBuffersAndPipes,
    StartThreads,
};
// clang-format on

void RunStartSteps(CScannerManagerScannerItem* pItem)
{
    StartContext context{pItem};
    // The cancel test also runs before the first step.
    for (StartStep step : kStartSteps) {
        // A cancel whose command's answer came anyway ends the start before
        // its next command: the I/O thread it starts would feed a sheet.
        // The cut is this start's, for the call that runs it began with the
        // waits resumed.
        if (pItem->DeviceWaitsCancelled()) {
            DbgPrintf(1, "Job start cancelled");
            FailWithStatus(pItem, -QUIB_READ_ABORT);
        }
        step(context);
    }
}

}  // namespace

bool StartJob(CScannerManagerScannerItem* pItem)
{
    EntryExitLog log("=>StartJob()", "<=StartJob()", EntryExitLog::Result::kRet);
    // A job already started runs no step again; it is only marked active.
    if (pItem->blJobStarted) {
        pItem->blJobActive = true;
        return log.Return(true);
    }
    pItem->blJobEndedOnEmptyFeeder = false;
    try {
        RunStartSteps(pItem);
    } catch (const StepFailure& failure) {
        // kIo reloads the status from the transport, while kStatus keeps the code set where the
        // step failed.
        if (failure.code == static_cast<int32_t>(Failure::kIo)) {
            pItem->lStatus = pItem->pIoObject->GetLastStatus();
            DbgPrintf(1, "IO error!");
        } else {
            DbgPrintf(1, "Get error code=%d", pItem->lStatus.load());
        }
        // Nothing is freed here; the caller's EndJob frees what the failed steps left.
        pItem->blJobStarted = false;
        pItem->blJobActive = false;
        return log.Return(false);
    } catch (const std::bad_alloc& e) {
        // A failed new, in BuildChain or in BuildJobBuffers, ends up here.
        pItem->lStatus = -QUIB_ALLOCATE_MEMORY_FAILED;
        DbgPrintf(1, "memory allocation failed : %s", e.what());
        pItem->blJobStarted = false;
        pItem->blJobActive = false;
        return log.Return(false);
    }
    pItem->blJobStarted = true;
    pItem->blJobActive = true;
    return log.Return(true);
}
