// JobBuffers.cpp - budget, read sizes, buffers, pipe graph and threads of a
// scan job, in the order the job start needs them: every field a worker
// thread reads is set before the first thread starts, and the I/O thread,
// which feeds the others, starts last.
#include "engine/JobBuffers.h"

#include "device/DeviceFeatures.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/DeDuplexThread.h"
#include "engine/DeIRThread.h"
#include "engine/IOThread.h"
#include "engine/ImageProcessThread.h"
#include "engine/JobSizing.h"
#include "engine/PacketIo.h"
#include "engine/PipeGraph.h"
#include "engine/ReadScan.h"
#include "engine/ScannerItem.h"
#include "pipeline/ExtPipe.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"

#include <limits>
#include <new>

namespace {

constexpr uint16_t kDuplexArrangementSidePairs = 3;

uint8_t *AllocateOrThrow(uint64_t size)
{
    return new uint8_t[size];
}

// The application buffer: the whole page when it can be had in one piece
// of at most 32 bits, else one transfer unit, with the block size fixed to
// it so that KWStartScan does not ask for more.
void AllocateApplicationBuffer(CScannerManagerScannerItem *pItem, int64_t pageSize)
{
    DbgPrintf(1, "AP buffer size=%lld", static_cast<long long>(pageSize));
    if (pageSize > 0 && static_cast<uint64_t>(pageSize) <= std::numeric_limits<uint32_t>::max()) {
        pItem->pAPBuffer = new (std::nothrow) uint8_t[static_cast<size_t>(pageSize)];
        if (pItem->pAPBuffer != nullptr) {
            pItem->qwAPBufferSize = static_cast<uint64_t>(pageSize);
            return;
        }
    }
    pItem->dwBlockSize = pItem->dwTransferSize;
    DbgPrintf(1, "Allocate AP buffer fail!! , adjust AP read size = %d", pItem->dwBlockSize);
    DbgPrintf(1, "AP buffer size=%d", pItem->dwBlockSize);
    pItem->pAPBuffer = AllocateOrThrow(pItem->dwBlockSize);
    pItem->qwAPBufferSize = pItem->dwBlockSize;
    pItem->blBlockSizeFixed = true;
}

void LogBatchSettings(const BatchScanSettingsRecord &s)
{
    DbgPrintf(1, " BatchScan - PipeMemoryUsageDivider = %d", s.PipeMemoryUsageDivider);
    DbgPrintf(1, " BatchScan - PipeDiskModeHardLimit = %lld", static_cast<long long>(s.PipeDiskModeHardLimit));
    DbgPrintf(1, " BatchScan - BatchScanPageRange = %d ~ %d ", s.BatchScanPageRangeMinimum,
              s.BatchScanPageRangeMaximum);
    DbgPrintf(1, " BatchScan - BatchScanDisableThreshold = %lld",
              static_cast<long long>(s.BatchScanDisableThreshold));
}

// The read-out starts a continuous job as if a page had just ended.
void ResetContinuousReadOut(CScannerManagerScannerItem *pItem)
{
    DbgPrintf(1, "Continuous scan reset variables");
    ResetReadOutForSheet(pItem, kContinuousReaderStart);
    pItem->ClearCancel();
}

bool Refuse(CScannerManagerScannerItem *pItem, const char *why)
{
    DbgPrintf(1, "Job buffers: %s", why);
    pItem->lStatus = -QUIB_PARAMETER_CHECK_ERROR;
    return false;
}

bool StartThread(CScannerManagerScannerItem *pItem, pthread_t *phThread, KwThreadEntry entry)
{
    unsigned long threadId = 0;
    if (CreateKwThread(phThread, entry, pItem, &threadId))
        return true;
    *phThread = 0;
    pItem->lStatus = -QUIB_SYSTEM_ERROR;
    return false;
}

}  // namespace

bool BuildJobBuffers(CScannerManagerScannerItem *pItem)
{
    CScanner *model = pItem->pScanner;
    SCANPARAMETER_UNION app = {};
    SCANPARAMETER_UNION device = {};
    model->GetAPScanParameter(&app);
    model->GetNewScanParameter(&device);
    const SCANPARAMETER_VER200 &a = app.Ver200;
    const SCANPARAMETER_VER200 &d = device.Ver200;

    // 1-2: budget and page sizes.
    pItem->BatchScanSettings = BatchScanSettingsFor(a, pItem->blRearPage);
    LogBatchSettings(pItem->BatchScanSettings);
    pItem->qwPageImageSize = PageImageSize(d, pItem->blUnknownLength, pItem->blContinuousScan);
    const int64_t appPageSize =
        ApplicationPageSize(a, pItem->qwPageImageSize, pItem->blUnknownLength, pItem->blContinuousScan);

    // 3-5: the device read.
    const LineGeometry geometry = {model->GetLineBoundary(), model->GetJPEGSizeBoundary()};
    ReadBlockInput in = {};
    in.lineUnit = LineUnit(d, pItem->blJPEGMode, geometry);
    in.transferSize = model->GetTransferSize();
    in.bytesPerLine = DeviceBytesPerLine(d);
    in.deMuxDuplex = pItem->blDeMuxDuplex;
    in.deMuxBlockSize = pItem->dwDeMuxBlockSize;
    in.blockPerSidePair = d.ScanMethod == kScanMethodDuplex && pItem->dwDuplexMode == kDuplexArrangementSidePairs;
    in.fixedSidePairBlock = model->GetFeature(kFeatureDeMuxBlockSize);
    const ReadBlock block = ComputeReadBlock(in);
    if (!block.ok)
        return Refuse(pItem, "no read block for this request");
    pItem->dwLineUnit = block.lineUnit;
    pItem->dwReadBlockSize = block.readBlockSize;
    pItem->dwTransferSize = block.transferSize;

    // The graph is known before anything is allocated, so a job without
    // one allocates nothing.
    const PipeGraphRow *row = FindPipeGraphRow(PipeSelector(*pItem));
    if (row == nullptr)
        return Refuse(pItem, "no pipe graph for this job");

    // 6: the job buffer and its views.
    const uint32_t unit = pItem->dwTransferSize;
    DbgPrintf(1, "Allocate buffer size=%d", JobBufferLayout::kTotalUnits * unit);
    pItem->pJobBuffer = AllocateOrThrow(uint64_t{JobBufferLayout::kTotalUnits} * unit);
    pItem->pTransferBuffer = pItem->pJobBuffer;
    pItem->pRearTransferBuffer = pItem->pJobBuffer + uint64_t{JobBufferLayout::kRearTransferOffset} * unit;
    pItem->pImageBuffer = pItem->pJobBuffer + uint64_t{JobBufferLayout::kImageOffset} * unit;

    // 7: the application buffer.
    AllocateApplicationBuffer(pItem, appPageSize);
    DbgPrintf(1, "Alloc Buffer @ =%p ", static_cast<void *>(pItem->pJobBuffer));
    DbgPrintf(1, "  IO  Buffer @ =%p / %p ", static_cast<void *>(pItem->pTransferBuffer),
              static_cast<void *>(pItem->pRearTransferBuffer));
    DbgPrintf(1, "Image Buffer @ =%p / %p ", static_cast<void *>(pItem->pImageBuffer), static_cast<void *>(nullptr));
    DbgPrintf(1, "  AP  Buffer @ =%p ", static_cast<void *>(pItem->pAPBuffer));

    // 8: pages too large to size.
    if (appPageSize > kLargestPageBytes &&
        !(pItem->blContinuousScan || (!pItem->blRearPage && pItem->blUnknownLength)))
        throw std::bad_alloc();

    // 9-10: pipe sizes and the graph.
    PipeSizeInput sizeIn = {};
    sizeIn.pageImageSize = pItem->qwPageImageSize;
    sizeIn.applicationPageSize = appPageSize;
    sizeIn.transferSize = unit;
    sizeIn.pageMode = (d.CtrlMode & 0x1) != 0;
    sizeIn.unknownLength = pItem->blUnknownLength;
    sizeIn.deMuxDuplex = pItem->blDeMuxDuplex;
    sizeIn.settings = pItem->BatchScanSettings;
    const PipeSizes sizes = ComputePipeSizes(sizeIn);
    if (sizes.batchCachePages != 0)
        DbgPrintf(1, " BatchScan - BatchScanCachePage = %d", sizes.batchCachePages);
    BuildPipeGraph(pItem, *row, sizes);
    if (pItem->blIRUV) {
        pItem->pIRBuffer = AllocateOrThrow(uint64_t{JobBufferLayout::kIRPlanes} * unit);
        for (uint32_t i = 0; i < JobBufferLayout::kIRPlanes; ++i)
            pItem->pIRPlane[i] = pItem->pIRBuffer + uint64_t{i} * unit;
    }

    // 11: a page cache limit of the application.
    if (a.CacheMode == 1)
        pItem->pFrontIOPipe->SetMaximumPageCount(a.CacheSize);

    // 12-13: read-out of a continuous job, background event.
    if (pItem->blContinuousScan)
        ResetContinuousReadOut(pItem);
    DbgPrintf(1, "Reset background event");
    pItem->ResetBackgroundEvent();
    return true;
}

bool CreateJobThreads(CScannerManagerScannerItem *pItem)
{
    if (pItem->pFrontImageProcess != nullptr &&
        !StartThread(pItem, &pItem->hImageProcessThread, ImageProcesingThread))
        return false;
    if (pItem->blIRUV && !StartThread(pItem, &pItem->hDeIRThread, DeIRThread))
        return false;
    if (pItem->blDeMuxDuplex) {
        DbgPrintf(1, "Create DeMux thread");
        if (!StartThread(pItem, &pItem->hDeDuplexThread, DeDuplexThread))
            return false;
    }
    DbgPrintf(1, "Create IO thread");
    return StartThread(pItem, &pItem->hIOThread, IOThread);
}
