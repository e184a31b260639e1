// The application-read thread (engine/APReadThread.h): its run and the
// application calls. JFIF delivery is in APReadJfif.cpp, page-end
// accounting in APReadPageEnd.cpp; APReadPage.h holds what they share.
//
// Method: the thread asks the read-out for requests of the block size (the
// whole page when the block size is 0, never more than the application
// buffer) until the page is over. Each request is measured: how many
// bytes, lines and pixels it delivers and whether it ends the page or the
// file. Two page kinds are measured differently:
//  - pages padded with zeros at their end (compressed modes, hardware
//    image processing, scans of unknown length): the page ends with the
//    read-out's end of page or end of file, and its geometry comes from the
//    scanner's page information;
//  - pages of fixed length: the page ends when BytesPerLine x LineNum
//    bytes are delivered; an early page end is padded up to that length.
// JPEG data is collected in the JFIF writer and delivered once, at the end
// of the page or file; a message met during the page is kept and reported
// with that delivery.
#include "engine/APReadThread.h"

#include "engine/APReadPage.h"

#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/PacketIo.h"
#include "engine/ReadScan.h"
#include "engine/ScanCancel.h"
#include "engine/ScannerItem.h"
#include "engine/WorkerDumps.h"
#include "pipeline/JfifWriter.h"
#include "pipeline/StatusList.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// The mode bits of the page information that an image kind stands for.
uint32_t ModeBitsOf(uint32_t kind, uint32_t bits)
{
    switch (kind) {
    case kKindLineArt:
    case kKindLineArtAlt:
        return 0x1;
    case kKindHalftone:
        return 0x2;
    case kKindGray:
        return bits == 16 ? 0x20 : bits == 8 ? 0x10 : bits == 4 ? 0x8 : 0;
    case kKindColor:
        return bits == 48 ? 0x200 : bits == 32 ? 0x100 : bits == 24 ? 0x80 : bits == 8 ? 0x40 : 0;
    case kKindDiffusion:
        return 0x4;
    default:
        return 0;
    }
}

// Mode bits a delivered uncompressed page gets, by its kind (0: unchanged).
uint32_t DeliveredModeBits(uint32_t kind)
{
    switch (kind) {
    case kKindGray:
        return 0x10;
    case kKindColor:
        return 0x80;
    case kKindIR:
        return 0x400;
    case kKindUV:
        return 0x800;
    default:
        return 0;
    }
}

PageRequest TakePageRequest(const CScannerManagerScannerItem *pItem)
{
    SCANPARAMETER_UNION ap = {};
    pItem->pScanner->GetAPScanParameter(&ap);
    const SCANPARAMETER_VER200 &a = ap.Ver200;
    PageRequest r = {a.ScanMode, a.BitsPerPixel, a.BytesPerLine, a.PixelNum, a.LineNum,
                     a.XRes, a.YRes, a.CtrlMode};

    if constexpr (!kHasIrUvPlanes)
        return r;  // no IR/UV pages to rotate through

    enum { kNormal, kIR, kUV } page = kNormal;
    const uint32_t p = static_cast<uint32_t>(pItem->lPagesStarted.load());
    const uint32_t family = r.Family();
    if (family == kFamilyInfraredUltraviolet)
        page = p % 3 == 1 ? kNormal : p % 3 == 2 ? kIR : kUV;
    else if (family == kFamilyInfrared || family == kFamilyUltraviolet)
        page = p % 2 == 1 ? kNormal : family == kFamilyInfrared ? kIR : kUV;
    else
        return r;

    if (page == kNormal) {
        r.scanMode = ScanModeKind(r.scanMode);
    } else {
        r.scanMode = page == kIR ? kKindIR : kKindUV;
        r.bitsPerPixel = 8;
        r.bytesPerLine = r.pixelNum;
    }
    return r;
}

// Steps before the first request; false when the thread ends at once.
bool PageDeliverer::Prepare()
{
    if (!m_item->blHWImageProcess)
        m_item->dwPageModeBits |= ModeBitsOf(m_request.Kind(), m_request.bitsPerPixel);

    if (m_request.IsCompressed()) {
        m_item->JFIFRecord = _JFIF{};
        m_item->JFIFRecord.width = static_cast<int32_t>(m_request.pixelNum);
        // A writer that refuses a height beyond 65535 gets none for an
        // unknown length (-1): the page information gives it later.
        m_item->JFIFRecord.height =
            kJfifTakesAnyHeight || m_request.lineNum <= static_cast<uint32_t>(kJfifMaxHeight)
                ? static_cast<int32_t>(m_request.lineNum)
                : 0;
    }

    uint64_t lines = m_request.lineNum;
    if (m_item->blEOFPagePart) {
        if (m_request.lineNum < m_item->dwEOFLinesDelivered) {
            DbgPrintf(1, " *** EOF Wrong remain lines, EOF offset line = %d",
                      static_cast<int>(m_item->dwEOFLinesDelivered));
            DeliverError(kUnknownError);
            return false;
        }
        lines -= m_item->dwEOFLinesDelivered;
    }
    m_expected = lines * m_request.bytesPerLine;
    if (m_expected == 0) {
        // Nothing left of the page (all its lines came before an end of
        // file): the application still waits for a delivery.
        DbgPrintf(1, " *** No data expected for the page");
        DeliverError(kUnknownError);
        return false;
    }

    uint64_t request = m_item->dwBlockSize != 0 ? m_item->dwBlockSize : m_expected;
    request = std::min<uint64_t>({request, m_item->qwAPBufferSize, UINT32_MAX});
    if (m_item->pAPBuffer == nullptr || request == 0) {
        DbgPrintf(1, " *** No AP buffer for the page");
        DeliverError(kUnknownError);
        return false;
    }
    m_requestSize = static_cast<uint32_t>(request);
    return true;
}

void PageDeliverer::Run()
{
    if (!Prepare())
        return;

    while (!m_stop) {
        READSCAN_PARAM rp = {};
        rp.pBuffer = m_item->pAPBuffer;
        rp.dwBufferSize = m_requestSize;
        int32_t status = 0;
        m_message = 0;
        if (!ReadScanInternal(m_item, &rp)) {
            if (m_item->lStatus != 0) {
                status = m_item->lStatus;
            } else if (m_item->lMessage != 0) {
                m_message = m_item->lMessage;
                if (m_request.IsCompressed())
                    m_keptMessage = m_message;
            } else {
                status = kUnknownError;  // a failed request always has a reason
            }
        }

        const Portion portion = Measure(rp);
        AnalyzeStatusToList(status, m_message, portion.eop, portion.eof, &m_item->StatusList);
        const bool goOn = Deliver(portion, status);

        if (!goOn)
            break;
        if (m_item->blStopRead) {
            DbgPrintf(1, " AP call exit!!");
            break;
        }
        if (status != 0 || portion.done)
            break;
    }
}

bool PageDeliverer::Deliver(const Portion &portion, int32_t status)
{
    if (WrapsJpeg())
        return DeliverJpeg(portion, status);
    if (m_item->blContinuousScan && (m_request.IsCompressed() || portion.eop)) {
        AppendDump(m_item->pAPBuffer, portion.size);
        m_item->lPagesStarted += 1;
        StartNextContinuousDump(m_request.IsCompressed() ? "jpg" : "raw");
    } else {
        AppendDump(m_item->pAPBuffer, portion.size);
    }
    return DeliverData(m_item->pAPBuffer, portion.size, portion, status);
}

bool PageDeliverer::DeliverData(const uint8_t *data, uint32_t size, const Portion &portion, int32_t status)
{
    DbgPrintf(1, " *** CallBack --> dwReceivedSize=%d, lReceivedLines=%ld, lReceivedPixels=%ld",
              static_cast<int>(size), static_cast<long>(portion.lines), static_cast<long>(portion.pixels));
    DbgPrintf(1, " *** CallBack --> lStatus=%d, lMessage=%ld, blEOP=%d, blEOF=%d", static_cast<int>(status),
              static_cast<long>(m_message), portion.eop ? 1 : 0, portion.eof ? 1 : 0);
    return Call(data, size, portion.lines, portion.pixels);
}

bool PageDeliverer::DeliverError(int32_t status)
{
    AnalyzeStatusToList(status, 0, false, false, &m_item->StatusList);
    DbgPrintf(1, " *** CallBack --> dwReceivedSize=-1, lReceivedLines=-1, lReceivedPixels=-1");
    DbgPrintf(1, " *** CallBack --> lStatus=%d, lMessage=0, blEOP=0, blEOF=0", static_cast<int>(status));
    Call(nullptr, kErrorDeliverySize, -1, -1);
    return false;
}

// Calls the application; false when it asked to stop (after the cancel
// it asked for).
bool PageDeliverer::Call(const uint8_t *data, uint32_t size, int32_t lines, int32_t pixels)
{
    const KWLONG answer = m_item->pfnImageBack(m_item->dwAPID, m_item->phDevice, const_cast<uint8_t *>(data),
                                                size, lines, pixels, &m_item->StatusList);
    DbgPrintf(1, " *** AP return --> lAPRet=%ld", static_cast<long>(answer));
    if (answer == kCallbackCancel)
        DoCancel(m_item);
    return answer == 0;
}

void PageDeliverer::AppendDump(const uint8_t *data, uint32_t size)
{
    if (RawDumpsOn() && m_item->szAPRawFrontName[0] != '\0' && data != nullptr && size != 0)
        AppendDebugRawFile(m_item->szAPRawFrontName, data, size);
}

void PageDeliverer::StartNextContinuousDump(const char *extension)
{
    if (!RawDumpsOn())
        return;
    const DumpSerial serial(m_item);
    std::snprintf(m_item->szAPRawFrontName, sizeof m_item->szAPRawFrontName, "%s-APRawFront%03d.%s",
                  serial.text, static_cast<int>(m_item->lPagesStarted.load()), extension);
}

namespace {

void DeliverPage(CScannerManagerScannerItem *pItem)
{
    DbgPrintf(1, " *** AP thread start!");
    if (pItem->pfnImageBack == nullptr) {
        DbgPrintf(1, " *** CallBackFunc is NULL!");
        return;
    }
    try {
        PageDeliverer(pItem).Run();
    } catch (const std::bad_alloc &) {
        AnalyzeStatusToList(-QUIB_ALLOCATE_MEMORY_FAILED, 0, false, false, &pItem->StatusList);
        pItem->pfnImageBack(pItem->dwAPID, pItem->phDevice, nullptr, kErrorDeliverySize, -1, -1,
                            &pItem->StatusList);
    }
    KWJFIFFree(&pItem->JFIFRecord);
    DbgPrintf(1, " *** AP thread end!");
}

} // namespace

void *APReadThread(void *pItem)
{
    RunWorkerThread(pItem, DeliverPage);
}
