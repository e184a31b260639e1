// The application-read thread (engine/APReadThread.h).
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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kUnknownError = -QUIB_UNKNOW_ERROR;
constexpr KWLONG kCallbackCancel = 2;
constexpr uint32_t kErrorDeliverySize = 0xFFFFFFFF;
constexpr int32_t kJfifMaxHeight = 65535;

// Image kinds of ScanMode's low bits.
constexpr uint32_t kKindLineArt = 0;
constexpr uint32_t kKindHalftone = 1;
constexpr uint32_t kKindGray = 2;
constexpr uint32_t kKindLineArtAlt = 3;
constexpr uint32_t kKindColor = 4;
constexpr uint32_t kKindDiffusion = 5;
constexpr uint32_t kKindIR = 6;
constexpr uint32_t kKindUV = 7;

// Mode families: IR with UV, IR alone, UV alone.
constexpr uint32_t kFamilyIR = 8;
constexpr uint32_t kFamilyUV = 9;
constexpr uint32_t kFamilyIRUV = 10;

// INQUIRY byte 96, bits 0-1 = 01: the scanner's JPEG data is passed on as
// it comes, without wrapping.
constexpr uint8_t kJpegPassOnMask = 0x03;
constexpr uint8_t kJpegPassOn = 0x01;

// CtrlMode bit 1: the page's lines are those the application asked for.
constexpr uint16_t kCtrlFixedLength = 0x2;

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

// JFIF subsampling of a JPEG scan mode; -1 keeps the record's value.
int32_t JfifSubsamplingOf(uint32_t scanMode)
{
    switch (scanMode) {
    case kScanModeJpegColor3:
        return 3;
    case kScanModeJpegColor4:
        return 1;
    case kScanModeJpegColor5:
    case kScanModeJpegGray:
        return 0;
    default:
        return -1;
    }
}

// The application's request as this page is delivered: an IR or UV page
// of an infrared scan is an 8-bit page of its own kind.
struct PageRequest {
    uint32_t scanMode;
    uint32_t bitsPerPixel;
    uint32_t bytesPerLine;
    uint32_t pixelNum;
    uint32_t lineNum;
    uint16_t xRes;
    uint16_t yRes;
    uint16_t ctrlMode;

    uint32_t Family() const { return ScanModeFamily(scanMode); }
    uint32_t Kind() const { return scanMode & 0xFFFFFF; }
    bool IsEncoded() const { return IsEncodedFamily(Family()); }
    bool IsCompressed() const { return IsCompressedFamily(Family()); }
};

PageRequest TakePageRequest(const CScannerManagerScannerItem *pItem)
{
    SCANPARAMETER_UNION ap = {};
    pItem->pScanner->GetAPScanParameter(&ap);
    const SCANPARAMETER_VER200 &a = ap.Ver200;
    PageRequest r = {a.ScanMode, a.BitsPerPixel, a.BytesPerLine, a.PixelNum, a.LineNum,
                     a.XRes, a.YRes, a.CtrlMode};

    enum { kNormal, kIR, kUV } page = kNormal;
    const uint32_t p = static_cast<uint32_t>(pItem->lPagesStarted.load());
    const uint32_t family = r.Family();
    if (family == kFamilyIRUV)
        page = p % 3 == 1 ? kNormal : p % 3 == 2 ? kIR : kUV;
    else if (family == kFamilyIR || family == kFamilyUV)
        page = p % 2 == 1 ? kNormal : family == kFamilyIR ? kIR : kUV;
    else
        return r;

    if (page == kNormal) {
        r.scanMode &= 0xFFFFFF;
    } else {
        r.scanMode = page == kIR ? kKindIR : kKindUV;
        r.bitsPerPixel = 8;
        r.bytesPerLine = r.pixelNum;
    }
    return r;
}

// One request's share of the page.
struct Portion {
    uint32_t size = 0;
    int32_t lines = 0;
    int32_t pixels = 0;
    bool eop = false;
    bool eof = false;
    bool done = false;  // nothing more of the page is expected
};

class PageDeliverer {
public:
    explicit PageDeliverer(CScannerManagerScannerItem *pItem)
        : m_item(pItem), m_request(TakePageRequest(pItem))
    {
    }

    void Run();

private:
    bool WrapsJpeg() const
    {
        const uint8_t byte96 = m_item->pScanner->InquiryData()[inquiry::kExtraCapabilities];
        return m_request.IsCompressed() && (byte96 & kJpegPassOnMask) != kJpegPassOn;
    }
    bool ZeroFilledPage() const { return m_item->blZeroFillAtPageEnd; }
    bool PageGeometryFromScanner() const
    {
        return m_request.IsEncoded() || m_item->blHWImageProcess;
    }

    bool Prepare();
    Portion Measure(const READSCAN_PARAM &rp);
    Portion MeasureZeroFilled(const READSCAN_PARAM &rp);
    Portion MeasureFixedLength(const READSCAN_PARAM &rp);
    void AddToTotals(uint32_t size);
    void SetPageInformationFromTotals();
    void ClearEndOfFileCarry();

    // Each returns whether the thread goes on.
    bool Deliver(const Portion &portion, int32_t status);
    bool DeliverJpeg(const Portion &portion, int32_t status);
    bool DeliverData(const uint8_t *data, uint32_t size, const Portion &portion, int32_t status);
    bool DeliverError(int32_t status);
    bool WriterFailed(int result);
    bool Call(const uint8_t *data, uint32_t size, int32_t lines, int32_t pixels);

    void AppendDump(const uint8_t *data, uint32_t size);
    void StartNextContinuousDump(const char *extension);

    CScannerManagerScannerItem *m_item;
    PageRequest m_request;
    uint64_t m_expected = 0;     // bytes of the page still expected
    uint32_t m_requestSize = 0;  // bytes of one request
    uint64_t m_totalBytes = 0;   // uncompressed bytes delivered by this thread
    bool m_pageEnded = false;    // the read-out met the page's end: later requests are padding
    int32_t m_keptMessage = 0;   // a JPEG page's message, reported with its delivery
    int32_t m_message = 0;       // this request's message
    bool m_stop = false;
};

// Steps before the first request; false when the thread ends at once.
bool PageDeliverer::Prepare()
{
    if (!m_item->blHWImageProcess)
        m_item->dwPageModeBits |= ModeBitsOf(m_request.Kind(), m_request.bitsPerPixel);

    if (m_request.IsCompressed()) {
        m_item->JFIFRecord = _JFIF{};
        m_item->JFIFRecord.width = static_cast<int32_t>(m_request.pixelNum);
        // An unknown length (-1) leaves the height to the page information.
        m_item->JFIFRecord.height = m_request.lineNum <= static_cast<uint32_t>(kJfifMaxHeight)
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

Portion PageDeliverer::Measure(const READSCAN_PARAM &rp)
{
    return ZeroFilledPage() ? MeasureZeroFilled(rp) : MeasureFixedLength(rp);
}

Portion PageDeliverer::MeasureZeroFilled(const READSCAN_PARAM &rp)
{
    Portion p;
    p.size = rp.dwEffectiveSize;
    CScannerManagerScannerItem &item = *m_item;
    if (rp.blEOF) {
        item.dwEOFLinesDelivered += item.dwPageHeight;
        item.dwEOFPartLines = item.dwPageHeight;
        item.blEOFPagePart = true;
        p.lines = static_cast<int32_t>(item.dwPageHeight);
        p.pixels = static_cast<int32_t>(item.dwPageWidth);
        p.eof = true;
        p.done = true;
        return p;
    }
    if (rp.blEOP) {
        if (PageGeometryFromScanner()) {
            p.pixels = static_cast<int32_t>(item.dwPageWidth);
            if (m_request.ctrlMode & kCtrlFixedLength) {
                uint32_t lines = m_request.lineNum;
                if (item.blEOFPagePart)
                    lines -= item.dwEOFLinesDelivered;
                item.dwPageHeight = lines;
            }
            p.lines = static_cast<int32_t>(item.dwPageHeight);
        } else {
            AddToTotals(p.size);
            p.lines = static_cast<int32_t>(p.size / m_request.bytesPerLine);
            p.pixels = static_cast<int32_t>(m_request.pixelNum);
            SetPageInformationFromTotals();
        }
        ClearEndOfFileCarry();
        p.eop = true;
        p.done = true;
        return p;
    }
    if (PageGeometryFromScanner()) {
        p.lines = -1;
        p.pixels = -1;
        return p;
    }
    p.lines = static_cast<int32_t>(p.size / m_request.bytesPerLine);
    p.pixels = static_cast<int32_t>(m_request.pixelNum);
    AddToTotals(p.size);
    if (m_expected == 0) {
        SetPageInformationFromTotals();
        p.eop = true;
        p.done = true;
    }
    return p;
}

Portion PageDeliverer::MeasureFixedLength(const READSCAN_PARAM &rp)
{
    Portion p;
    if (rp.blEOP)
        m_pageEnded = true;
    // Whole requests, padded where the page ended early; the part before
    // an end of file only as far as it goes.
    uint64_t size = rp.dwEffectiveSize;
    if (!rp.blEOF && (m_item->dwBlockSize != 0 || m_pageEnded))
        size = m_requestSize;
    size = std::min(size, m_expected);
    p.size = static_cast<uint32_t>(size);
    p.lines = static_cast<int32_t>(p.size / m_request.bytesPerLine);
    p.pixels = static_cast<int32_t>(m_request.pixelNum);
    AddToTotals(p.size);
    p.eof = rp.blEOF;
    if (m_expected == 0) {
        SetPageInformationFromTotals();
        ClearEndOfFileCarry();
        p.eop = true;
        p.done = true;
    } else if (rp.blEOF) {
        const uint32_t partLines = static_cast<uint32_t>(m_totalBytes / m_request.bytesPerLine);
        m_item->blEOFPagePart = true;
        m_item->dwEOFLinesDelivered += partLines;
        m_item->dwEOFPartLines = partLines;
        p.done = true;
    }
    return p;
}

void PageDeliverer::AddToTotals(uint32_t size)
{
    m_totalBytes += size;
    m_expected -= std::min<uint64_t>(size, m_expected);
}

void PageDeliverer::SetPageInformationFromTotals()
{
    CScannerManagerScannerItem &item = *m_item;
    item.dwPageWidth = m_request.pixelNum;
    item.dwPageHeight = static_cast<uint32_t>(m_totalBytes / m_request.bytesPerLine);
    item.dwPageImageSize = static_cast<uint32_t>(std::min<uint64_t>(m_totalBytes, UINT32_MAX));
    item.dwPageBytesPerLine = m_request.bytesPerLine;
    if (const uint32_t bits = DeliveredModeBits(m_request.Kind()))
        item.dwPageModeBits = bits;
}

void PageDeliverer::ClearEndOfFileCarry()
{
    m_item->blEOFPagePart = false;
    m_item->dwEOFLinesDelivered = 0;
    m_item->dwEOFPartLines = 0;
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

bool PageDeliverer::DeliverJpeg(const Portion &portion, int32_t status)
{
    _JFIF &jfif = m_item->JFIFRecord;
    if (portion.eop || portion.eof) {
        int result = kJfifOk;
        if (portion.size != 0)
            result = KWJFIFWrite(&jfif, m_item->pAPBuffer, static_cast<int32_t>(portion.size), 0);
        if (result != kJfifOk)
            return WriterFailed(result);
        jfif.bits = static_cast<int32_t>(m_request.bitsPerPixel);
        jfif.width = static_cast<int32_t>(m_item->dwPageWidth);
        jfif.height = static_cast<int32_t>(m_item->dwPageHeight);
        jfif.xDensity = m_request.xRes;
        jfif.yDensity = m_request.yRes;
        const int32_t subsampling = JfifSubsamplingOf(m_request.scanMode);
        if (subsampling >= 0)
            jfif.subsampling = subsampling;
        jfif.luminanceTable = m_item->DQT_Y;
        jfif.chrominanceTable = m_item->DQT_C;
        result = KWJFIFWrite(&jfif, nullptr, 0, 1);
        if (result != kJfifOk)
            return WriterFailed(result);

        const uint32_t length = static_cast<uint32_t>(jfif.length);
        AppendDump(jfif.output, length);
        if (m_item->blContinuousScan) {
            m_item->lPagesStarted += 1;
            StartNextContinuousDump("jpg");
        }
        if (m_keptMessage != 0)
            AnalyzeStatusToList(status, m_keptMessage, portion.eop, portion.eof, &m_item->StatusList);
        m_item->dwPageImageSize = length;
        m_message = m_keptMessage != 0 ? m_keptMessage : m_message;
        return DeliverData(jfif.output, length, portion, status);
    }
    if (status != 0) {
        DbgPrintf(1, " *** CallBack --> Has error lStatus=%ld", static_cast<long>(status));
        return Call(nullptr, 0, 0, 0);
    }
    DbgPrintf(1, " *** Write to KWJFIF size=%d", static_cast<int>(portion.size));
    if (portion.size == 0)
        return true;  // an empty write would end the stream early
    const int result = KWJFIFWrite(&jfif, m_item->pAPBuffer, static_cast<int32_t>(portion.size), 0);
    return result == kJfifOk ? true : WriterFailed(result);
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

bool PageDeliverer::WriterFailed(int result)
{
    DbgPrintf(1, " ****** KWJFIFRet has error = %d", result);
    int32_t status = AnalyzeKWJFIFWriterErr(result);
    if (status == 0)
        status = kUnknownError;  // a failed write is never reported as success
    return DeliverError(status);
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
